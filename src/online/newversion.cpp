// The update notice window.
#include "online/newversion.h"

#include "common/appearance.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "localization/languagetexts.h"
#include "online/updatechecker.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <utility>

// Builds and runs a small frameless notice that offers a download, opens near the top-right corner
// of the primary screen and closes after a countdown. The constructor creates the controls, starts
// three timers and then fills in the texts and the position; nothing appears until the event loop
// delivers the first TimerStart tick. TimerClose counts CloseCountdown down to the closing
// animation, while TimerLink recolours the link under the pointer. Mouse events on the panels and
// labels pass through eventFilter(), which turns them into a link click or a drag of the window.
// Opening and timed closing share animateGeometry().
std::int64_t CloseCountdown = 11;

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {320, 68};
constexpr int ScreenGap = 5;
constexpr QRect Image1Rect {4, 4, 60, 60};
constexpr int IconSize = 48;
// The columns meet without overlap: 67 + 230 = 297, where Panel3 begins, and 297 + 22 = 319 leaves
// one pixel of the 320 for Panel1's raised edge. Widening one means moving the next.
constexpr QRect Panel2Rect {67, 1, 230, 66};
constexpr QRect Label1Rect {3, 3, 224, 16};
constexpr QRect Label2Rect {0, 22, 230, 44};
constexpr QRect Panel3Rect {297, 1, 22, 66};
constexpr QRect Button1Rect {0, 0, 22, 22};
constexpr int FontPixels = 11;
constexpr int LabelFontPixels = 13;
constexpr int AnimationMs = 100;

QRect centredRect(const QPoint &centre)
{
    QRect r(0, 0, 1, 1);
    r.moveCenter(centre);
    return r;
}
} // namespace

TNewVer::TNewVer(QString latestVersion, QString downloadUrl, QWidget *parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
    , m_latestVersion(std::move(latestVersion))
    , m_downloadUrl(std::move(downloadUrl))
{
    setObjectName(QStringLiteral("NewVer"));
    // Never steals the keyboard focus from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setupWidgets();
    setupTimers();
    FormCreate();
}

void TNewVer::setupWidgets()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(FontPixels);
    setFont(font);
    setCursor(Qt::ArrowCursor);
    // The button-face colour, behind every control.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Fixed at the full client size and under no layout, so a smaller animated window crops the
    // contents instead of squeezing them.
    Panel1->setGeometry(QRect(QPoint(0, 0), ClientSize));

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Image1Rect);
    Image1->setAlignment(Qt::AlignCenter);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(Panel2Rect);

    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(LabelFontPixels);
    titleFont.setBold(true);
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Rect);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(titleFont);

    QFont linkFont(QStringLiteral("Tahoma"));
    linkFont.setPixelSize(LabelFontPixels);
    linkFont.setUnderline(true);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Label2Rect);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    // The version comes from the server: it is shown as text, never as markup.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setFont(linkFont);
    Label2->setCursor(Qt::PointingHandCursor);
    QPalette link = Label2->palette();
    link.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    Label2->setPalette(link);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(Panel3Rect);

    Button1 = new QPushButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(Button1Rect);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/close.png")));
    Button1->setIconSize(QSize(16, 16));
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFocusPolicy(Qt::NoFocus);
    connect(Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    // These drag the window; Panel2 and Label2 keep their presses to
    // themselves so that they never reach Panel1 and drag it.
    for (QWidget *w : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Image1), static_cast<QWidget *>(Label1),
             Panel3, Panel2, static_cast<QWidget *>(Label2)})
        w->installEventFilter(this);

    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(AnimationMs);
    // Keeps the contents where they will stand (or stood), so the window
    // opens and closes around them from its centre.
    connect(m_animation, &QPropertyAnimation::valueChanged, this,
        [this](const QVariant &value) { Panel1->move(m_contentRect.topLeft() - value.toRect().topLeft()); });
    // Runs when an animation reaches its end, not when stop() cuts it short. The callback is taken
    // out of the member before it is called, so it runs once and may itself start another
    // animation.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        Panel1->move(0, 0);
        if (const std::function<void()> done = std::exchange(m_animationDone, nullptr))
            done();
    });
}

void TNewVer::setupTimers()
{
    TimerStart = new QTimer(this);
    TimerStart->setInterval(1);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    TimerClose = new QTimer(this);
    TimerClose->setInterval(1000);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    TimerLink = new QTimer(this);
    TimerLink->setInterval(100);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    TimerStart->start();
    TimerClose->start();
    TimerLink->start();
}

