// How large the main window opens: its usual size, or the size the player
// left it at, where that fits the screen, and smaller where it doesn't.
#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

// The client size a window opens at. `wanted` is its usual size or the size
// the player left it at; `room` is what the screen offers its client area
// (the available area less the window's frame); `fixedPart` the part of the
// client that never grows (menu, top and status bars). Where `wanted` doesn't
// fit, only the rest, the board's share, is made smaller, keeping its
// proportions, so a square board stays square. Never below `minimum`.
QSize openingClientSize(QSize wanted, QSize fixedPart, QSize minimum, QSize room);

// The frame `window` has once the window system framed it; before that (the
// window not yet shown) a usual title bar and border.
QMargins expectedFrameMargins(const QWidget *window);

// How much larger than at 96 dpi the desktop sets its text where Qt leaves
// the window's pixels unscaled (Xft.dpi with Qt's own scaling turned off):
// the layout fixed in pixels grows by as much, so the text still fits. 1
// where Qt scales the whole window itself.
qreal textScale(const QWidget *widget);
int textScaled(const QWidget *widget, int pixels);
QSize textScaled(const QWidget *widget, QSize pixels);

// Sizes `window` by openingClientSize() for the available area of its screen
// and centres its frame there.
void openFittedToScreen(QWidget *window, QSize wanted, QSize fixedPart);
