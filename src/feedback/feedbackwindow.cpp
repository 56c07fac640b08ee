// The feedback window.
#include "feedback/feedbackwindow.h"

#include "common/appidentity.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "localization/customdialog.h"
#include "localization/languagetexts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {525, 326};
constexpr int Inset = 6;
constexpr int ChoiceStripHeight = 46;
constexpr int DislikeWidth = 256;
constexpr QRect FaceRect {8, 7, 32, 32};
constexpr QRect AppealRect {Inset, ChoiceStripHeight, ClientSize.width() - 2 * Inset, 27};
constexpr QRect QuestionRect {Inset, AppealRect.bottom() + 1, ClientSize.width() - 2 * Inset, 20};
constexpr int SendRowHeight = 40;
constexpr int EmailRowHeight = 30;
constexpr int EmailRowTop = ClientSize.height() - SendRowHeight - EmailRowHeight;
constexpr int RemarksTop = QuestionRect.bottom() + 1;
constexpr QRect RemarksRect {Inset, RemarksTop, ClientSize.width() - 2 * Inset, EmailRowTop - RemarksTop - 2};
constexpr int EmailLabelWidth = 107;
constexpr int EditHeight = 22;
constexpr QSize SendButtonSize {180, 34};

constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int TextFontPixels = 13;

constexpr int RemarksMaxLength = 10000;
constexpr int EmailMaxLength = 100;

// Message boxes lay out plain text with LF only; a lone CR would show as a
// space, so the separators become line feeds on screen.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Characters of the remarks as their text is sent: a line break counts twice
// (CR LF).
int sentLength(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? 2 : 1;
}
} // namespace

namespace {
// A choice panel as assistive tools see it: a radio button named by its
// caption, pressed as a click.
class CaptionPanelAccessible : public QAccessibleWidget {
public:
    explicit CaptionPanelAccessible(CaptionPanel *panel)
        : QAccessibleWidget(panel, QAccessible::RadioButton)
    {
    }

    CaptionPanel *panel() const { return static_cast<CaptionPanel *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && panel()->accessibleName().isEmpty())
            return panel()->caption();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = panel()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            panel()->activate();
    }
};

QAccessibleInterface *captionPanelAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(CaptionPanel::staticMetaObject.className()))
        return nullptr;
    auto *panel = qobject_cast<CaptionPanel *>(object);
    return panel ? new CaptionPanelAccessible(panel) : nullptr;
}
} // namespace

CaptionPanel::CaptionPanel(QWidget *parent)
    : QFrame(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(captionPanelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // The panel paints its own colours; a style only draws the bevel.
    setAutoFillBackground(true);
    // A click leaves the keyboard where it was, in the remarks most often.
    setFocusPolicy(Qt::TabFocus);
}

void CaptionPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void CaptionPanel::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void CaptionPanel::activate()
{
    runGuarded([this] { emit clicked(); });
}

void CaptionPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    runGuarded([this] {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
        if (hasFocus()) {
            // The style's focus frame just inside the bevel.
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = contentsRect().adjusted(2, 2, -2, -2);
            option.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    });
}

void CaptionPanel::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        activate();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        runGuarded([this] { emit otherChoiceRequested(); });
        return;
    default: QFrame::keyPressEvent(event);
    }
}

void CaptionPanel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CaptionPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        runGuarded([this] { emit clicked(); });
}

FeedbackWindow::FeedbackWindow(QWidget *parent, FeedbackTarget target)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_target(std::move(target))
{
    setObjectName(QStringLiteral("FeedbackWindow"));
    // Every way of closing destroys the window (exec() deletes it on return).
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(pixelFont(FontPixels));
    setFixedSize(ClientSize);
    setupWidgets();
    setTexts();
    mirrorForRightToLeft(this);
    // Sees the application's quit before its windows are closed for it.
    QCoreApplication::instance()->installEventFilter(this);
    // Centred on the screen, not on the main window.
    centreOnScreen(this, ScreenArea::Available);
    remarksEdit->setFocus();
}

FeedbackWindow::~FeedbackWindow()
{
    // Closed without a close event (QDialog::reject()), or deleted outright.
    runGuarded([this] { abandonSend(); });
}

