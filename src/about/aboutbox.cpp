// The About window: layout, texts, the rain's drawing, dragging, the Info
// menu and the links.
#include "about/aboutbox.h"

#include "about/aboutlogic.h"
#include "common/appearance.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "localization/languagetexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {446, 374};
// Inside the 446 x 374 client area this leaves margins of 48 pixels left and right, 42 above and
// 41 below. The rain shows only there, so moving or growing the panel changes how much of it is
// seen.
constexpr QRect Panel1Rect {48, 42, 350, 291};
// The width follows from the panel: 350 less a 1-pixel border and LogoSideMargin on each side is
// 344. Change these together, or the logo is no longer centred.
constexpr QSize LogoSize {344, 105};
constexpr int LogoSideMargin = 2;
constexpr int LogoTopMargin = 3;
// One pixel larger than Image1Rect on every side, so the sunken edge frames the icon without
// covering it.
constexpr QRect Bevel1Rect {9, 122, 34, 34};
constexpr QRect Image1Rect {10, 123, 32, 32};
constexpr int IconSize = 32;
constexpr QRect Label2Rect {49, 122, 290, 40};
constexpr QRect BitBtn1Rect {49, 224, 122, 33};
constexpr QRect BitBtn2Rect {177, 224, 122, 33};
constexpr int Label5Margin = 3;
constexpr int ArrowSize = 16;
constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int LinkFontPixels = 11;
constexpr int TickMs = 50;
// An 8 x 12 cell holds one character of this pixel size with its ascent and
// descent.
constexpr int RainFontPixels = 10;

const QColor Lime {0x00, 0xff, 0x00};

// Sizes are in pixels, not points, so text keeps fitting the fixed rectangles above whatever the
// desktop's logical font dpi is.
QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Black behind the control, `text` for its writing; the rest of the palette
// (bevel shades, button faces) stays the program's style.
void setColours(QWidget *w, const QColor &text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// The last showing of popupMenuBelow: which button and menu, and when the
// menu closed (milliseconds of a 32-bit tick counter).
QPointer<QPushButton> popupButton;
// Both are QPointers, so they turn null when a window and its controls are destroyed, and a later
// button at the same address is not taken for the old one.
QPointer<QMenu> popupMenu;
std::uint32_t popupClosedAt = 0;

// Monotonic, so setting the system clock does not disturb it. The cast keeps the low 32 bits,
// which means the value wraps to 0 about every 49.7 days.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
} // namespace

void popupMenuBelow(QPushButton *button, QMenu *menu)
{
    // The click that dismissed the menu can also arrive here as a click on the button. It is
    // swallowed only if button, menu and closing time all match the last showing. Forgetting that
    // showing makes the next click open the menu, however soon it comes.
    if (button && popupButton == button && popupMenu == menu && popupClosedJustNow(popupClosedAt, TickCount())) {
        popupButton = nullptr;
        popupMenu = nullptr;
        return;
    }
    // exec() runs its own event loop, in which the button or the menu may be destroyed. The guards
    // are taken beforehand so that what is recorded afterwards is null and not a dangling pointer.
    QPointer<QPushButton> guardButton(button);
    QPointer<QMenu> guardMenu(menu);
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    popupClosedAt = TickCount();
    popupButton = guardButton;
    popupMenu = guardMenu;
}

// The order matters: the size is fixed before FormCreate measures the window for the rain's grid,
// and the widgets, the timer and the menu actions exist before FormCreate fills in their texts and
// starts the timer.
TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Every way of closing frees the window and its timer.
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent covers every pixel from the rain's surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(ClientSize);
    setFont(pixelFont(QStringLiteral("Tahoma"), FontPixels));
    setColours(this, Qt::white);
    setupWidgets();
    setupMenu();
    centreOnScreen();
    FormCreate();
}

