// The update notice window.
#include "online/updatenotice.h"

#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "localization/customdialog.h"
#include "localization/languagetexts.h"
#include "online/updatechecker.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {320, 68};
constexpr int ScreenGap = 5;
constexpr QRect IconRect {4, 4, 60, 60};
constexpr int IconSize = 48;
// Positions are relative to the parent widget. In framePanel the text panel ends at 67 + 230 =
// 297, where the close panel begins; that one ends at 319, one pixel short of the client width of
// 320.
constexpr QRect TextPanelRect {67, 1, 230, 66};
constexpr QRect TitleRect {3, 3, 224, 16};
constexpr QRect LinkRect {0, 22, 230, 44};
constexpr QRect ClosePanelRect {297, 1, 22, 66};
constexpr QRect CloseButtonRect {0, 0, 22, 22};
constexpr int FontPixels = 11;
constexpr int LabelFontPixels = 13;
constexpr int AnimationMs = 100;
constexpr int OpenDelayMs = 1;
constexpr int CloseTickMs = 1000;
constexpr int HoverTickMs = 100;

// The one-pixel rectangle that opening grows from and closing shrinks to.
QRect centredRect(const QPoint &centre)
{
    QRect r(0, 0, 1, 1);
    r.moveCenter(centre);
    return r;
}
} // namespace

// The order matters: setTexts() fills labels that setupWidgets() makes. The open timer already
// runs by then, but its tick needs the event loop, so growOpen() finds the texts and the home
// geometry in place.
UpdateNotice::UpdateNotice(const QString &latestVersion, const QString &downloadUrl, QWidget *parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
    , m_latestVersion(latestVersion)
    , m_downloadUrl(downloadUrl)
{
    setObjectName(QStringLiteral("UpdateNotice"));
    // Never steals the keyboard focus from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setupWidgets();
    setupTimers();
    setTexts();
}

void UpdateNotice::setupWidgets()
{
    setFont(pixelFont(FontPixels));
    setCursor(Qt::ArrowCursor);
    // The button-face colour, behind every control.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    // No layout holds this panel, so it keeps its full size while the animation resizes the window
    // around it, and the window merely clips it. Moving it moves the whole contents, as the other
    // widgets are its descendants.
    framePanel = new QFrame(this);
    framePanel->setObjectName(QStringLiteral("framePanel"));
    framePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    framePanel->setGeometry(QRect(QPoint(0, 0), ClientSize));

    iconLabel = new QLabel(framePanel);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setGeometry(IconRect);
    iconLabel->setAlignment(Qt::AlignCenter);

    textPanel = new QWidget(framePanel);
    textPanel->setObjectName(QStringLiteral("textPanel"));
    textPanel->setGeometry(TextPanelRect);
    // Its presses stop here: the space around the texts does not drag.
    textPanel->setAttribute(Qt::WA_NoMousePropagation);

    titleLabel = new QLabel(textPanel);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setGeometry(TitleRect);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(pixelFont(LabelFontPixels, FontTrait::Bold));

    // The version comes from the server: the link shows it as text, never
    // as markup.
    downloadLink = new LinkLabel(textPanel);
    downloadLink->setObjectName(QStringLiteral("downloadLink"));
    downloadLink->setGeometry(LinkRect);
    downloadLink->setAlignment(Qt::AlignCenter);
    downloadLink->setWordWrap(true);
    downloadLink->setFont(pixelFont(LabelFontPixels, FontTrait::Underline));
    applyLinkColours();
    connect(downloadLink, &LinkLabel::clicked, this, guarded([this] { openDownloadPage(); }));

    closePanel = new QWidget(framePanel);
    closePanel->setObjectName(QStringLiteral("closePanel"));
    closePanel->setGeometry(ClosePanelRect);

    closeButton = new QPushButton(closePanel);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(CloseButtonRect);
    closeButton->setIcon(QIcon(QStringLiteral(":/icons/close.png")));
    closeButton->setIconSize(QSize(16, 16));
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QPushButton::clicked, this, guarded([this] { close(); }));

    // A borderless window: the player moves it by its panels and pictures.
    auto *dragger = new WindowDragger(this);
    dragger->addHandles({this, framePanel, iconLabel, titleLabel, closePanel});

    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(AnimationMs);
    // Keeps the contents where they will stand (or stood), so the window
    // opens and closes around them from its centre.
    connect(m_animation, &QPropertyAnimation::valueChanged, this, [this](const QVariant &value) {
        // A child's position counts from the window's corner, so the window's own shift is taken
        // off: with the contents at x 1595 and the window at 1700, the panel goes to -105 and
        // still stands at 1595 on the screen.
        runGuarded([&] { framePanel->move(m_contentRect.topLeft() - value.toRect().topLeft()); });
    });
    connect(m_animation, &QPropertyAnimation::finished, this, guarded([this] {
        // Shrinking leaves the panel at a negative offset; this puts it back in the corner.
        framePanel->move(0, 0);
        // The member is emptied before the call, so a callback runs at most once, and one that
        // starts another animation can store a new callback.
        if (const std::function<void()> done = std::exchange(m_animationDone, nullptr))
            done();
    }));
}

