// The About window: layout, texts, the rain's drawing, the Info menu and the
// links.
#include "about/aboutwindow.h"

#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "localization/customdialog.h"
#include "localization/documentwindow.h"
#include "localization/languagetexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr QSize ClientSize {446, 374};
constexpr QRect ContentPanelRect {48, 42, 350, 291};
constexpr QSize LogoSize {344, 105};
constexpr int LogoSideMargin = 2;
constexpr int LogoTopMargin = 3;
constexpr QRect IconBevelRect {9, 122, 34, 34};
constexpr QRect IconRect {10, 123, 32, 32};
constexpr int IconSize = 32;
constexpr QRect VersionLabelRect {49, 122, 290, 40};
constexpr QRect OkButtonRect {49, 224, 122, 33};
constexpr QRect InfoButtonRect {177, 224, 122, 33};
constexpr int LinkMargin = 3;
constexpr int ArrowSize = 16;
constexpr int FontPixels = 11;
constexpr int LargeFontPixels = 16;
constexpr int LinkFontPixels = 11;
constexpr int TickMs = 50;
// An 8 x 12 cell holds one character of this pixel size with its ascent and
// descent.
constexpr int RainFontPixels = 10;

const QColor Lime {0x00, 0xff, 0x00};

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
} // namespace

AboutWindow::AboutWindow(QWidget *parent, TickSource ticks)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ticks(std::move(ticks))
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About"));
    // Every way of closing frees the window and its timer.
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent covers every pixel from the rain's surface.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(ClientSize);
    setFont(pixelFont(FontPixels));
    setColours(this, Qt::white);
    setupWidgets();
    setupMenu();
    centreOnScreen(this, ScreenArea::Whole);
    startRain();
    setTexts();
    mirrorForRightToLeft(this);
    renderIcon();
    renderLogo();
}