// Builds the controls without their texts, which FormCreate sets. Each has a Qt parent that
// deletes it, so nothing here is freed by hand.
void TAboutBox::setupWidgets()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(Panel1Rect);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    // A child widget does not paint its own background by default. Without this the rain would
    // show through the panel.
    Panel1->setAutoFillBackground(true);
    setColours(Panel1, Qt::white);
    // Read after the frame style and line width are set, since both decide it. Here it is 1, which
    // puts the logo at (3, 4) in the panel.
    const int border = Panel1->frameWidth();

    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(QRect(QPoint(border + LogoSideMargin, border + LogoTopMargin), LogoSize));
    Image2->setScaledContents(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(Bevel1Rect);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setLineWidth(1);
    // Presses on the rim around the icon go to the panel beneath, which drags the window.
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Image1Rect);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Label2Rect);
    Label2->setFont(pixelFont(QStringLiteral("Tahoma"), LargeFontPixels));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColours(Label2, Qt::white);

    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(BitBtn1Rect);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(BitBtn2Rect);
    // The arrow stands at the right of the text.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/about/arrow.png")));
    BitBtn2->setIconSize(QSize(ArrowSize, ArrowSize));
    // The filter on the buttons is there for the Escape key; eventFilter leaves their mouse events
    // alone so that they still click.
    for (QPushButton *button : {BitBtn1, BitBtn2}) {
        button->setFont(pixelFont(QStringLiteral("Tahoma"), LargeFontPixels));
        setColours(button, Qt::white);
        button->installEventFilter(this);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    QFont linkFont = pixelFont(QStringLiteral("MS Sans Serif"), LinkFontPixels);
    linkFont.setStyleHint(QFont::SansSerif);
    linkFont.setUnderline(true);
    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(linkFont);
    Label5->setTextFormat(Qt::PlainText);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setCursor(Qt::PointingHandCursor);
    setColours(Label5, Lime);
    // The link's height comes from the font actually found, and the label is placed upwards from
    // the panel's bottom edge. With a height of 14 its top is 291 - 1 - 3 - 14 = 273, and its
    // width is 350 - 2 - 6 = 342.
    const int linkHeight = QFontMetrics(linkFont).height();
    const int inner = Panel1Rect.width() - 2 * border - 2 * Label5Margin;
    Label5->setGeometry(
        border + Label5Margin, Panel1Rect.height() - border - Label5Margin - linkHeight, inner, linkHeight);
    Label5->installEventFilter(this);

    // These drag the window, as the window's own background does.
    for (QWidget *w : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Image1), static_cast<QWidget *>(Label2),
             static_cast<QWidget *>(Image2)})
        w->installEventFilter(this);

    // Only configured here. StartMatrix starts it once there is a surface to draw on.
    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    tmTimer->setInterval(TickMs);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
}

// The actions start with empty texts, which FormCreate replaces with the translated ones.
void TAboutBox::setupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Credits1 = PopupMenu1->addAction(QString());
    Credits1->setObjectName(QStringLiteral("Credits1"));
    Howtouninstall1 = PopupMenu1->addAction(QString());
    Howtouninstall1->setObjectName(QStringLiteral("Howtouninstall1"));
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QString());
    LicensePrivacyPolicy1->setObjectName(QStringLiteral("LicensePrivacyPolicy1"));
    // Queued, so that a command runs after the menu has closed and
    // popupMenuBelow has noted the closing time, not inside the menu's loop.
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click, Qt::QueuedConnection);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click, Qt::QueuedConnection);
    connect(
        LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click, Qt::QueuedConnection);
}

// Centres on the screen that holds the parent's window, not on the parent itself, or on the
// primary screen when there is no parent. With no screen at all the window stays where it is.
void TAboutBox::centreOnScreen()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window is not shown yet, so the frame size may still lack the title bar. A 446 x 374
    // frame on a 1920 x 1080 screen at the origin goes to (737, 353).
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
}

