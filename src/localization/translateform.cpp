// The language window.
#include "localization/translateform.h"

#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "localization/customdialog.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <utility>

// Runs the modal language window, from filling the list to restarting the program. The constructor
// loads the flag pictures, builds the controls at fixed positions and lets FormCreate fill in the
// texts and select the running language. From then on a new selection refreshes the translator's
// credit, and the closed box and the drop-down lines are painted through the same callback. OK
// compares the selection with InitialLanguage, which FormCreate records last; a confirmed
// difference goes to the language setter, then the restart script is written and launched and the
// program quits.
QString InitialLanguage;

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {622, 227};
constexpr QRect Label1Rect {8, 8, 178, 19};
constexpr QRect ComboBox1Rect {263, 8, 350, 24};
constexpr QRect Label2Rect {8, 45, 102, 19};
constexpr QRect RichEdit1Rect {263, 42, 350, 130};
constexpr int Panel1Height = 45;
constexpr int LinkMargin = 8;
constexpr int LinkWidth = 177;
// Unlike the rectangles above, the button rectangles are relative to Panel1, which starts at y =
// 182, so the buttons' tops are at 188 in the window.
constexpr QRect BitBtn1Rect {263, 6, 165, 33};
constexpr QRect BitBtn2Rect {448, 6, 165, 33};

// Shared by the drop-down rows and the line in the closed box, so an item has the same height in
// both.
constexpr int ItemHeight = 18;
constexpr int FlagSize = 16; // the image list's picture size

constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int ListFontPixels = 13;

QFont tahoma(int pixels, bool underline = false)
{
    QFont font(QStringLiteral("Tahoma"));
    // Pixels rather than points, so the text keeps its proportion to the fixed pixel rectangles
    // above.
    font.setPixelSize(pixels);
    font.setUnderline(underline);
    return font;
}

QString translationUrl()
{
    return QString::fromUtf8(BuildConfig::TranslationUrl);
}

// Draws the lines of the drop-down list through the combo box's item painter,
// over the view's own background and selection.
class FlagItemDelegate : public QStyledItemDelegate {
public:
    explicit FlagItemDelegate(FlagComboBox *box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // initStyleOption() has just put in the item's text and icon. They are removed again so
        // that the style paints background and selection only; otherwise the item painter would
        // draw over a second copy.
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        if (!m_box->itemPainter())
            return;
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group
            = opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        // The view goes on using this painter after the call, so the font and pen set here must
        // not leak out.
        painter->save();
        painter->setFont(m_box->font());
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        m_box->itemPainter()(painter, index.row(), option.rect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width still comes from the item's own text and icon; only the height is fixed.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight);
    }

private:
    // Not owned: the box is this delegate's parent and deletes it.
    FlagComboBox *m_box;
};
} // namespace

RestartActions defaultRestartActions()
{
    return {
        [](const QString &script, const QString &workingFolder) {
            // The script is an argument to the shell, so its file needs no execute permission.
            QProcess::startDetached(QStringLiteral("/bin/sh"), {script}, workingFolder);
        },
        [] { QCoreApplication::quit(); },
    };
}

FlagComboBox::FlagComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // setItemDelegate() takes no ownership; the parent passed to the delegate is what gets it
    // deleted.
    setItemDelegate(new FlagItemDelegate(this));
}

void FlagComboBox::setItemPainter(ItemPainter painter)
{
    m_painter = std::move(painter);
    update();
}

void FlagComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The index is -1 when nothing is selected, and the item painter must not be called with that.
    if (currentIndex() < 0 || !m_painter)
        return;
    // One list line's height, centred in the box's text field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    QRect line(field.left(), 0, field.width(), ItemHeight);
    line.moveTop(field.top() + (field.height() - ItemHeight) / 2);
    painter.setClipRect(field);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText));
    m_painter(&painter, currentIndex(), line);
}

