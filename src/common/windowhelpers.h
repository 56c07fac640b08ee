// Pieces the windows share: their fonts, placing a window on the screen,
// moving a window by its background, and labels that work as links.
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// The face every window is laid out for; start-up maps it to an installed one.
inline constexpr const char *InterfaceFontFamily = "Tahoma";

enum class FontTrait : unsigned { Bold = 0x1, Underline = 0x2 };
Q_DECLARE_FLAGS(FontTraits, FontTrait)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontTraits)

// `family` at a size in pixels: the layouts are fixed in pixels, so their
// texts must be too.
QFont pixelFont(int pixels, FontTraits traits = {}, const QString &family = QString::fromLatin1(InterfaceFontFamily));

// Which part of a screen a window is centred in.
enum class ScreenArea {
    Whole, // the screen's full geometry
    Available, // without the panels and docks the desktop keeps for itself
};

// The top-left corner that centres a frame of `frameSize` in `area`.
QPoint centredTopLeft(QSize frameSize, const QRect &area);

// Moves `window` so that its frame stands in the middle of the screen its
// owner window is on (the primary screen when it has no owner).
void centreOnScreen(QWidget *window, ScreenArea area);

// Lays a window of fixed pixel positions out from the right when it reads
// right to left: every named part (its own, not a control's inner pieces,
// which the control places itself) moves to the mirror position in its
// parent, top-level windows such as menus aside. Alignments follow the
// direction on their own. Call once, after the parts have their final
// positions and sizes; a window that reads left to right is left alone.
void mirrorForRightToLeft(QWidget *window);

// Runs `action` once, right after `window` (shown, so it has its native
// window) has been exposed and painted for the first time. Work the first
// sight of the window doesn't need waits for this, so that it doesn't hold up
// the paint or compete with it for the processor and the window system.
void whenFirstPainted(QWidget *window, std::function<void()> action);

// Lets the player move `window` by dragging any of its handles with any mouse
// button but the right one. The platform's own move is asked for first (the
// only way there is on Wayland, and an X11 window manager can snap the window
// then); where the platform has none, the window follows the pointer. Mouse
// events on a handle stay with the dragger.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget *window);

    // Widgets whose presses drag the window; the window itself may be one.
    void addHandles(std::initializer_list<QWidget *> handles);

    // True between a press that moves the window by hand and its release.
    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(const QMouseEvent *event);
    void follow(const QMouseEvent *event);

    QWidget *m_window;
    bool m_dragging = false;
    QPoint m_lastPointer; // global position of the last press or move
};

// A label that works as a link: plain text, a pointing hand, and clicked()
// when the left button is pressed and released on it. It keeps every mouse
// event to itself, so pressing it never drags or clicks what lies beneath.
// Its text takes the palette's link colour until setTextColour() says else.
// Tab reaches it (a click leaves the keyboard where it was) and Enter or
// Space follows it; assistive tools see a link they can press.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    // Follows the link, as a click does.
    void activate();

    void setTextColour(const QColor &colour);
    // The colour while hovered; an invalid colour (the default) keeps the text colour.
    void setHoverColour(const QColor &colour);
    // Whoever follows the pointer says when it is over the link.
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showColour();

    QColor m_textColour;
    QColor m_hoverColour;
    bool m_hovered = false;
    bool m_pressed = false;
};