void TAboutBox::FormCreate()
{
    matrixChars = QStringLiteral("tbx");
    StartMatrix();
    // The template is translated before the name is filled in, so that a translation can put the
    // name where its grammar needs it.
    setWindowTitle(fillTemplate(translateText(QStringLiteral("About %s")), appIdentity().productName));
    renderIcon();
    Label2->setText(appIdentity().productName + QLatin1Char(' ') + appIdentity().version);
    BitBtn1->setText(translateText(QStringLiteral("OK")));
    BitBtn2->setText(translateText(QStringLiteral("Info")));
    Credits1->setText(translateText(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(translateText(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(translateText(QStringLiteral("License...")));
    Label5->setText(QString::fromUtf8(BuildConfig::WebHost));
    Label5->setToolTip(QString::fromUtf8(BuildConfig::HomeUrl));
    // Sets m_renderedRatio when the logo loads. Until then it is 0, which keeps paintEvent from
    // queueing a density update.
    HighDPIImageYukle();
}

void TAboutBox::renderIcon()
{
    Image1->setPixmap(applicationIcon().pixmap(QSize(IconSize, IconSize), devicePixelRatioF()));
}

// Clears the label first, so a missing source leaves it empty and m_renderedRatio unchanged. At
// ratio 1.5 the logo is rendered at 516 x 158 device pixels, and tagging it with the ratio makes
// it take up 344 logical pixels again.
void TAboutBox::HighDPIImageYukle()
{
    const qreal ratio = devicePixelRatioF();
    Image2->clear();
    // Always from the large source, so the logo is sharp at any density.
    const QImage source(QStringLiteral(":/about/logo.png"));
    if (source.isNull())
        return;
    QPixmap logo = QPixmap::fromImage(
        source.scaled((QSizeF(LogoSize) * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo.setDevicePixelRatio(ratio);
    Image2->setPixmap(logo);
    m_renderedRatio = ratio;
}

// Reached directly from event() on a screen change and through the event queue from paintEvent.
// The logo's rendering records the new ratio, which stops both from asking again.
void TAboutBox::FormAfterMonitorDpiChanged()
{
    HighDPIImageYukle();
    renderIcon();
    // The rain's surface follows the new density; like a resize, this
    // starts the rain over.
    SetupMatrix();
}

void TAboutBox::StartMatrix()
{
    // Not a member of the window, so its value outlives one showing and has to be reset for each
    // new one.
    frameCount = 0;
    // The grid is fixed now; resizes later clear and reseed it but keep its size.
    bitmapWidth = frameGeometry().width();
    bitmapHeight = frameGeometry().height();
    SetupMatrix();
    tmTimer->start();
}

// Starts the rain over on a black surface. It also runs on the resize event that comes with the
// first showing, so it must stay repeatable.
void TAboutBox::SetupMatrix()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The surface is counted in device pixels: 446 x 374 at ratio 1.5 needs 669 x 561. It is
    // allocated again only if size or ratio changed, otherwise just blackened.
    if (outCanvas.size() != pixels || outCanvas.devicePixelRatio() != ratio) {
        outCanvas = QImage(pixels, QImage::Format_RGB32);
        outCanvas.setDevicePixelRatio(ratio);
    }
    outCanvas.fill(Qt::black);
    m_rainFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_rainFont.setStyleHint(QFont::Monospace);
    m_rainFont.setPixelSize(RainFontPixels);
    m_rainAscent = QFontMetrics(m_rainFont).ascent();
    // The cached cells were drawn at the former ratio and their key does not include it, so
    // keeping them would put cells of the wrong density on the new surface.
    m_cellPictures.clear();
    charWidth = 8;
    charHeight = 12;
    // Uses the size noted by StartMatrix, not the current one, which is what keeps the grid the
    // same across resizes.
    const MatrixGrid grid = matrixGridFor(QSize(bitmapWidth, bitmapHeight));
    matrixWidth = grid.matrixWidth;
    matrixHeight = grid.matrixHeight;
    seedDrops(grid);
    update();
}

// Rebuilt from the public fields on each call, so a change to them takes effect at the next step.
MatrixGrid TAboutBox::currentGrid() const
{
    MatrixGrid grid;
    grid.matrixWidth = matrixWidth;
    grid.matrixHeight = matrixHeight;
    grid.charWidth = charWidth;
    grid.charHeight = charHeight;
    return grid;
}

void TAboutBox::tmTimerTimer()
{
    StepMatrix();
}

void TAboutBox::StepMatrix()
{
    if (outCanvas.isNull())
        return;
    QPainter painter(&outCanvas);
    // The window hands over only the grid and a drawing callback; the drops themselves are kept
    // outside this class. One painter serves all the characters of a step.
    stepDrops(currentGrid(), [&](const TDrop &drop, QChar ch) { DrawDropChar(painter, drop, ch); });
    painter.end();
    // Showing the margins whole is a plain copy, cheaper than working out
    // which cells changed; the panel hides the rest and need not repaint.
    update(QRegion(rect()) - Panel1->geometry());
}

// The order decides what is seen where cells coincide: the tail is erased first, then the trail is
// drawn, and the head comes last and wins. Trail and head show the same character in different
// colours.
void TAboutBox::DrawDropChar(QPainter &painter, const TDrop &drop, QChar ch)
{
    const DropCells cells = dropCharCells(drop, currentGrid());
    // Each write is opaque: the whole cell, black behind the character,
    // replaces what the cell held.
    painter.fillRect(cells.tail, Qt::black);
    if (cells.hasTrail)
        painter.drawImage(cells.trail.topLeft(), cellPicture(ch, cells.trailColour));
    painter.drawImage(cells.head.topLeft(), cellPicture(ch, cells.headColour));
}

// The reference points into the hash, so use it before the next call or SetupMatrix, either of
// which may move or drop the entry.
const QImage &TAboutBox::cellPicture(QChar ch, const QColor &colour)
{
    // Laying out a character costs far more than copying a cell, and the
    // rain only ever writes a few hundred different ones.
    const quint64 key = (quint64(ch.unicode()) << 32) | colour.rgb();
    auto found = m_cellPictures.constFind(key);
    if (found != m_cellPictures.constEnd())
        return *found;
    const qreal ratio = outCanvas.devicePixelRatio();
    // At ratio 1.5 an 8 x 12 cell becomes 12 x 18 device pixels.
    QImage cell((QSizeF(charWidth, charHeight) * ratio).toSize(), QImage::Format_RGB32);
    cell.setDevicePixelRatio(ratio);
    cell.fill(Qt::black);
    QPainter painter(&cell);
    painter.setFont(m_rainFont);
    painter.setPen(colour);
    // drawText takes the baseline, so the ascent as y puts the top of the character at the top of
    // the cell.
    painter.drawText(QPoint(0, m_rainAscent), QString(ch));
    painter.end();
    return *m_cellPictures.insert(key, cell);
}

void TAboutBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Taken from the surface and not from the window, because the two differ between a density
    // change and the next SetupMatrix.
    const qreal ratio = outCanvas.devicePixelRatio();
    const QRect canvasRect(QPoint(), (QSizeF(outCanvas.size()) / ratio).toSize());
    // Painting rectangle by rectangle honours the hole StepMatrix cuts out for the panel. What
    // lies beyond the surface is filled with black, as no background is drawn beforehand. The
    // source rectangle is in device pixels: at ratio 2 the left margin of 48 x 374 reads 96 x 748.
    for (const QRect &r : event->region()) {
        const QRect shown = r & canvasRect;
        if (shown != r)
            painter.fillRect(r, Qt::black);
        if (!shown.isEmpty())
            painter.drawImage(
                QRectF(shown), outCanvas, QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
    }
    // A density change that came without a screen change still gets its
    // sharp pictures, once painting is over.
    if (m_renderedRatio != 0 && m_renderedRatio != devicePixelRatioF()) {
        // Noted at once, so that further paints before the queued call runs do not queue it again.
        m_renderedRatio = devicePixelRatioF();
        QMetaObject::invokeMethod(this, &TAboutBox::FormAfterMonitorDpiChanged, Qt::QueuedConnection);
    }
}

void TAboutBox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    SetupMatrix();
}

bool TAboutBox::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // The ratio is compared so that moving to a screen of the same density does not restart the
    // rain.
    if (event->type() == QEvent::ScreenChangeInternal && m_renderedRatio != devicePixelRatioF())
        FormAfterMonitorDpiChanged();
    return handled;
}

// Any button but the right one starts a drag. Positions are global because local ones would shift
// as the window moves under the pointer.
void TAboutBox::FormMouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    dragging = true;
    const QPoint at = event->globalPosition().toPoint();
    dx = at.x();
    dy = at.y();
}

void TAboutBox::FormMouseMove(QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint at = event->globalPosition().toPoint();
    // Moves by the distance since the last event, then makes this position the new reference. A
    // press at (500, 300) followed by a move to (510, 295) shifts the window by (10, -5).
    move(pos() + QPoint(at.x() - dx, at.y() - dy));
    dx = at.x();
    dy = at.y();
}

void TAboutBox::FormMouseUp(QMouseEvent *)
{
    dragging = false;
}

// These three receive the mouse on the window's own background; the panel, icon, logo and name
// reach the same handlers through eventFilter.
void TAboutBox::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event);
}

void TAboutBox::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent *event)
{
    FormMouseUp(event);
}