TTranslateForm::TTranslateForm(QWidget *parent, LanguageFileSetter setLanguageFile, RestartActions restart)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_setLanguageFile(std::move(setLanguageFile))
    , m_restart(std::move(restart))
{
    setObjectName(QStringLiteral("TranslateForm"));
    setFont(tahoma(FontPixels));
    setFixedSize(ClientSize);
    // Position i must hold picture i, because ComboBox1DrawItem looks pictures up by flagIndex().
    for (int i = 0; i < FlagCount; ++i)
        VirtualImageList1.append(QIcon(flagPicturePath(i)));
    setupWidgets();
    FormCreate();

    // Centred on the screen, not on the main window.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // An available area of 1920 x 1080 at the origin has its centre at 959, 539, which puts
        // the top left corner at 649, 426. ClientSize leaves out the title bar, so the frame as a
        // whole sits slightly low.
        QRect frame(QPoint(0, 0), ClientSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    ComboBox1->setFocus();
}

void TTranslateForm::setupWidgets()
{
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Rect);
    Label1->setFont(tahoma(LargeFontPixels));
    Label1->setTextFormat(Qt::PlainText);

    ComboBox1 = new FlagComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(ComboBox1Rect);
    ComboBox1->setFont(tahoma(ListFontPixels));
    ComboBox1->setIconSize(QSize(FlagSize, FlagSize));
    ComboBox1->setItemPainter(
        [this](QPainter *painter, int index, const QRect &rect) { ComboBox1DrawItem(painter, index, rect); });

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Label2Rect);
    Label2->setFont(tahoma(LargeFontPixels));
    Label2->setTextFormat(Qt::PlainText);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(RichEdit1Rect);
    RichEdit1->setFont(tahoma(LargeFontPixels));
    RichEdit1->setReadOnly(true);
    // A long credit line stays in one piece and is reached with the horizontal scroll bar.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The credit sits on the button face, not on a text box's white.
    QPalette face = RichEdit1->palette();
    // Colours are kept per group; with only the active one changed, the box would switch back when
    // the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        face.setColor(group, QPalette::Base, face.color(group, QPalette::Button));
        face.setColor(group, QPalette::Text, face.color(group, QPalette::ButtonText));
    }
    RichEdit1->setPalette(face);

    setupButtonPanel();
}

void TTranslateForm::setupButtonPanel()
{
    const int panelTop = ClientSize.height() - Panel1Height;

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The panel begins at 227 - 45 = 182, so this one-pixel separator takes row 181, directly
    // above it.
    Panel2->setGeometry(0, panelTop - 1, ClientSize.width(), 1);
    Panel2->setAutoFillBackground(true);
    Panel2->setBackgroundRole(QPalette::Midlight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, panelTop, ClientSize.width(), Panel1Height);
    Panel1->setFrameShape(QFrame::NoFrame);

    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(LinkMargin, 0, LinkWidth, Panel1Height);
    Label3->setFont(tahoma(LargeFontPixels, true));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setToolTip(translationUrl());
    // The style's link colour rather than a fixed blue, so the link stays
    // readable on a dark window.
    QPalette link = Label3->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        link.setColor(group, QPalette::WindowText, link.color(group, QPalette::Link));
    Label3->setPalette(link);
    // A QLabel has no clicked signal, so eventFilter() watches its mouse events and calls
    // Label3Click().
    Label3->installEventFilter(this);

    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(BitBtn1Rect);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TTranslateForm::BitBtn1Click);

    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(BitBtn2Rect);
    connect(BitBtn2, &QPushButton::clicked, this, &TTranslateForm::BitBtn2Click);
}