void FeedbackWindow::setupWidgets()
{
    setupChoices();

    appealLabel = new QLabel(this);
    appealLabel->setObjectName(QStringLiteral("appealLabel"));
    appealLabel->setGeometry(AppealRect);
    appealLabel->setFont(pixelFont(LargeFontPixels));
    appealLabel->setTextFormat(Qt::PlainText);
    appealLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    questionLabel = new QLabel(this);
    questionLabel->setObjectName(QStringLiteral("questionLabel"));
    questionLabel->setGeometry(QuestionRect);
    questionLabel->setFont(pixelFont(TextFontPixels, FontTrait::Bold));
    questionLabel->setTextFormat(Qt::PlainText);
    questionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    setupRemarks();
    setupEmailRow();
    setupSendRow();

    // The remarks have the focus when the window opens; Tab goes on as the
    // window reads, from the choices at the top to Send.
    setTabOrder(likePanel, dislikePanel);
    setTabOrder(dislikePanel, remarksEdit);
    setTabOrder(remarksEdit, emailEdit);
    setTabOrder(emailEdit, sendButton);
    for (QWidget *control :
        {static_cast<QWidget *>(remarksEdit), static_cast<QWidget *>(emailEdit), static_cast<QWidget *>(sendButton)})
        control->installEventFilter(this);
}

void FeedbackWindow::setupChoices()
{
    choiceStrip = new QFrame(this);
    choiceStrip->setObjectName(QStringLiteral("choiceStrip"));
    choiceStrip->setGeometry(0, 0, ClientSize.width(), ChoiceStripHeight);

    const auto makeChoice
        = [&](const QString &name, const QRect &rect, const QString &image, const QString &faceName, QLabel *&face) {
              auto *panel = new CaptionPanel(choiceStrip);
              panel->setObjectName(name);
              panel->setGeometry(rect);
              panel->setFont(pixelFont(LargeFontPixels));
              panel->setCursor(Qt::PointingHandCursor);
              unchoose(panel);

              face = new QLabel(panel);
              face->setObjectName(faceName);
              face->setGeometry(FaceRect);
              face->setScaledContents(true);
              face->setPixmap(QPixmap(image));
              // A click on the face is a click on its panel.
              face->setAttribute(Qt::WA_TransparentForMouseEvents);
              return panel;
          };
    const int likeWidth = ClientSize.width() - DislikeWidth;
    likePanel = makeChoice(QStringLiteral("likePanel"), QRect(0, 0, likeWidth, ChoiceStripHeight),
        QStringLiteral(":/faces/smile.png"), QStringLiteral("likeFace"), likeFace);
    dislikePanel = makeChoice(QStringLiteral("dislikePanel"), QRect(likeWidth, 0, DislikeWidth, ChoiceStripHeight),
        QStringLiteral(":/faces/frown.png"), QStringLiteral("dislikeFace"), dislikeFace);
    connect(likePanel, &CaptionPanel::clicked, this, guarded([this] { chooseLike(); }));
    connect(dislikePanel, &CaptionPanel::clicked, this, guarded([this] { chooseDislike(); }));
    // The arrows move between the two and choose, as between radio buttons.
    connect(likePanel, &CaptionPanel::otherChoiceRequested, this, guarded([this] {
        dislikePanel->setFocus(Qt::TabFocusReason);
        chooseDislike();
    }));
    connect(dislikePanel, &CaptionPanel::otherChoiceRequested, this, guarded([this] {
        likePanel->setFocus(Qt::TabFocusReason);
        chooseLike();
    }));
}

void FeedbackWindow::setupRemarks()
{
    remarksEdit = new QPlainTextEdit(this);
    remarksEdit->setObjectName(QStringLiteral("remarksEdit"));
    remarksEdit->setGeometry(RemarksRect);
    remarksEdit->setFont(pixelFont(TextFontPixels));
    remarksEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remarksEdit->setTabChangesFocus(true);
    connect(remarksEdit->document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { runGuarded([&] { capRemarksLength(position, added); }); });
}

void FeedbackWindow::setupEmailRow()
{
    emailRow = new QFrame(this);
    emailRow->setObjectName(QStringLiteral("emailRow"));
    emailRow->setGeometry(0, EmailRowTop, ClientSize.width(), EmailRowHeight);

    emailLabel = new QLabel(emailRow);
    emailLabel->setObjectName(QStringLiteral("emailLabel"));
    emailLabel->setFont(pixelFont(TextFontPixels));
    emailLabel->setTextFormat(Qt::PlainText);
    emailLabel->setAlignment(Qt::AlignCenter);

    emailEdit = new QLineEdit(emailRow);
    emailEdit->setObjectName(QStringLiteral("emailEdit"));
    emailEdit->setFont(pixelFont(TextFontPixels));
    emailEdit->setMaxLength(EmailMaxLength);
}

