// The feedback window.
#include "feedback/feedbackform.h"

#include "common/appglobals.h"
#include "localization/languagetexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {525, 326};
// Inset is the side margin shared by the labels, the memo, the e-mail box and the Send button. The
// heights below must add up to the client height of 326, because no layout manager moves or
// resizes anything.
constexpr int Inset = 6;
constexpr int ChoiceStripHeight = 46;
constexpr int DislikeWidth = 256;
constexpr QRect FaceRect {8, 7, 32, 32};
constexpr QRect Label1Rect {Inset, ChoiceStripHeight, ClientSize.width() - 2 * Inset, 27};
// QRect::bottom() is the last row inside the rectangle, hence the + 1 to stack without overlap.
// Label1 covers rows 46 to 72, so Label2 starts at 73 and ends at 92.
constexpr QRect Label2Rect {Inset, Label1Rect.bottom() + 1, ClientSize.width() - 2 * Inset, 20};
constexpr int SendRowHeight = 40;
constexpr int EmailRowHeight = 30;
// The two bottom rows are placed upwards from the lower edge: 326 - 40 - 30 = 256.
constexpr int EmailRowTop = ClientSize.height() - SendRowHeight - EmailRowHeight;
constexpr int MemoTop = Label2Rect.bottom() + 1;
// The memo takes what is left between the labels and the e-mail row, less a gap of 2: 256 - 93 - 2
// = 161 pixels high.
constexpr QRect MemoRect {Inset, MemoTop, ClientSize.width() - 2 * Inset, EmailRowTop - MemoTop - 2};
constexpr int EmailLabelWidth = 107;
constexpr int EditHeight = 22;
constexpr QSize SendButtonSize {180, 34};

constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int TextFontPixels = 13;

// Counted as sent, not as shown: see sentLength() and capMemoLength().
constexpr int MemoMaxLength = 10000;
constexpr int EmailMaxLength = 100;

// The size is set in pixels rather than points, so the text keeps its proportion to the fixed
// pixel layout.
QFont tahoma(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Message boxes lay out plain text with LF only; a lone CR would show as a
// space, so the separators become line feeds on screen.
QString withLineFeeds(QString text)
{
    // The pairs must go first. Replacing lone CRs first would turn each CR LF into two line feeds
    // and show an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Characters of the memo as its text is sent: a line break counts twice
// (CR LF).
int sentLength(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? 2 : 1;
}
} // namespace

CaptionPanel::CaptionPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The panel paints its own colours; a style only draws the bevel.
    setAutoFillBackground(true);
}

