// Drawing the board and finding what a click reaches.
#include "boardview.h"

#include "app/picture.h"
#include "localization/languagetexts.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal HintFontScale = 1.5;
constexpr int HintMargin = 24;
constexpr QRgb HintColour = qRgb(0x55, 0x57, 0x53);
} // namespace

BoardView::BoardView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(BoardSide, BoardSide);
    // Every pixel is painted: the picture covers the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    prepareShownPicture();
}

void BoardView::setPicture(const QImage &picture)
{
    m_picture = picture;
    prepareShownPicture();
    update();
}

void BoardView::prepareShownPicture()
{
    const qreal ratio = devicePixelRatioF();
    m_shownRatio = ratio;
    // Without a picture the board is plain white, painted as such rather
    // than kept as a white picture of 1.4 MB.
    m_shown = QImage();
    if (m_picture.isNull())
        return;
    const int side = int(std::lround(BoardSide * ratio));
    m_shown = m_picture;
    stretchBitmap(m_shown, side, side);
    m_shown.setDevicePixelRatio(ratio);
}

void BoardView::paintPicturePart(QPainter &painter, const QRectF &target, const QRect &part) const
{
    if (m_shown.isNull()) {
        painter.fillRect(target, Qt::white);
        return;
    }
    const qreal ratio = m_shownRatio;
    painter.drawImage(
        target, m_shown, QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio));
}

void BoardView::setGame(const Game *game)
{
    m_game = game;
    m_pressed = Target();
    update();
}

BoardGeometry BoardView::geometryFor(int columns, int rows) const
{
    return BoardGeometry {QSize(BoardSide, BoardSide), columns, rows};
}

QRegion BoardView::dirtyRegion(const Game &game) const
{
    QRegion region;
    if (!game.hasBoard())
        return region;
    const BoardGeometry &g = game.geometry();
    if (const auto pick = game.firstPick())
        region += g.frameRect(*pick);
    if (const auto &glide = game.glide()) {
        region += g.frameRect(glide->a);
        region += g.frameRect(glide->b);
        region += QRect(glide->positionA(), g.tileSize());
        region += QRect(glide->positionB(), g.tileSize());
    }
    return region;
}

void BoardView::gameChanged(const Game &before)
{
    if (!m_game || before.hasBoard() != m_game->hasBoard() || before.geometry() != m_game->geometry()
        || before.board().stackingOrder() != m_game->board().stackingOrder()) {
        update();
        return;
    }
    // Only cells whose part changed, and the pick and glide as they were and are.
    QRegion region = dirtyRegion(before) + dirtyRegion(*m_game);
    const BoardGeometry &g = m_game->geometry();
    for (Cell cell : m_game->board().stackingOrder())
        if (before.board().homeOf(cell) != m_game->board().homeOf(cell))
            region += g.frameRect(cell);
    update(region);
}

QString BoardView::emptyBoardHint()
{
    return translateText(QStringLiteral("Load, drop or paste a picture to begin."));
}

void BoardView::paintHint(QPainter &painter) const
{
    // Larger than the window's small text: it is the only thing on the board.
    QFont hintFont = font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * HintFontScale);
    painter.setFont(hintFont);
    painter.setPen(QColor(HintColour));
    painter.drawText(
        rect().adjusted(HintMargin, 0, -HintMargin, 0), Qt::AlignCenter | Qt::TextWordWrap, emptyBoardHint());
}

void BoardView::paintFrame(QPainter &painter, const QRect &frame) const
{
    // A lowered bevel: the dark line on the top-left, the light one inside
    // offset by one so that it shows on the bottom-right.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
}

void BoardView::paintTile(QPainter &painter, Cell home, QPoint at) const
{
    const BoardGeometry g = m_game->geometry();
    paintPicturePart(painter, QRectF(at, g.tileSize()), g.partRect(home));
}

void BoardView::paintEvent(QPaintEvent *event)
{
    if (!qFuzzyCompare(m_shownRatio, devicePixelRatioF()))
        prepareShownPicture(); // moved to a screen of another density
    QPainter painter(this);
    // A glide touches a few small rects far apart; painting them one by one
    // with a plain rectangular clip costs what they cover, not what their
    // bounding box covers.
    for (const QRect &area : event->region()) {
        painter.setClipRect(area);
        paintArea(painter, area);
    }
}

void BoardView::paintArea(QPainter &painter, const QRect &area) const
{
    paintPicturePart(painter, QRectF(area), area);
    if (!m_game || !m_game->hasBoard()) {
        if (m_picture.isNull())
            paintHint(painter);
        return;
    }
    const Game &game = *m_game;
    const BoardGeometry &g = game.geometry();
    const auto &glide = game.glide();

    // The cells the gliding tiles have left: white under every tile and frame.
    if (glide) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        for (Cell left : {glide->a, glide->b})
            if (g.frameRect(left).intersects(area))
                painter.drawRect(g.frameRect(left).adjusted(0, 0, -1, -1));
    }
    for (Cell cell : game.board().stackingOrder()) {
        if (!game.showsTile(cell))
            continue;
        const QRect frame = g.frameRect(cell);
        if (!frame.intersects(area))
            continue;
        paintFrame(painter, frame);
        if (!glide || (cell != glide->a && cell != glide->b))
            paintTile(painter, game.board().homeOf(cell), g.tileRect(cell).topLeft());
    }
    if (glide) {
        for (const auto &[cell, at] :
            {std::pair {glide->a, glide->positionA()}, std::pair {glide->b, glide->positionB()}})
            if (QRect(at, g.tileSize()).intersects(area))
                paintTile(painter, game.board().homeOf(cell), at);
    }
    if (const auto pick = game.firstPick(); pick && g.frameRect(*pick).intersects(area)) {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(g.frameRect(*pick).adjusted(0, 0, -1, -1));
    }
}

BoardView::Target BoardView::targetAt(QPoint point) const
{
    if (!rect().contains(point))
        return Target();
    if (!m_game || !m_game->hasBoard())
        return Target {Target::Picture, Cell()};
    const Game &game = *m_game;
    const BoardGeometry &g = game.geometry();
    // The red frame of a first pick lies over everything and swallows the
    // clicks on its area, so the picked tile can't be picked again.
    if (const auto pick = game.firstPick(); pick && g.frameRect(*pick).contains(point))
        return Target();
    const auto &glide = game.glide();
    if (glide) {
        if (QRect(glide->positionB(), g.tileSize()).contains(point))
            return Target {Target::Tile, glide->b};
        if (QRect(glide->positionA(), g.tileSize()).contains(point))
            return Target {Target::Tile, glide->a};
    }
    for (Cell cell : game.board().stackingOrder()) {
        if (!game.showsTile(cell))
            continue;
        const bool gliding = glide && (cell == glide->a || cell == glide->b);
        if (!gliding && g.tileRect(cell).contains(point))
            return Target {Target::Tile, cell};
        // Frame lines, and the covers of cells left by a glide, take clicks
        // and do nothing with them.
        if (g.frameRect(cell).contains(point))
            return Target();
    }
    return Target {Target::Picture, Cell()};
}

void BoardView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? targetAt(event->position().toPoint()) : Target();
    event->accept();
}

void BoardView::mouseReleaseEvent(QMouseEvent *event)
{
    const Target pressed = m_pressed;
    m_pressed = Target();
    event->accept();
    if (event->button() != Qt::LeftButton || pressed.kind == Target::None)
        return;
    if (targetAt(event->position().toPoint()) != pressed)
        return;
    if (pressed.kind == Target::Tile)
        emit tileClicked(pressed.cell);
    else
        emit pictureClicked();
}