// Sorts events by type before by control, as the cast to QMouseEvent further down is valid only
// for the four mouse types let through. Returning true ends an event here; everything else goes to
// the base class.
bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == BitBtn1 || watched == BitBtn2)) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    if (watched == BitBtn1 || watched == BitBtn2)
        return QDialog::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);

    // The link takes its own clicks and never drags the window.
    if (watched == Label5) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_linkPressed = true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // A click needs both press and release on the link, so dragging off it before letting
            // go cancels. The second press of a double click arrives as another event type and
            // does not set m_linkPressed, so a double click opens the page once.
            const bool click = m_linkPressed && Label5->rect().contains(mouse->position().toPoint());
            m_linkPressed = false;
            if (click)
                Label5Click();
        }
        return true;
    }

    switch (type) {
    case QEvent::MouseButtonPress:
    // The second of two quick presses comes as a double click and must start a drag too, or the
    // window would not follow it.
    case QEvent::MouseButtonDblClick: FormMouseDown(mouse); break;
    case QEvent::MouseMove: FormMouseMove(mouse); break;
    default: FormMouseUp(mouse); break;
    }
    // Consumed, so that the event does not travel on to the panel or the window and get handled
    // there a second time.
    return true;
}

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::BitBtn2Click()
{
    popupMenuBelow(BitBtn2, PopupMenu1);
}

void TAboutBox::Label5Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(BuildConfig::HomeUrl)));
}

void TAboutBox::Credits1Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(BuildConfig::ThanksUrl)));
}

void TAboutBox::Howtouninstall1Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(BuildConfig::UninstallUrl)));
}

QString TAboutBox::LicensePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = LicensePath();
    // False for a missing path and for a folder alike; both end in the message below.
    if (QFileInfo(path).isFile()) {
        // The desktop's own viewer for the file; no command line is built
        // from the path.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QMessageBox::critical(
        this, translateText(QStringLiteral("License")), translateText(QStringLiteral("File not found!")));
}
