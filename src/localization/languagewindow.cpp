// The language window.
#include "localization/languagewindow.h"

#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "localization/customdialog.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {622, 227};
constexpr QRect LanguageLabelRect {8, 8, 178, 19};
constexpr QRect LanguageBoxRect {263, 8, 350, 24};
constexpr QRect CreditLabelRect {8, 45, 102, 19};
// The view ends at y = 172 (42 + 130), which leaves nine free rows above the separator line at y =
// 181. Enlarging it or the button panel uses up that gap.
constexpr QRect CreditViewRect {263, 42, 350, 130};
constexpr int ButtonPanelHeight = 45;
constexpr int LinkMargin = 8;
constexpr int LinkWidth = 177;
// Both button rectangles are relative to the button panel, not to the window. At y = 6 and 33
// high, a button sits six pixels from the top and bottom of the 45-pixel panel. The Cancel button
// ends at x = 613 (448 + 165), in line with the right edge of the language box (263 + 350).
constexpr QRect OkButtonRect {263, 6, 165, 33};
constexpr QRect CancelButtonRect {448, 6, 165, 33};

// Shared by the drop-down lines and the closed box, so an item looks the same in both. It must
// stay at least FlagSize, or the flag would reach into the next line.
constexpr int ItemHeight = 18;
constexpr int FlagSize = 16; // the image list's picture size

constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int ListFontPixels = 13;

QString translationUrl()
{
    return QString::fromUtf8(BuildConfig::TranslationUrl);
}

// Draws the lines of the drop-down list through the combo box's item painter,
// over the view's own background and selection.
class FlagItemDelegate : public QStyledItemDelegate {
public:
    // The box is also the delegate's QObject parent, so Qt deletes the delegate together with the
    // box that m_box points to.
    explicit FlagItemDelegate(FlagComboBox *box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    // Works in two layers: the style draws an item emptied of text and icon, which gives the
    // background and the selection, then the box's item painter draws the content on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // initStyleOption() has just filled in the item's text. Left in place, the style would
        // draw the name a second time beneath the item painter's own.
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // An empty std::function throws when called, so without an item painter the line keeps its
        // bare background.
        if (!m_box->itemPainter())
            return;
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group
            = opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        // The view uses one painter for its lines, so the font and pen set here must not carry
        // over to the next one.
        painter->save();
        painter->setFont(m_box->font());
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        runGuarded([&] { m_box->itemPainter()(painter, index.row(), option.rect); });
        painter->restore();
    }

    // The width still follows the item's text; the height is fixed so that the line matches the
    // one paintEvent() draws in the closed box.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight);
    }

private:
    FlagComboBox *m_box;
};
} // namespace

RestartActions defaultRestartActions()
{
    return {
        [](const QString &script, const QString &workingFolder) {
            // The script is handed to the shell as an argument, so the file needs no execute
            // permission, and spaces in its path need no quoting.
            QProcess::startDetached(QStringLiteral("/bin/sh"), {script}, workingFolder);
        },
        [] { QCoreApplication::quit(); },
    };
}

FlagComboBox::FlagComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new FlagItemDelegate(this));
}

void FlagComboBox::setItemPainter(ItemPainter painter)
{
    // The list lines fetch the painter at each paint through itemPainter(); the closed box needs
    // the update() below to show the change.
    m_painter = std::move(painter);
    update();
}

// Replaces the combo box's own painting: the style draws the frame and arrow with text and icon
// blanked, then the item painter fills in the current item. With nothing selected (index -1) or no
// painter set, the box stays empty.
void FlagComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (currentIndex() < 0 || !m_painter)
        return;
    // One list line's height, centred in the box's text field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    QRect line(field.left(), 0, field.width(), ItemHeight);
    line.moveTop(field.top() + (field.height() - ItemHeight) / 2);
    painter.setClipRect(field);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText));
    runGuarded([&] { m_painter(&painter, currentIndex(), line); });
}

// The order of the calls matters: setTexts() and fillLanguageList() use the widgets setupWidgets()
// creates, and mirroring comes after setTexts() has settled the label widths.
LanguageWindow::LanguageWindow(QWidget *parent, LanguageFileSetter setLanguageFile, RestartActions restart)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_setLanguageFile(std::move(setLanguageFile))
    , m_restart(std::move(restart))
{
    setObjectName(QStringLiteral("LanguageWindow"));
    setFont(pixelFont(FontPixels));
    setFixedSize(ClientSize);
    // Appended in index order, so that a position in m_flagIcons equals the index flagIndex()
    // returns; drawLanguageItem() relies on this.
    for (int i = 0; i < FlagCount; ++i)
        m_flagIcons.append(QIcon(flagPicturePath(i)));
    setupWidgets();
    setTexts();
    fillLanguageList();
    mirrorForRightToLeft(this);
    // Centred on the screen, not on the main window.
    centreOnScreen(this, ScreenArea::Available);
    languageBox->setFocus();
}

