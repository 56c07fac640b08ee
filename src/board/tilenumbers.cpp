// The tile numbers' plates.
#include "board/tilenumbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {
// The digits' height as a share of the tile's shorter side, up to a height
// that reads at a glance on a large tile (in the painter's units, which are
// pixels on a board of the usual size), and the most they may take of a tile
// too small for the least legible size.
constexpr qreal DigitsShare = 0.18;
constexpr qreal LargestDigits = 22;
constexpr qreal LargestDigitsShare = 0.32;
// The smallest digits worth drawing, in pixels on screen.
constexpr qreal SmallestDigitsPixels = 8;
// The plate: its padding around the digits and its corners, in digit heights.
constexpr qreal PlatePadding = 0.25;
constexpr qreal PlateRounding = 0.3;
constexpr qreal PlateInset = 0.2; // from the tile's corner
constexpr QRgb PlateColour = qRgba(0x10, 0x14, 0x1c, 0xc8);
constexpr QRgb DigitsColour = qRgb(0xff, 0xff, 0xff);
} // namespace

void paintTileNumber(QPainter &painter, int number, const QRectF &tile)
{
    const qreal side = std::min(tile.width(), tile.height());
    if (side <= 0)
        return;
    // The painter's units per pixel on screen: the board is drawn scaled.
    const qreal scale = std::max(painter.worldTransform().m11(), 1e-6);
    const qreal digits = std::min(
        std::max(std::min(side * DigitsShare, LargestDigits), SmallestDigitsPixels / scale), side * LargestDigitsShare);

    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, qRound(digits)));
    const QString text = QString::number(number);
    const QFontMetricsF metrics(font);
    const qreal padding = digits * PlatePadding;
    const QSizeF plate(metrics.horizontalAdvance(text) + 2 * padding, metrics.height() + padding);
    const QRectF plateRect(tile.topLeft() + QPointF(digits * PlateInset, digits * PlateInset), plate);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(PlateColour));
    painter.drawRoundedRect(plateRect, digits * PlateRounding, digits * PlateRounding);
    painter.setFont(font);
    painter.setPen(QColor(DigitsColour));
    painter.drawText(plateRect, Qt::AlignCenter, text);
    painter.restore();
}
