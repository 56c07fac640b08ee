// A push button's label laid out from the right: its icon at the right and
// its text beside it, inside the button's padding. Fusion (Qt 6.4) aligns
// the text of a right-to-left button with an icon to the right, which a
// right-to-left layout turns into the left: the label then starts at the
// button's left edge, its first letters on the frame. That is how the Yes,
// No and OK buttons of the message boxes look in Arabic wherever the desktop
// gives them icons.
#pragma once

#include <QProxyStyle>

class ButtonLabelStyle : public QProxyStyle {
public:
    // Takes ownership of `base`.
    explicit ButtonLabelStyle(QStyle *base);

    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
};
