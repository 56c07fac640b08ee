// Fonts, placing, dragging and link labels of the windows.
#include "common/windowhelpers.h"

#include "common/guarded.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Builds fonts, centres and mirrors windows laid out in fixed pixels, delays work until a window
// has painted, drags windows by their handles and turns labels into links. The dragger and the
// first-paint watch are event filters parented to their window, so they go when it does. A link's
// mouse, keyboard and assistive-tool paths all end in activate(), which emits clicked() inside
// runGuarded(). Its colour setters and hover changes all meet in showColour(), which works the
// palette out afresh from the stored state.
QFont pixelFont(int pixels, FontTraits traits, const QString &family)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(traits.testFlag(FontTrait::Bold));
    font.setUnderline(traits.testFlag(FontTrait::Underline));
    return font;
}

// QRect's centre is in whole pixels: a 200x100 frame in a 1000x600 area at (0, 0) is centred on
// (499, 299) and lands at (400, 250). A frame larger than the area gets a corner outside it, since
// nothing is clamped: 1200 wide gives x = -100.
QPoint centredTopLeft(QSize frameSize, const QRect &area)
{
    QRect frame(QPoint(0, 0), frameSize);
    frame.moveCenter(area.center());
    return frame.topLeft();
}

namespace {
// Queued from the expose that paints the window: runs after that paint, once
// the window system has it. Without the sync, the picture of the window
// would wait in the connection's output buffer until `action` is done.
void runAfterPaint(QWidget *window, std::function<void()> action)
{
    // With `window` as the timer's context, the action is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, window, [action = std::move(action)] {
        QGuiApplication::sync();
        action();
    });
}

// Watches the native window for its first expose; the widgets paint while
// that event is handled.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *window, std::function<void()> action)
        : QObject(window)
        , m_window(window)
        , m_action(std::move(action))
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An expose event also arrives when a window becomes hidden, hence the isExposed() test.
        if (event->type() == QEvent::Expose && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            // Unhooked before the action is moved out, so a second expose can't queue an empty
            // function. The object is still running its own filter here, so it may only be deleted
            // later.
            watched->removeEventFilter(this);
            runAfterPaint(m_window, std::move(m_action));
            deleteLater();
        }
        // The expose must go on to the window, or the paint being waited for would not happen.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_action;
};
} // namespace

void whenFirstPainted(QWidget *window, std::function<void()> action)
{
    window->winId(); // makes sure the native window is there to watch
    // A window already on the screen may get no further expose, so the action is queued at once.
    if (window->windowHandle()->isExposed()) {
        runAfterPaint(window, std::move(action));
        return;
    }
    new FirstPaintWatch(window, std::move(action));
}

namespace {
// Skipping a part skips its children too, so a control's inner layout stays whole.
void mirrorParts(QWidget *parent)
{
    for (QObject *child : parent->children()) {
        auto *part = qobject_cast<QWidget *>(child);
        if (!part || part->isWindow() || part->objectName().isEmpty()
            || part->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // In a parent 300 wide, a part at x = 20 and 80 wide moves to 300 - 20 - 80 = 200, leaving
        // 20 on its right. A second pass would move it back to 20.
        part->move(parent->width() - part->x() - part->width(), part->y());
        mirrorParts(part);
    }
}
} // namespace

void mirrorForRightToLeft(QWidget *window)
{
    if (window->isRightToLeft())
        mirrorParts(window);
}

void centreOnScreen(QWidget *window, ScreenArea area)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect rect = area == ScreenArea::Whole ? screen->geometry() : screen->availableGeometry();
    // move() places a window's frame, not its contents, so the frame's size is what gets centred.
    window->move(centredTopLeft(window->frameGeometry().size(), rect));
}

WindowDragger::WindowDragger(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void WindowDragger::addHandles(std::initializer_list<QWidget *> handles)
{
    for (QWidget *handle : handles)
        handle->installEventFilter(this);
}

// Handles each mouse event of a handle and returns true, so the handle itself doesn't see it.
// Other event types pass through.
bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    runGuarded([&] {
        switch (type) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so a drag may begin with it as
        // well.
        case QEvent::MouseButtonDblClick: press(mouse); break;
        case QEvent::MouseMove: follow(mouse); break;
        default: m_dragging = false; break;
        }
    });
    return true;
}

void WindowDragger::press(const QMouseEvent *event)
{
    // The right button is left for context menus.
    if (event->button() == Qt::RightButton)
        return;
    QWindow *handle = m_window->windowHandle();
    // Once the platform has taken over the move, follow() must stay idle, or both would move the
    // window.
    if (handle && handle->startSystemMove()) {
        m_dragging = false;
        return;
    }
    m_dragging = true;
    m_lastPointer = event->globalPosition().toPoint();
}

// Works in global positions, because local ones shift as the window moves. With the last pointer
// at (500, 300) and now at (510, 295), a window at (100, 100) goes to (110, 95).
void WindowDragger::follow(const QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->globalPosition().toPoint();
    m_window->move(m_window->pos() + (at - m_lastPointer));
    m_lastPointer = at;
}

namespace {
// A link for assistive tools: named by its text, with the one action of
// following it.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel *link)
        : QAccessibleWidget(link, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins over the label's text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<LinkLabel *>(widget())->activate();
    }
};

QAccessibleInterface *linkLabelAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks the installed factories about each class name in turn; null lets it go on looking.
    if (className != QLatin1String(LinkLabel::staticMetaObject.className()))
        return nullptr;
    auto *link = qobject_cast<LinkLabel *>(object);
    return link ? new LinkLabelAccessible(link) : nullptr;
}
} // namespace

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    // The static's initialiser runs once per process, so further links don't install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkLabelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Texts from outside (a server's version, a host name) never become markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    showColour();
}

void LinkLabel::activate()
{
    runGuarded([this] { emit clicked(); });
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries the keypad modifier, which is therefore masked out; with any other
    // modifier the key goes to QLabel.
    const bool follow = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
    if (!follow) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    activate();
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's focus frame round the text, as a button shows it.
    runGuarded([this] {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        option.backgroundColor = palette().color(backgroundRole());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    });
}

void LinkLabel::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    showColour();
}

void LinkLabel::setHoverColour(const QColor &colour)
{
    m_hoverColour = colour;
    showColour();
}

void LinkLabel::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    showColour();
}

// The hover colour wins while hovered, then the text colour, then the palette's link colour. Only
// WindowText is overwritten, so the Link role stays available for a later return to the default.
void LinkLabel::showColour()
{
    QPalette look = palette();
    const QColor shown = m_hovered && m_hoverColour.isValid() ? m_hoverColour : m_textColour;
    if (shown.isValid()) {
        look.setColor(QPalette::WindowText, shown);
    } else {
        // The style's link colour rather than a fixed blue, so the link stays
        // readable on a dark window.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            look.setColor(group, QPalette::WindowText, look.color(group, QPalette::Link));
    }
    setPalette(look);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Qt keeps sending mouse events to the pressed widget, so the release may lie outside it:
    // sliding off the link before letting go cancels the click.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    // Cleared before activate(), so that a handler which opens a dialog or deletes the link leaves
    // no state to settle afterwards.
    m_pressed = false;
    if (click)
        activate();
}

// A double click arrives as press, release, double click, release. The first release clears
// m_pressed and this leaves it clear, so the last release doesn't follow the link again.
void LinkLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no new click.
    event->accept();
}