void UpdateNotice::setupTimers()
{
    openTimer = new QTimer(this);
    openTimer->setObjectName(QStringLiteral("openTimer"));
    openTimer->setInterval(OpenDelayMs);
    connect(openTimer, &QTimer::timeout, this, guarded([this] { growOpen(); }));
    closeTimer = new QTimer(this);
    closeTimer->setObjectName(QStringLiteral("closeTimer"));
    closeTimer->setInterval(CloseTickMs);
    connect(closeTimer, &QTimer::timeout, this, guarded([this] { countDownToClose(); }));
    hoverTimer = new QTimer(this);
    hoverTimer->setObjectName(QStringLiteral("hoverTimer"));
    hoverTimer->setInterval(HoverTickMs);
    connect(hoverTimer, &QTimer::timeout, this, guarded([this] { followPointer(); }));
    // The other two start when the notice shows.
    openTimer->start();
}

void UpdateNotice::setTexts()
{
    iconLabel->setPixmap(applicationIcon().pixmap(IconSize, IconSize));
    // Set while the window is still hidden; growOpen() takes this geometry as the full size to
    // grow to.
    setGeometry(homeGeometry());
    titleLabel->setText(translateText(QStringLiteral("UPDATE AVAILABLE")));
    downloadLink->setText(translateText(QStringLiteral("Click to download")) + QLatin1Char(' ')
        + appIdentity().productName + QLatin1Char(' ') + m_latestVersion);
}

QRect UpdateNotice::homeGeometry()
{
    QRect area(QPoint(0, 0), ClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With a usable area 1920 wide that starts at 0, 0, the notice stands at x = 1920 - 320 - 5 =
    // 1595 and y = 5.
    return QRect(QPoint(area.x() + area.width() - ClientSize.width() - ScreenGap, area.y() + ScreenGap), ClientSize);
}

QColor UpdateNotice::linkHoverColour(const QPalette &palette)
{
    // The notice's background is the button face.
    const QColor background = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor link = palette.color(QPalette::Link);
    // A readable highlight wins even where the link colour has more contrast. Below the limit the
    // better of the two is taken, the link colour on a tie, so the result may still be under the
    // limit.
    if (contrastRatio(highlight, background) >= ReadableContrast)
        return highlight;
    return contrastRatio(link, background) >= contrastRatio(highlight, background) ? link : highlight;
}

void UpdateNotice::applyLinkColours()
{
    downloadLink->setTextColour(palette().color(QPalette::WindowText));
    downloadLink->setHoverColour(linkHoverColour(palette()));
}

void UpdateNotice::animateGeometry(const QRect &from, const QRect &to, std::function<void()> done)
{
    // Stopping an animation before its end emits no finished(), so a callback still waiting is
    // replaced below without being called.
    m_animation->stop();
    m_animationDone = std::move(done);
    // The wider rectangle is the full-sized one: the target when growing from 1 to 320, the start
    // when shrinking from 320 to 1.
    m_contentRect = from.width() >= to.width() ? from : to;
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    // Growing to a notice at 1595, 5 starts from its centre 1754, 38, so the panel first moves to
    // -159, -33. growOpen() shows the window only after this, so it does not appear at full size
    // first.
    setGeometry(from);
    framePanel->move(m_contentRect.topLeft() - from.topLeft());
    m_animation->start();
}

void UpdateNotice::growOpen()
{
    // A QTimer repeats until stopped; without this the notice would start growing again at the
    // next tick.
    openTimer->stop();
    const QRect home = geometry();
    animateGeometry(centredRect(home.center()), home, nullptr);
    show();
    // The keyboard stays with the main window: see changeEvent().
}

void UpdateNotice::countDownToClose()
{
    // Once used up, the count stays at zero: further calls neither take it below nor close the
    // notice again.
    if (m_closeCountdown <= 0)
        return;
    --m_closeCountdown;
    if (m_closeCountdown != 0)
        return;
    closeTimer->stop();
    if (!isVisible()) {
        close();
        return;
    }
    // The current place, not homeGeometry(): a notice that was dragged shrinks where it stands. It
    // closes only once the animation has finished.
    const QRect shown = geometry();
    animateGeometry(shown, centredRect(shown.center()), [this] { close(); });
}

void UpdateNotice::followPointer()
{
    downloadLink->setHovered(downloadLink->rect().contains(downloadLink->mapFromGlobal(QCursor::pos())));
}

void UpdateNotice::openDownloadPage()
{
    // A server address with an ftp or file scheme, or without a host, gives way to the home page
    // here.
    openAddress(downloadLinkTarget(m_downloadUrl, QString::fromUtf8(BuildConfig::HomeUrl)), this);
    close();
}

void UpdateNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runGuarded([this] {
        // The count is kept while hidden: a notice hidden with 4 ticks left goes on from 4 when
        // shown again. At 0 the timer stays off.
        if (m_closeCountdown > 0)
            closeTimer->start();
        hoverTimer->start();
    });
}

void UpdateNotice::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden, it has nothing to count down or follow; the pointer query ten
    // times a second would otherwise wake the program for the rest of the run.
    runGuarded([this] {
        closeTimer->stop();
        hoverTimer->stop();
    });
}

void UpdateNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    runGuarded([&] {
        // setPalette() in setupWidgets() can send this event before the link exists, hence the
        // null check.
        if (event->type() == QEvent::PaletteChange && downloadLink)
            applyLinkColours();
        // Some platforms activate every window they show, whatever it asks
        // for; the notice hands the keyboard straight back to the main window.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            // The parent may sit inside a larger window, so its top-level window is the one
            // activated; without a parent nothing is.
            if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
                owner->activateWindow();
        }
    });
}