// QFrame knows nothing of the caption, so a repaint has to be requested here.
void CaptionPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void CaptionPanel::paintEvent(QPaintEvent *event)
{
    // The base class draws the bevel first; the caption then goes inside it, as contentsRect()
    // leaves out the frame.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

void CaptionPanel::mousePressEvent(QMouseEvent *event)
{
    // Remembers that a left press began on this panel. Pressing another button meanwhile clears
    // the flag, so the left release that follows is not a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CaptionPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both press and release on the panel; dragging off it before letting go
    // cancels. The result is taken before the flag is reset, and the signal goes out last, so that
    // slots find the panel already back at rest.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

TFeedbackForm::TFeedbackForm(QWidget *parent, FeedbackTarget target)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_target(std::move(target))
{
    setObjectName(QStringLiteral("FeedbackForm"));
    // Every way of closing destroys the window (exec() deletes it on return).
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(tahoma(FontPixels));
    setFixedSize(ClientSize);
    setupWidgets();
    // Needs the controls made by setupWidgets(), since it writes their texts and then sizes the
    // e-mail row from them.
    FormCreate();

    // Centred on the screen, not on the main window.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, the position is left to the window system. The rectangle has the
    // client size, so the title bar is not counted in the centring.
    if (screen) {
        QRect frame(QPoint(0, 0), ClientSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Memo1->setFocus();
}

void TFeedbackForm::setupWidgets()
{
    setupChoices();

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Rect);
    Label1->setFont(tahoma(LargeFontPixels));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Label2Rect);
    Label2->setFont(tahoma(TextFontPixels, true));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setupMemo();
    setupEmailRow();
    setupSendRow();

    // The memo comes first, so it has the focus when the window opens.
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, BitBtn1);
    // The casts give the list a single element type, which the loop needs to deduce it. The filter
    // brings the key presses of these controls to eventFilter().
    for (QWidget *control :
        {static_cast<QWidget *>(Memo1), static_cast<QWidget *>(Edit1), static_cast<QWidget *>(BitBtn1)})
        control->installEventFilter(this);
}

void TFeedbackForm::setupChoices()
{
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, ClientSize.width(), ChoiceStripHeight);

    // Builds one choice panel with its face. The label is handed back through the reference
    // `icon`, which sets the Image1 or Image2 member, while the panel is the return value.
    const auto makeChoice
        = [&](const QString &name, const QRect &rect, const QString &image, const QString &imageName, QLabel *&icon) {
              auto *panel = new CaptionPanel(Panel3);
              panel->setObjectName(name);
              panel->setGeometry(rect);
              panel->setFont(tahoma(LargeFontPixels));
              panel->setCursor(Qt::PointingHandCursor);
              // Sets the starting colours that isChosen() compares. Without this the panel would
              // keep its inherited Window colour, and where that differs from Button it would
              // count as chosen from the start.
              unchoose(panel);

              icon = new QLabel(panel);
              icon->setObjectName(imageName);
              icon->setGeometry(FaceRect);
              icon->setScaledContents(true);
              icon->setPixmap(QPixmap(image));
              // A click on the face is a click on its panel.
              icon->setAttribute(Qt::WA_TransparentForMouseEvents);
              return panel;
          };
    // The like panel gets the rest of the strip: 525 - 256 = 269 pixels.
    const int likeWidth = ClientSize.width() - DislikeWidth;
    Panel4 = makeChoice(QStringLiteral("Panel4"), QRect(0, 0, likeWidth, ChoiceStripHeight),
        QStringLiteral(":/faces/smile.png"), QStringLiteral("Image1"), Image1);
    Panel5 = makeChoice(QStringLiteral("Panel5"), QRect(likeWidth, 0, DislikeWidth, ChoiceStripHeight),
        QStringLiteral(":/faces/frown.png"), QStringLiteral("Image2"), Image2);
    connect(Panel4, &CaptionPanel::clicked, this, &TFeedbackForm::Image1Click);
    connect(Panel5, &CaptionPanel::clicked, this, &TFeedbackForm::Image2Click);
}

void TFeedbackForm::setupMemo()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(MemoRect);
    Memo1->setFont(tahoma(TextFontPixels));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the e-mail box instead of typing a tab character.
    Memo1->setTabChangesFocus(true);
    // The signal reports every change of the document, pasted text and text set by code included,
    // so the limit does not depend on how text gets in. The number of removed characters is
    // ignored: the limit is checked on the whole text.
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { capMemoLength(position, added); });
}

void TFeedbackForm::setupEmailRow()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, EmailRowTop, ClientSize.width(), EmailRowHeight);

    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(tahoma(TextFontPixels));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(tahoma(TextFontPixels));
    // The limit applies to the raw entry, before BitBtn1Click() trims it.
    Edit1->setMaxLength(EmailMaxLength);
}

void TFeedbackForm::setupSendRow()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, ClientSize.height() - SendRowHeight, ClientSize.width(), SendRowHeight);

    BitBtn1 = new QPushButton(Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(QRect(
        QPoint(ClientSize.width() - SendButtonSize.width() - Inset, (SendRowHeight - SendButtonSize.height()) / 2),
        SendButtonSize));
    BitBtn1->setFont(tahoma(TextFontPixels, true));
    BitBtn1->setIcon(QIcon(QStringLiteral(":/icons/feedback.png")));
    BitBtn1->setIconSize(QSize(16, 16));
    // Enter in the e-mail box or on the button sends.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
}