void TNewVer::FormCreate()
{
    Image1->setPixmap(applicationIcon().pixmap(IconSize, IconSize));
    setGeometry(HomeGeometry());
    Label1->setText(translateText(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(translateText(QStringLiteral("Click to download")) + QLatin1Char(' ') + appIdentity().productName
        + QLatin1Char(' ') + m_latestVersion);
}

QRect TNewVer::HomeGeometry()
{
    QRect area(QPoint(0, 0), ClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // The area's own origin is added because the usable part may not start at 0, 0: with 1920 by
    // 1040 starting at 0, 40, the notice goes to x = 1920 - 320 - 5 = 1595 and y = 40 + 5 = 45.
    return QRect(QPoint(area.x() + area.width() - ClientSize.width() - ScreenGap, area.y() + ScreenGap), ClientSize);
}

QColor TNewVer::LinkHoverColour(const QPalette &palette)
{
    // The notice's background is the button face.
    const QColor background = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor link = palette.color(QPalette::Link);
    if (contrastRatio(highlight, background) >= 4.5)
        return highlight;
    // Below 4.5 the colour with more contrast wins, and a tie goes to the link colour: 3.0 for the
    // highlight against 2.0 for the link keeps the highlight.
    return contrastRatio(link, background) >= contrastRatio(highlight, background) ? link : highlight;
}

// The window's edges travel while Panel1 is moved the opposite way, so its controls seem to stand
// still. A call during a running animation replaces it, and the replaced one's callback is dropped
// without being run.
void TNewVer::animateGeometry(const QRect &from, const QRect &to, std::function<void()> done)
{
    m_animation->stop();
    m_animationDone = std::move(done);
    // The larger rectangle is where the contents stand: the target when opening, the start when
    // closing. Opening to 1595, 5 from the pixel at 1754, 38 puts Panel1 at 1595 - 1754 = -159 and
    // 5 - 38 = -33, and both reach 0 as the window grows.
    m_contentRect = from.width() >= to.width() ? from : to;
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    setGeometry(from);
    Panel1->move(m_contentRect.topLeft() - from.topLeft());
    m_animation->start();
}

void TNewVer::TimerStartTimer()
{
    // A QTimer repeats until stopped; without this the notice would start opening again on every
    // tick.
    TimerStart->stop();
    const QRect home = geometry();
    animateGeometry(centredRect(home.center()), home, nullptr);
    show();
    // The keyboard stays with the main window: see changeEvent().
}

void TNewVer::TimerCloseTimer()
{
    --CloseCountdown;
    // Compares with zero exactly: eleven ticks take 11 to 0, and the timer is stopped there, so
    // the count doesn't run on below it.
    if (CloseCountdown != 0)
        return;
    TimerClose->stop();
    // A notice the user already closed is hidden but still counting, since close() doesn't stop
    // the timers; it gets no closing animation.
    if (!isVisible()) {
        close();
        return;
    }
    const QRect shown = geometry();
    animateGeometry(shown, centredRect(shown.center()), [this] { close(); });
}

void TNewVer::TimerLinkTimer()
{
    const QPoint at = Label2->mapFromGlobal(QCursor::pos());
    const QColor colour
        = Label2->rect().contains(at) ? LinkHoverColour(palette()) : palette().color(QPalette::WindowText);
    // Setting a palette causes a repaint, so the ticks that change nothing stop here.
    if (Label2->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText, colour);
    Label2->setPalette(p);
}

void TNewVer::Label2Click()
{
    QDesktopServices::openUrl(downloadLinkTarget(m_downloadUrl, QString::fromUtf8(BuildConfig::HomeUrl)));
    close();
}

void TNewVer::Button1Click()
{
    close();
}

void TNewVer::FormMouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    dragging = true;
    const QPoint at = event->globalPosition().toPoint();
    // dx and dy hold the pointer's last position on the screen, not an offset into the window.
    dx = at.x();
    dy = at.y();
}

void TNewVer::FormMouseMove(QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint at = event->globalPosition().toPoint();
    // Moves by the step since the last event: from 1700, 30 to 1690, 35 shifts the window by -10,
    // 5. Global coordinates are needed because local ones change as the window itself moves.
    move(pos() + QPoint(at.x() - dx, at.y() - dy));
    dx = at.x();
    dy = at.y();
}

void TNewVer::FormMouseUp(QMouseEvent *)
{
    dragging = false;
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);

    if (watched == Label2) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_linkPressed = true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // A click needs both ends on the link: a press that started here and a release inside
            // it, so pulling the pointer away before letting go cancels it.
            const bool click = m_linkPressed && Label2->rect().contains(mouse->position().toPoint());
            m_linkPressed = false;
            if (click)
                Label2Click();
        }
        return true;
    }
    if (watched == Panel2)
        return true;

    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: FormMouseDown(mouse); break;
    case QEvent::MouseMove: FormMouseMove(mouse); break;
    default: FormMouseUp(mouse); break;
    }
    // Ends the event here; passed on, it could climb to Panel1 and be handled a second time.
    return true;
}

void TNewVer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Some platforms activate every window they show, whatever it asks for;
    // the notice hands the keyboard straight back to the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
            owner->activateWindow();
    }
}

// The event filter covers only chosen children; presses that reach the window itself drag it
// through the same handlers.
void TNewVer::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event);
}

void TNewVer::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event);
}

void TNewVer::mouseReleaseEvent(QMouseEvent *event)
{
    FormMouseUp(event);
}
