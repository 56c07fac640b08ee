// Right-to-left push button labels with an icon.
#include "app/buttonlabelstyle.h"

#include <QPainter>
#include <QStyleOptionButton>

// Draws the label of a right-to-left push button that has both icon and text, and hands every
// other control element to the base style. The label is measured first, then centred as one block
// with the text at the left and the icon at the right.
ButtonLabelStyle::ButtonLabelStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void ButtonLabelStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    // The null check must come before the fields are read, as the cast gives null for an option
    // that is not a button's. Buttons with a menu also stay with the base style.
    if (element != CE_PushButtonLabel || !button || button->direction != Qt::RightToLeft || button->icon.isNull()
        || button->text.isEmpty() || (button->features & QStyleOptionButton::HasMenu)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The sizes of Qt's own label: the icon, 4 pixels, the text, the whole
    // centred in the contents; only mirrored, the icon at the right.
    constexpr int IconSpacing = 4;
    const QRect area = button->rect;
    const bool enabled = button->state & State_Enabled;
    QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    if (mode == QIcon::Normal && (button->state & State_HasFocus))
        mode = QIcon::Active;
    const QIcon::State state = (button->state & State_On) ? QIcon::On : QIcon::Off;
    const QPixmap pixmap = button->icon.pixmap(button->iconSize, painter->device()->devicePixelRatio(), mode, state);
    // The pixmap is in device pixels, the layout in logical ones: 32 pixels at ratio 2 take 16.
    const QSize iconSize = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();

    int textFlags = Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget))
        textFlags |= Qt::TextHideMnemonic;
    // Long text is cut to what the icon and gap leave, never below 0.
    const int textWidth = qMin(button->fontMetrics.boundingRect(area, textFlags, button->text).width(),
        qMax(0, area.width() - iconSize.width() - IconSpacing));
    // With an area 100 wide from x 0, text 40 and icon 16, left is 20: text covers 20 to 59, the
    // icon 64 to 79, and 20 stay free on both sides.
    const int left = area.x() + (area.width() - textWidth - IconSpacing - iconSize.width()) / 2;
    const QRect textRect(left, area.y(), textWidth, area.height());
    const QRect iconRect(textRect.right() + 1 + IconSpacing, area.y() + (area.height() - iconSize.height()) / 2,
        iconSize.width(), iconSize.height());
    painter->drawPixmap(iconRect, pixmap);
    proxy()->drawItemText(painter, textRect, textFlags, button->palette, enabled, button->text, QPalette::ButtonText);
}