void TFeedbackForm::FormCreate()
{
    setWindowTitle(appIdentity().productName + QLatin1Char(' ') + translateText(QStringLiteral("feedback")));
    Label1->setText(translateText(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(translateText(QStringLiteral("What did you like or dislike?")));
    Label3->setText(translateText(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(translateText(QStringLiteral("Send")));
    // These captions are more than decoration: BitBtn1Click() passes them, as translated, to
    // feedbackText().
    Panel4->setCaption(translateText(QString::fromLatin1(LikeText)));
    Panel5->setCaption(translateText(QString::fromLatin1(DislikeText)));
    // Must come after Label3 has its text, because the width is worked out from it.
    fitEmailLabel();
}

// A label hint of up to 95 keeps the width at 107, as 95 + 12 = 107, and leaves the box 412
// pixels. A hint of 120 gives a label of 132 and a box of 525 - 132 - 6 = 387.
void TFeedbackForm::fitEmailLabel()
{
    // The designed width, unless the font in use (or a translation) needs
    // more to keep clear of the edges; the e-mail box gives it up.
    const int width = std::max(EmailLabelWidth, Label3->sizeHint().width() + 2 * Inset);
    Label3->setGeometry(0, 0, width, EmailRowHeight);
    Edit1->setGeometry(width, (EmailRowHeight - EditHeight) / 2, ClientSize.width() - width - Inset, EditHeight);
}

// The panel's colour is the only record of the choice; there is no separate flag. Any change to
// the colours set in choose() or unchoose() therefore also affects Rating() and the click
// handlers.
bool TFeedbackForm::isChosen(const CaptionPanel *panel) const
{
    return panel->palette().color(QPalette::Window) != palette().color(QPalette::Button);
}

void TFeedbackForm::choose(CaptionPanel *panel)
{
    // Works on a copy of the panel's palette, so its other colours stay as they are; setPalette()
    // then applies the copy.
    QPalette look = panel->palette();
    look.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    look.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    panel->setPalette(look);
    panel->setFrameShadow(QFrame::Sunken);
}

void TFeedbackForm::unchoose(CaptionPanel *panel)
{
    QPalette look = panel->palette();
    look.setColor(QPalette::Window, palette().color(QPalette::Button));
    look.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    panel->setPalette(look);
    panel->setFrameShadow(QFrame::Raised);
}

FeedbackRating TFeedbackForm::Rating() const
{
    if (isChosen(Panel4))
        return FeedbackRating::Like;
    if (isChosen(Panel5))
        return FeedbackRating::Dislike;
    return FeedbackRating::None;
}

// Choosing one panel releases the other, so they act like radio buttons. A click on a panel
// already chosen leaves it chosen: once a rating is given, clicks can change it but not take it
// back to None.
void TFeedbackForm::Image1Click()
{
    if (!isChosen(Panel4))
        choose(Panel4);
    if (isChosen(Panel5))
        unchoose(Panel5);
}

void TFeedbackForm::Image2Click()
{
    if (!isChosen(Panel5))
        choose(Panel5);
    if (isChosen(Panel4))
        unchoose(Panel4);
}

QString TFeedbackForm::MemoText() const
{
    // toPlainText() gives a line feed for paragraph ends and for line separators alike, so both
    // leave here as CR LF. That is why sentLength() counts each as two: "a", break, "b" is 4
    // characters.
    return Memo1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Runs after the change is already in the document and takes the surplus out again. That removal
// reports a change of its own and calls this method once more; with the text back within the
// limit, the nested call returns early.
void TFeedbackForm::capMemoLength(int position, int added)
{
    QTextDocument *doc = Memo1->document();
    // For "ab", a break and "cd", characterCount() is 6 and `last` is 5. With 2 blocks the length
    // is 5 + 2 - 1 = 6, which matches the four letters plus CR LF.
    const int last = doc->characterCount() - 1; // the final paragraph end is not text
    // Each line break is sent as CR LF.
    int length = last + doc->blockCount() - 1;
    // Line separators sit inside a block, so blockCount() misses them; each adds the one extra
    // character here.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        length += int(block.text().count(QChar::LineSeparator));
    int excess = length - MemoMaxLength;
    if (excess <= 0)
        return;
    // Drop the end of what was just typed or pasted, as much as is over.
    const int end = std::min(position + added, last);
    int from = end;
    // Walks back from the end of the insertion, never into text before it. With 3 over and an
    // insertion ending in "y" and a break, the break takes off 2 and "y" 1. With 1 over and a
    // break last, the whole break goes and the text ends at 9999.
    while (excess > 0 && from > position) {
        --from;
        excess -= sentLength(doc->characterAt(from));
    }
    if (excess > 0) {
        // The change report did not cover the overflow: cut the tail instead.
        from = std::max(0, from - excess);
    }
    QTextCursor cut(doc);
    // Joins the cut to the edit that caused it, so a single undo takes back both.
    cut.joinPreviousEditBlock();
    cut.setPosition(from);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

bool TFeedbackForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true from the filter keeps the key from the control; returning false lets the
        // control handle it as usual.
        if (watched == Memo1)
            return Memo1KeyDown(key);
        if (watched == Edit1)
            return Edit1KeyDown(key);
        if (watched == BitBtn1)
            return BitBtn1KeyDown(key);
    }
    return QDialog::eventFilter(watched, event);
}

// Escape closes at once, without a question and without sending. Every
// other key is left to the control (and Enter to the default button).
bool TFeedbackForm::closeOnEscape(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    // close() goes through closeEvent(), so during a send the window stays open, yet the key still
    // counts as handled.
    close();
    return true;
}

bool TFeedbackForm::Memo1KeyDown(QKeyEvent *event)
{
    return closeOnEscape(event);
}

bool TFeedbackForm::Edit1KeyDown(QKeyEvent *event)
{
    return closeOnEscape(event);
}

bool TFeedbackForm::BitBtn1KeyDown(QKeyEvent *event)
{
    return closeOnEscape(event);
}

void TFeedbackForm::closeEvent(QCloseEvent *event)
{
    // The send blocks in a local event loop that still delivers the title
    // bar's close; the window must outlive the send that runs in it.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFeedbackForm::showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // Parented to the form, so the box is modal over it; exec() returns only once the box is
    // dismissed.
    QMessageBox box(icon, title, withLineFeeds(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TFeedbackForm::BitBtn1Click()
{
    // Each check that fails returns with the window still open and the entries untouched. The post
    // is attempted only after all of them pass.
    const QString feedback = feedbackText(Rating(), Panel4->caption(), Panel5->caption(), MemoText());
    if (feedback.isEmpty()) {
        QApplication::beep();
        return;
    }
    const QString email = trimControls(Edit1->text());
    // The address is optional: an empty one skips the check and is passed on empty.
    if (!email.isEmpty() && !isValidEmail(email)) {
        showBox(QMessageBox::Critical, translateText(QStringLiteral("Failure")),
            translateText(QStringLiteral("Invalid e-mail address!")));
        return;
    }
    const QStringList lines = feedbackRequestLines(appIdentity().title, appIdentity().version, feedback, email);

    bool delivered = false;
    {
        // Set before the blocking call, since closeEvent() relies on it to refuse a close while
        // sendFeedback() is still running on this object.
        m_sending = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard undoes both settings however the block is left, by an exception too. The block
        // ends before the result is shown: the message box then has a normal cursor, and close()
        // below is not refused because of m_sending.
        const auto done = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            m_sending = false;
        });
        delivered = sendFeedback(m_target, lines);
    }

    // Only a delivered post closes the window. After a failure it stays open with everything the
    // user entered, so Send can be pressed again.
    if (delivered) {
        showBox(QMessageBox::Information, translateText(QStringLiteral("Success")), feedbackReceivedMessage());
        close();
    } else {
        showBox(QMessageBox::Critical, translateText(QStringLiteral("Failure")), feedbackFailedMessage());
    }
}
