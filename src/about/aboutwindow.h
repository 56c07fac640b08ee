// The About window: the application's icon, name and version and the maker's
// logo on a black window whose margins show a rain of green characters.
#pragma once

#include "about/aboutlogic.h"
#include "about/characterrain.h"

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QImage>

#include <cstdint>
#include <optional>

class LinkLabel;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QTimer;

// Create it anew for each showing and run it with exec(); it frees itself when
// it closes, whichever way it is closed. `ticks` is the clock that tells a
// click that closed the Info menu from one that opens it again.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr, TickSource ticks = steadyTicks);

    // Handlers, public so that tests reach the same code as the events.
    // One frame of the rain: the rain timer's tick.
    void stepRain();
    // A new device pixel ratio: sharp pictures and a new rain surface, on
    // which the rain starts over.
    void followDensity();
    // The "License..." command: opens the licence file, or says it is missing.
    void showLicense();

    // The licence agreement the "License..." item opens: license.txt in the
    // executable's folder.
    static QString licensePath();

    const CharacterRain &rain() const { return m_rain; }
    // The rain's surface: the window's pixels at its device pixel ratio. The
    // rain is drawn here and painting shows it, so a repaint never loses it.
    const QImage &rainSurface() const { return m_rainSurface; }

    QFrame *contentPanel = nullptr;
    QLabel *logoLabel = nullptr;
    QFrame *iconBevel = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *infoButton = nullptr;
    LinkLabel *homeLink = nullptr;
    QTimer *rainTimer = nullptr;
    QMenu *infoMenu = nullptr;
    QAction *acknowledgementsAction = nullptr;
    QAction *uninstallAction = nullptr;
    QAction *licenseAction = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupWidgets();
    void setupMenu();
    void setTexts();
    void renderLogo();
    void renderIcon();
    void startRain();
    void resetRain();
    void drawDrop(QPainter &painter, const RainDrop &drop, QChar character);
    // One cell's picture: the character in the colour on black.
    const QImage &cellPicture(QChar character, const QColor &colour);
    void paintRain(const QRegion &region);
    void showInfoMenu();
    void openHomePage();
    void openAcknowledgements();
    void openUninstallPage();

    CharacterRain m_rain;
    QSize m_rainArea; // the grid's size in pixels, fixed when the rain starts
    QImage m_rainSurface;
    QFont m_rainFont; // any face; only its height is fixed, to fit a cell
    int m_rainAscent = 0;
    QHash<quint64, QImage> m_cellPictures;
    qreal m_renderedRatio = 0; // device pixel ratio the pictures were made for
    TickSource m_ticks;
    std::optional<std::uint32_t> m_infoMenuClosedAt; // until a click has been ignored
};