// The widgets belong to their Qt parents, which delete them. Their texts are left to setTexts().
// The order of creation is also the default tab order.
void LanguageWindow::setupWidgets()
{
    languageLabel = new QLabel(this);
    languageLabel->setObjectName(QStringLiteral("languageLabel"));
    languageLabel->setGeometry(LanguageLabelRect);
    languageLabel->setFont(pixelFont(LargeFontPixels));
    // Plain text shows a translation that contains markup characters literally instead of as rich
    // text.
    languageLabel->setTextFormat(Qt::PlainText);

    languageBox = new FlagComboBox(this);
    languageBox->setObjectName(QStringLiteral("languageBox"));
    languageBox->setGeometry(LanguageBoxRect);
    languageBox->setFont(pixelFont(ListFontPixels));
    languageBox->setIconSize(QSize(FlagSize, FlagSize));
    // Named by its label for assistive tools, which read the label's text.
    languageLabel->setBuddy(languageBox);
    languageBox->setItemPainter(
        [this](QPainter *painter, int index, const QRect &rect) { drawLanguageItem(painter, index, rect); });

    creditLabel = new QLabel(this);
    creditLabel->setObjectName(QStringLiteral("creditLabel"));
    creditLabel->setGeometry(CreditLabelRect);
    creditLabel->setFont(pixelFont(LargeFontPixels));
    creditLabel->setTextFormat(Qt::PlainText);

    creditView = new QPlainTextEdit(this);
    creditView->setObjectName(QStringLiteral("creditView"));
    creditView->setGeometry(CreditViewRect);
    creditView->setFont(pixelFont(LargeFontPixels));
    creditView->setReadOnly(true);
    // One credit piece stays on one line; a long one is reached with the horizontal scroll bar.
    creditView->setLineWrapMode(QPlainTextEdit::NoWrap);
    creditView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    creditView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The credit sits on the button face, not on a text box's white.
    QPalette face = creditView->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        face.setColor(group, QPalette::Base, face.color(group, QPalette::Button));
        face.setColor(group, QPalette::Text, face.color(group, QPalette::ButtonText));
    }
    creditView->setPalette(face);

    setupButtonPanel();
}

void LanguageWindow::setupButtonPanel()
{
    // 227 - 45 = 182, with the separator in the row above, at 181. Children of the panel count
    // from its own top, so a button at y = 6 appears at y = 188 in the window.
    const int panelTop = ClientSize.height() - ButtonPanelHeight;

    separatorLine = new QFrame(this);
    separatorLine->setObjectName(QStringLiteral("separatorLine"));
    separatorLine->setGeometry(0, panelTop - 1, ClientSize.width(), 1);
    // The frame has no shape of its own to draw; the visible line is its background, filled in the
    // Midlight colour.
    separatorLine->setAutoFillBackground(true);
    separatorLine->setBackgroundRole(QPalette::Midlight);

    buttonPanel = new QFrame(this);
    buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    buttonPanel->setGeometry(0, panelTop, ClientSize.width(), ButtonPanelHeight);
    buttonPanel->setFrameShape(QFrame::NoFrame);

    contributeLink = new LinkLabel(buttonPanel);
    contributeLink->setObjectName(QStringLiteral("contributeLink"));
    contributeLink->setGeometry(LinkMargin, 0, LinkWidth, ButtonPanelHeight);
    contributeLink->setFont(pixelFont(LargeFontPixels, FontTrait::Underline));
    contributeLink->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    contributeLink->setToolTip(translationUrl());
    connect(contributeLink, &LinkLabel::clicked, this, guarded([this] { openTranslationPage(); }));

    okButton = new QPushButton(buttonPanel);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(OkButtonRect);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, guarded([this] { acceptChoice(); }));

    cancelButton = new QPushButton(buttonPanel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(CancelButtonRect);
    connect(cancelButton, &QPushButton::clicked, this, guarded([this] { reject(); }));
}