void FeedbackWindow::setupSendRow()
{
    sendRow = new QFrame(this);
    sendRow->setObjectName(QStringLiteral("sendRow"));
    sendRow->setGeometry(0, ClientSize.height() - SendRowHeight, ClientSize.width(), SendRowHeight);

    sendButton = new QPushButton(sendRow);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setGeometry(QRect(
        QPoint(ClientSize.width() - SendButtonSize.width() - Inset, (SendRowHeight - SendButtonSize.height()) / 2),
        SendButtonSize));
    sendButton->setFont(pixelFont(TextFontPixels, FontTrait::Bold));
    sendButton->setIcon(QIcon(QStringLiteral(":/icons/feedback.png")));
    sendButton->setIconSize(QSize(16, 16));
    // Enter in the e-mail box or on the button sends.
    sendButton->setDefault(true);
    connect(sendButton, &QPushButton::clicked, this, guarded([this] { send(); }));
}

void FeedbackWindow::setTexts()
{
    setWindowTitle(appIdentity().productName + QLatin1Char(' ') + translateText(QStringLiteral("feedback")));
    appealLabel->setText(translateText(QStringLiteral("We would really appreciate your feedback.")));
    questionLabel->setText(translateText(QStringLiteral("What did you like or dislike?")));
    emailLabel->setText(translateText(QStringLiteral("Include my e-mail:")));
    sendButton->setText(translateText(QStringLiteral("Send")));
    likePanel->setCaption(translateText(QStringLiteral("I like it!")));
    dislikePanel->setCaption(translateText(QStringLiteral("I dislike it!")));
    // The boxes are named by the labels beside them.
    remarksEdit->setAccessibleName(questionLabel->text());
    emailEdit->setAccessibleName(emailLabel->text());
    fitEmailLabel();
}

void FeedbackWindow::fitEmailLabel()
{
    // The usual width, unless the font in use (or a translation) needs
    // more to keep clear of the edges; the e-mail box gives it up.
    const int width = std::max(EmailLabelWidth, emailLabel->sizeHint().width() + 2 * Inset);
    emailLabel->setGeometry(0, 0, width, EmailRowHeight);
    emailEdit->setGeometry(width, (EmailRowHeight - EditHeight) / 2, ClientSize.width() - width - Inset, EditHeight);
}

bool FeedbackWindow::isChosen(const CaptionPanel *panel) const
{
    return panel->palette().color(QPalette::Window) != palette().color(QPalette::Button);
}

void FeedbackWindow::choose(CaptionPanel *panel)
{
    QPalette look = panel->palette();
    look.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    look.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    panel->setPalette(look);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setChecked(true);
}

void FeedbackWindow::unchoose(CaptionPanel *panel)
{
    QPalette look = panel->palette();
    look.setColor(QPalette::Window, palette().color(QPalette::Button));
    look.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    panel->setPalette(look);
    panel->setFrameShadow(QFrame::Raised);
    panel->setChecked(false);
}

FeedbackRating FeedbackWindow::rating() const
{
    if (isChosen(likePanel))
        return FeedbackRating::Like;
    if (isChosen(dislikePanel))
        return FeedbackRating::Dislike;
    return FeedbackRating::None;
}

void FeedbackWindow::chooseLike()
{
    if (!isChosen(likePanel))
        choose(likePanel);
    if (isChosen(dislikePanel))
        unchoose(dislikePanel);
}

void FeedbackWindow::chooseDislike()
{
    if (!isChosen(dislikePanel))
        choose(dislikePanel);
    if (isChosen(likePanel))
        unchoose(likePanel);
}