void AboutWindow::setupWidgets()
{
    contentPanel = new QFrame(this);
    contentPanel->setObjectName(QStringLiteral("contentPanel"));
    contentPanel->setGeometry(ContentPanelRect);
    contentPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    contentPanel->setLineWidth(1);
    contentPanel->setAutoFillBackground(true);
    setColours(contentPanel, Qt::white);
    const int border = contentPanel->frameWidth();

    logoLabel = new QLabel(contentPanel);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    logoLabel->setGeometry(QRect(QPoint(border + LogoSideMargin, border + LogoTopMargin), LogoSize));
    logoLabel->setScaledContents(true);

    iconBevel = new QFrame(contentPanel);
    iconBevel->setObjectName(QStringLiteral("iconBevel"));
    iconBevel->setGeometry(IconBevelRect);
    iconBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    iconBevel->setLineWidth(1);
    iconBevel->setAttribute(Qt::WA_TransparentForMouseEvents);

    iconLabel = new QLabel(contentPanel);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setGeometry(IconRect);
    iconLabel->setAlignment(Qt::AlignCenter);

    versionLabel = new QLabel(contentPanel);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setGeometry(VersionLabelRect);
    versionLabel->setFont(pixelFont(LargeFontPixels));
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setWordWrap(true);
    versionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColours(versionLabel, Qt::white);

    okButton = new QPushButton(contentPanel);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(OkButtonRect);
    infoButton = new QPushButton(contentPanel);
    infoButton->setObjectName(QStringLiteral("infoButton"));
    infoButton->setGeometry(InfoButtonRect);
    // The arrow stands after the text: at its right, or at its left when
    // the window reads from the right.
    infoButton->setLayoutDirection(isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
    infoButton->setIcon(QIcon(QStringLiteral(":/about/arrow.png")));
    infoButton->setIconSize(QSize(ArrowSize, ArrowSize));
    for (QPushButton *button : {okButton, infoButton}) {
        button->setFont(pixelFont(LargeFontPixels));
        setColours(button, Qt::white);
        button->installEventFilter(this);
    }
    connect(okButton, &QPushButton::clicked, this, guarded([this] { close(); }));
    connect(infoButton, &QPushButton::clicked, this, guarded([this] { showInfoMenu(); }));

    QFont linkFont = pixelFont(LinkFontPixels, FontTrait::Underline, QStringLiteral("MS Sans Serif"));
    linkFont.setStyleHint(QFont::SansSerif);
    homeLink = new LinkLabel(contentPanel);
    homeLink->setObjectName(QStringLiteral("homeLink"));
    homeLink->setFont(linkFont);
    homeLink->setAlignment(Qt::AlignCenter);
    setColours(homeLink, Lime);
    homeLink->setTextColour(Lime);
    const int linkHeight = QFontMetrics(linkFont).height();
    const int inner = ContentPanelRect.width() - 2 * border - 2 * LinkMargin;
    homeLink->setGeometry(
        border + LinkMargin, ContentPanelRect.height() - border - LinkMargin - linkHeight, inner, linkHeight);
    connect(homeLink, &LinkLabel::clicked, this, guarded([this] { openHomePage(); }));

    // The window has no title bar of its own to speak of: its background,
    // the panel and the pictures on it drag it.
    auto *dragger = new WindowDragger(this);
    dragger->addHandles({this, contentPanel, iconLabel, versionLabel, logoLabel});

    rainTimer = new QTimer(this);
    rainTimer->setObjectName(QStringLiteral("rainTimer"));
    rainTimer->setInterval(TickMs);
    connect(rainTimer, &QTimer::timeout, this, guarded([this] { stepRain(); }));
}

void AboutWindow::setupMenu()
{
    infoMenu = new QMenu(this);
    infoMenu->setObjectName(QStringLiteral("infoMenu"));
    acknowledgementsAction = infoMenu->addAction(QString());
    acknowledgementsAction->setObjectName(QStringLiteral("acknowledgementsAction"));
    uninstallAction = infoMenu->addAction(QString());
    uninstallAction->setObjectName(QStringLiteral("uninstallAction"));
    licenseAction = infoMenu->addAction(QString());
    licenseAction->setObjectName(QStringLiteral("licenseAction"));
    // Queued, so that a command runs after the menu has closed and its
    // closing time is noted, not inside the menu's loop.
    connect(acknowledgementsAction, &QAction::triggered, this, guarded([this] { openAcknowledgements(); }),
        Qt::QueuedConnection);
    connect(uninstallAction, &QAction::triggered, this, guarded([this] { openUninstallPage(); }), Qt::QueuedConnection);
    connect(licenseAction, &QAction::triggered, this, guarded([this] { showLicense(); }), Qt::QueuedConnection);
}

void AboutWindow::setTexts()
{
    setWindowTitle(fillTemplate(translateText(QStringLiteral("About %s")), appIdentity().productName));
    versionLabel->setText(appIdentity().productName + QLatin1Char(' ') + appIdentity().version);
    okButton->setText(translateText(QStringLiteral("OK")));
    infoButton->setText(translateText(QStringLiteral("Info")));
    acknowledgementsAction->setText(translateText(QStringLiteral("Acknowledgements...")));
    uninstallAction->setText(translateText(QStringLiteral("How to uninstall...")));
    licenseAction->setText(translateText(QStringLiteral("License...")));
    homeLink->setText(QString::fromUtf8(BuildConfig::WebHost));
    homeLink->setToolTip(QString::fromUtf8(BuildConfig::HomeUrl));
}

void AboutWindow::renderIcon()
{
    iconLabel->setPixmap(applicationIcon().pixmap(QSize(IconSize, IconSize), devicePixelRatioF()));
}

void AboutWindow::renderLogo()
{
    const qreal ratio = devicePixelRatioF();
    logoLabel->clear();
    // Always from the large source, so the logo is sharp at any density.
    const QImage source(QStringLiteral(":/about/logo.png"));
    if (source.isNull())
        return;
    QPixmap logo = QPixmap::fromImage(
        source.scaled((QSizeF(LogoSize) * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    logo.setDevicePixelRatio(ratio);
    logoLabel->setPixmap(logo);
    m_renderedRatio = ratio;
}

void AboutWindow::followDensity()
{
    renderLogo();
    renderIcon();
    // The rain's surface follows the new density; like a resize, this
    // starts the rain over.
    resetRain();
}

void AboutWindow::startRain()
{
    m_rain = CharacterRain {};
    m_rain.alphabet = QStringLiteral("tbx");
    // The grid is fixed now; resizes later clear and reseed it but keep its size.
    m_rainArea = frameGeometry().size();
    resetRain();
    rainTimer->start();
}

void AboutWindow::resetRain()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_rainSurface.size() != pixels || m_rainSurface.devicePixelRatio() != ratio) {
        m_rainSurface = QImage(pixels, QImage::Format_RGB32);
        m_rainSurface.setDevicePixelRatio(ratio);
    }
    m_rainSurface.fill(Qt::black);
    m_rainFont = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_rainFont.setStyleHint(QFont::Monospace);
    m_rainFont.setPixelSize(RainFontPixels);
    m_rainAscent = QFontMetrics(m_rainFont).ascent();
    m_cellPictures.clear();
    seedDrops(m_rain, rainGridFor(m_rainArea));
    update();
}

void AboutWindow::stepRain()
{
    if (m_rainSurface.isNull())
        return;
    QPainter painter(&m_rainSurface);
    ::stepRain(m_rain, [&](const RainDrop &drop, QChar character) { drawDrop(painter, drop, character); });
    painter.end();
    // Showing the margins whole is a plain copy, cheaper than working out
    // which cells changed; the panel hides the rest and need not repaint.
    update(QRegion(rect()) - contentPanel->geometry());
}

void AboutWindow::drawDrop(QPainter &painter, const RainDrop &drop, QChar character)
{
    const DropCells cells = dropCells(drop, m_rain.grid);
    // Each write is opaque: the whole cell, black behind the character,
    // replaces what the cell held.
    painter.fillRect(cells.tail, Qt::black);
    if (cells.hasTrail)
        painter.drawImage(cells.trail.topLeft(), cellPicture(character, cells.trailColour));
    painter.drawImage(cells.head.topLeft(), cellPicture(character, cells.headColour));
}

const QImage &AboutWindow::cellPicture(QChar character, const QColor &colour)
{
    // Laying out a character costs far more than copying a cell, and the
    // rain only ever writes a few hundred different ones.
    const quint64 key = (quint64(character.unicode()) << 32) | colour.rgb();
    auto found = m_cellPictures.constFind(key);
    if (found != m_cellPictures.constEnd())
        return *found;
    const qreal ratio = m_rainSurface.devicePixelRatio();
    QImage cell((QSizeF(m_rain.grid.cellWidth, m_rain.grid.cellHeight) * ratio).toSize(), QImage::Format_RGB32);
    cell.setDevicePixelRatio(ratio);
    cell.fill(Qt::black);
    QPainter painter(&cell);
    painter.setFont(m_rainFont);
    painter.setPen(colour);
    painter.drawText(QPoint(0, m_rainAscent), QString(character));
    painter.end();
    return *m_cellPictures.insert(key, cell);
}

void AboutWindow::paintEvent(QPaintEvent *event)
{
    runGuarded([&] { paintRain(event->region()); });
}

void AboutWindow::paintRain(const QRegion &region)
{
    QPainter painter(this);
    const qreal ratio = m_rainSurface.devicePixelRatio();
    const QRect surfaceRect(QPoint(), (QSizeF(m_rainSurface.size()) / ratio).toSize());
    for (const QRect &r : region) {
        const QRect shown = r & surfaceRect;
        if (shown != r)
            painter.fillRect(r, Qt::black);
        if (!shown.isEmpty())
            painter.drawImage(
                QRectF(shown), m_rainSurface, QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
    }
    // A density change that came without a screen change still gets its
    // sharp pictures, once painting is over.
    if (m_renderedRatio != 0 && m_renderedRatio != devicePixelRatioF()) {
        m_renderedRatio = devicePixelRatioF();
        QMetaObject::invokeMethod(this, guarded([this] { followDensity(); }), Qt::QueuedConnection);
    }
}

void AboutWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    runGuarded([this] { resetRain(); });
}

bool AboutWindow::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::ScreenChangeInternal && m_renderedRatio != devicePixelRatioF())
        runGuarded([this] { followDensity(); });
    return handled;
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape on either button closes the window, as it does anywhere else in it.
    if (event->type() == QEvent::KeyPress && (watched == okButton || watched == infoButton)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        runGuarded([this] { close(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutWindow::showInfoMenu()
{
    // The press that closed the menu by landing on its button comes here too,
    // just after the closing: it only closes the menu, and the next click
    // opens it again.
    if (m_infoMenuClosedAt && popupClosedJustNow(*std::exchange(m_infoMenuClosedAt, std::nullopt), m_ticks()))
        return;
    QPointer<AboutWindow> alive(this);
    // Under the button, from the edge the window reads from.
    const int left = isRightToLeft() ? infoButton->width() - infoMenu->sizeHint().width() : 0;
    infoMenu->exec(infoButton->mapToGlobal(QPoint(left, infoButton->height())));
    if (alive)
        m_infoMenuClosedAt = m_ticks();
}

void AboutWindow::openHomePage()
{
    openAddress(QUrl(QString::fromUtf8(BuildConfig::HomeUrl)), this);
}

void AboutWindow::openAcknowledgements()
{
    openAddress(QUrl(QString::fromUtf8(BuildConfig::ThanksUrl)), this);
}

void AboutWindow::openUninstallPage()
{
    openAddress(QUrl(QString::fromUtf8(BuildConfig::UninstallUrl)), this);
}

QString AboutWindow::licensePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
}

void AboutWindow::showLicense()
{
    const QString path = licensePath();
    if (QFileInfo(path).isFile()) {
        // The desktop's own viewer for the file (no command line is built
        // from the path); without one, the game's own reading window.
        openOrShowTextFile(path, translateText(QStringLiteral("License")), this);
        return;
    }
    QMessageBox::critical(
        this, translateText(QStringLiteral("License")), translateText(QStringLiteral("File not found!")));
}