void LanguageWindow::setTexts()
{
    setWindowTitle(translateText(QStringLiteral("Language")));
    languageLabel->setText(translateText(QStringLiteral("User Interface Language:")));
    creditLabel->setText(translateText(QStringLiteral("Translated by:")));
    okButton->setText(translateText(QStringLiteral("OK")));
    cancelButton->setText(translateText(QStringLiteral("Cancel")));
    contributeLink->setText(translateText(QStringLiteral("Contribute to Translation")));
    // The translator's credit is named by the label above it.
    creditView->setAccessibleName(creditLabel->text());
    // The labels grow with their texts (a translation may be longer), never
    // below their usual widths.
    for (QLabel *label : {languageLabel, creditLabel, static_cast<QLabel *>(contributeLink)})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

// The selection is settled before the change signal is connected, so filling the list does not
// load credits along the way.
void LanguageWindow::fillLanguageList()
{
    const LanguageCatalog &catalog = languageCatalog();
    // Each language shows its own name; the item behind it stays the file's
    // name, which is what a choice is kept as.
    for (const QString &item : languageItems(catalog.files))
        languageBox->addItem(languageOwnName(item), item);
    // The built-in item comes first among equals, so this is the one that
    // stays selected when the running language is not listed.
    languageBox->setCurrentIndex(languageBox->findData(QString::fromLatin1(BuiltInLanguage)));
    // Compares the file's name held as item data, not the text shown: "German" matches although
    // the line reads "Deutsch". The first match wins.
    for (int i = 0; i < languageBox->count(); ++i) {
        if (languageAt(i) == catalog.currentLanguageName) {
            languageBox->setCurrentIndex(i);
            break;
        }
    }
    // Called directly because the connection below did not exist yet when the selection was made.
    showCredit();
    connect(languageBox, &QComboBox::currentIndexChanged, this, guarded([this] { showCredit(); }));
    // Taken from the list rather than from the catalog: if the running language is not listed,
    // this is the built-in one, and pressing OK without a change still just closes the window.
    m_initialLanguage = chosenLanguage();
}

// An index outside the list, such as -1 for no selection, gives an empty string.
QString LanguageWindow::languageAt(int index) const
{
    return languageBox->itemData(index).toString();
}

QString LanguageWindow::chosenLanguage() const
{
    return languageAt(languageBox->currentIndex());
}

// Runs at each change of selection and replaces the whole text, so a language without a readable
// file clears the previous credit.
void LanguageWindow::showCredit()
{
    const QString credit = translatorCredit(chosenLanguage(), languageCatalog().folder);
    creditView->setPlainText(creditLines(credit).join(QLatin1Char('\n')));
}

void LanguageWindow::drawLanguageItem(QPainter *painter, int index, const QRect &rect)
{
    // The flag leads the name: at its left, or at its right when the
    // window reads from the right.
    const bool fromRight = languageBox->isRightToLeft();
    // QRect::right() is left + width - 1, hence the + 1. In a rect from x = 0 with width 100,
    // right() is 99 and the flag covers 84 to 99; the name then gets 0 to 83.
    const QRect flag = fromRight ? QRect(rect.right() - FlagSize + 1, rect.top(), FlagSize, FlagSize)
                                 : QRect(rect.topLeft(), QSize(FlagSize, FlagSize));
    // The flag is looked up by the file's name, while the text drawn below is the language's own
    // name.
    m_flagIcons.at(flagIndex(languageAt(index))).paint(painter, flag);
    // AlignAbsolute keeps Qt from swapping left and right in a right-to-left layout, since the
    // side has already been chosen here.
    painter->drawText(fromRight ? rect.adjusted(0, 0, -FlagSize, 0) : rect.adjusted(FlagSize, 0, 0, 0),
        (fromRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine,
        languageBox->itemText(index));
}

// An unchanged choice just closes the window. Otherwise the steps run from the harmless to the
// final: ask, write the script, keep the choice, start the script, quit.
void LanguageWindow::acceptChoice()
{
    const QString chosen = chosenLanguage();
    if (chosen == m_initialLanguage) {
        accept();
        return;
    }
    const int answer = showCustomDialog(translateText(QStringLiteral("Restart Application?")), DialogKind::Confirmation,
        DialogYes | DialogNo, translateText(QStringLiteral("Confirmation")),
        {translateText(QStringLiteral("Yes")), translateText(QStringLiteral("No"))});
    // Any answer but Yes returns to the open window with the selection as it was, so the player
    // can choose again or cancel.
    if (answer != ModalYes)
        return;

    // Throws when the script cannot be written: the error box shows, nothing
    // is started, the choice is not kept and the window stays open.
    const QString script = restartScriptPath(appIdentity().dataFolder);
    writeRestartScript(script, restartScriptText(QCoreApplication::applicationFilePath()));
    QCoreApplication::processEvents();
    // Kept for the next start, which the script brings about; a choice that
    // can't be kept throws too, before anything is started.
    if (m_setLanguageFile)
        m_setLanguageFile(chosen + QLatin1String(LanguageFileSuffix));
    QCoreApplication::processEvents();
    // Must come before quitting. The default action does not wait for the script, whose delay of
    // about a second gives this program time to end before the new one starts.
    m_restart.launch(script, appIdentity().dataFolder);
    QCoreApplication::processEvents();
    // accept() is not called on this path; closing the window is left to the quit action.
    m_restart.quit();
}

// Opens the same address that the link shows as its tool tip.
void LanguageWindow::openTranslationPage()
{
    openAddress(QUrl(translationUrl()), this);
}
