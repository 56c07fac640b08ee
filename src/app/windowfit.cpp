// Fitting the main window to the screen it opens on.
#include "app/windowfit.h"

#include "common/windowhelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// A title bar and a thin border, as most desktops draw them; only used
// until the window system has framed the window.
constexpr QMargins UsualFrame(4, 30, 4, 4);
} // namespace

QSize openingClientSize(QSize wanted, QSize fixedPart, QSize minimum, QSize room)
{
    QSize size = wanted;
    if (size.width() > room.width() || size.height() > room.height()) {
        const QSize growing = (wanted - fixedPart).expandedTo(QSize(1, 1));
        const QSize growingRoom = (room - fixedPart).expandedTo(QSize(0, 0));
        const double scale = std::min(
            {1.0, double(growingRoom.width()) / growing.width(), double(growingRoom.height()) / growing.height()});
        // Rounded down, but not below a whole pixel that the scale only
        // missed by its last digit.
        const auto scaled = [scale](int length) { return int(std::floor(length * scale + 1e-6)); };
        size = fixedPart + QSize(scaled(growing.width()), scaled(growing.height()));
    }
    return size.expandedTo(minimum);
}

QMargins expectedFrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame == client)
        return UsualFrame;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom());
}

qreal textScale(const QWidget *widget)
{
    return std::max(1.0, widget->logicalDpiY() / 96.0);
}

int textScaled(const QWidget *widget, int pixels)
{
    return int(std::lround(pixels * textScale(widget)));
}

QSize textScaled(const QWidget *widget, QSize pixels)
{
    return QSize(textScaled(widget, pixels.width()), textScaled(widget, pixels.height()));
}

void openFittedToScreen(QWidget *window, QSize wanted, QSize fixedPart)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = expectedFrameMargins(window);
    const QSize room = available.size().shrunkBy(frame);
    const QSize client = openingClientSize(wanted, fixedPart, window->minimumSize(), room);
    window->resize(client);
    window->move(centredTopLeft(client.grownBy(frame), available));
}