QString FeedbackWindow::remarks() const
{
    return remarksEdit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void FeedbackWindow::capRemarksLength(int position, int added)
{
    QTextDocument *doc = remarksEdit->document();
    const int last = doc->characterCount() - 1; // the final paragraph end is not text
    // Each line break is sent as CR LF.
    int length = last + doc->blockCount() - 1;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        length += int(block.text().count(QChar::LineSeparator));
    int excess = length - RemarksMaxLength;
    if (excess <= 0)
        return;
    // Drop the end of what was just typed or pasted, as much as is over.
    const int end = std::min(position + added, last);
    int from = end;
    while (excess > 0 && from > position) {
        --from;
        excess -= sentLength(doc->characterAt(from));
    }
    if (excess > 0) {
        // The change report did not cover the overflow: cut the tail instead.
        from = std::max(0, from - excess);
    }
    QTextCursor cut(doc);
    cut.joinPreviousEditBlock();
    cut.setPosition(from);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

bool FeedbackWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        m_quitting = true;
        // A window that refuses to close calls the quit off; the flag goes with it.
        QTimer::singleShot(0, this, [this] { m_quitting = false; });
    }
    // Escape in any of the three controls closes without sending (asking
    // first when remarks would be lost). Every other key is left to the control (and Enter
    // to the default button).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && (watched == remarksEdit || watched == emailEdit || watched == sendButton)) {
        runGuarded([this] { close(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FeedbackWindow::closeEvent(QCloseEvent *event)
{
    // Goes through reject(), which may keep the window open.
    QDialog::closeEvent(event);
    // The player (or the program quitting) no longer waits for the server.
    if (event->isAccepted())
        runGuarded([this] { abandonSend(); });
}

void FeedbackWindow::reject()
{
    bool close = true;
    runGuarded([&] { close = mayThrowRemarksAway(); });
    if (close)
        QDialog::reject();
}

bool FeedbackWindow::mayThrowRemarksAway()
{
    // During a send the remarks are on their way; once delivered they are kept.
    if (m_sender || m_delivered || m_quitting || remarksEdit->toPlainText().trimmed().isEmpty())
        return true;
    return showCustomDialog(translateText(QStringLiteral("Discard your feedback?")), DialogKind::Confirmation,
               DialogYes | DialogNo, translateText(QStringLiteral("Confirmation")),
               {translateText(QStringLiteral("Yes")), translateText(QStringLiteral("No"))})
        == ModalYes;
}

void FeedbackWindow::showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, withLineFeeds(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void FeedbackWindow::send()
{
    if (m_sender)
        return;
    const QString feedback = feedbackText(rating(), likePanel->caption(), dislikePanel->caption(), remarks());
    if (feedback.isEmpty()) {
        QApplication::beep();
        return;
    }
    const QString email = trimControls(emailEdit->text());
    if (!email.isEmpty() && !isValidEmail(email)) {
        showBox(QMessageBox::Critical, translateText(QStringLiteral("Failure")),
            translateText(QStringLiteral("Invalid e-mail address!")));
        return;
    }
    const QStringList lines = feedbackRequestLines(appIdentity().title, appIdentity().version, feedback, email);

    m_sender = new FeedbackSender(m_target, lines, FeedbackTimeoutMs, this);
    connect(m_sender, &FeedbackSender::finished, this,
        [this](bool delivered) { runGuarded([&] { sendFinished(delivered); }); });
    setSending(true);
    m_sender->start();
}

void FeedbackWindow::setSending(bool sending)
{
    // Nothing the player does meanwhile could change what is on its way.
    for (QWidget *control : {static_cast<QWidget *>(choiceStrip), static_cast<QWidget *>(remarksEdit),
             static_cast<QWidget *>(emailEdit), static_cast<QWidget *>(sendButton)})
        control->setEnabled(!sending);
    if (sending)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FeedbackWindow::abandonSend()
{
    if (!m_sender)
        return;
    // Deleting it ends the wait on the server; its worker, should it be held
    // up elsewhere, finishes on its own copies.
    delete std::exchange(m_sender, nullptr);
    setSending(false);
}

void FeedbackWindow::sendFinished(bool delivered)
{
    if (!m_sender)
        return;
    m_sender->deleteLater();
    m_sender = nullptr;
    setSending(false);
    remarksEdit->setFocus();

    if (delivered) {
        m_delivered = true;
        showBox(QMessageBox::Information, translateText(QStringLiteral("Success")), feedbackReceivedMessage());
        close();
    } else {
        showBox(QMessageBox::Critical, translateText(QStringLiteral("Failure")), feedbackFailedMessage());
    }
}