// Needs the controls from setupWidgets(). The order in the second half matters: fill the list,
// select, show the credit, connect, and only then record InitialLanguage.
void TTranslateForm::FormCreate()
{
    setWindowTitle(translateText(QStringLiteral("Language")));
    Label1->setText(translateText(QStringLiteral("User Interface Language:")));
    Label2->setText(translateText(QStringLiteral("Translated by:")));
    BitBtn1->setText(translateText(QStringLiteral("OK")));
    BitBtn2->setText(translateText(QStringLiteral("Cancel")));
    Label3->setText(translateText(QStringLiteral("Contribute to Translation")));
    // The labels grow with their texts (a translation may be longer), never
    // below their designed widths.
    for (QLabel *label : {Label1, Label2, Label3})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    ComboBox1->addItems(languageItems(LanguageFiles));
    // The built-in item comes first among equals, so this is the one that
    // stays selected when the running language is not listed.
    ComboBox1->setCurrentIndex(
        ComboBox1->findText(QString::fromLatin1(BuiltInLanguage), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // The comparison is exact, and the first match wins. Without a match the selection made above
    // stands.
    for (int i = 0; i < ComboBox1->count(); ++i) {
        if (ComboBox1->itemText(i) == CurrentLanguageName) {
            ComboBox1->setCurrentIndex(i);
            break;
        }
    }
    // Called by hand because the signal is connected only afterwards; filling the list and moving
    // the selection therefore don't look up a credit each time.
    ComboBox1Change();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TTranslateForm::ComboBox1Change);
    // Taken from the box, not from CurrentLanguageName: when the running language is not listed,
    // pressing OK on the untouched selection still counts as no change.
    InitialLanguage = ComboBox1->currentText();
}

void TTranslateForm::ComboBox1Change()
{
    const QString credit = translatorCredit(ComboBox1->currentText(), LanguageFolder);
    RichEdit1->setPlainText(creditLines(credit).join(QLatin1Char('\n')));
}

void TTranslateForm::ComboBox1DrawItem(QPainter *painter, int index, const QRect &rect)
{
    const QString text = ComboBox1->itemText(index);
    // The flag takes the line's first 16 pixels and the text starts right after it: in a line
    // beginning at x = 3 the flag covers 3 to 18 and the text starts at 19.
    VirtualImageList1.at(flagIndex(text)).paint(painter, QRect(rect.topLeft(), QSize(FlagSize, FlagSize)));
    painter->drawText(rect.adjusted(FlagSize, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void TTranslateForm::BitBtn1Click()
{
    const QString chosen = ComboBox1->currentText();
    // Nothing to change: the window closes without calling the setter or asking about a restart.
    if (chosen == InitialLanguage) {
        accept();
        return;
    }
    const int answer = showCustomDialog(translateText(QStringLiteral("Restart Application?")), DialogKind::Confirmation,
        DialogYes | DialogNo, translateText(QStringLiteral("Confirmation")),
        {translateText(QStringLiteral("Yes")), translateText(QStringLiteral("No"))});
    // Any answer but Yes returns to the open window with the new selection still showing and
    // nothing handed over.
    if (answer != ModalYes)
        return;

    // An item named "Deutsch" is handed over as "Deutsch.lang.txt". The check allows a window
    // without a setter, since calling an empty std::function throws.
    if (m_setLanguageFile)
        m_setLanguageFile(chosen + QLatin1String(LanguageFileSuffix));
    QCoreApplication::processEvents();
    // Throws when the script cannot be written: the error box shows, nothing
    // is started and the window stays open.
    const QString script = restartScriptPath(appIdentity().dataFolder);
    writeRestartScript(script, restartScriptText(QCoreApplication::applicationFilePath()));
    QCoreApplication::processEvents();
    // Neither action is checked for being empty, so a caller that passes its own RestartActions
    // must fill in both.
    m_restart.launch(script, appIdentity().dataFolder);
    QCoreApplication::processEvents();
    // There is no accept() on this path; closing the window is left to the quit action.
    m_restart.quit();
}

void TTranslateForm::BitBtn2Click()
{
    reject();
}

void TTranslateForm::Label3Click()
{
    QDesktopServices::openUrl(QUrl(translationUrl()));
}

bool TTranslateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt keeps sending the mouse to the label while the button is held, so a release can lie
        // outside it. Dragging off the link before letting go therefore cancels the click.
        if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) {
            Label3Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
