// Drawing the board, finding what a click reaches, and the keyboard's way
// over the cells.
#include "board/boardview.h"

#include "board/boardaccessible.h"
#include "board/boardtexts.h"
#include "board/fastscale.h"
#include "board/keptpicture.h"
#include "board/tilenumbers.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// The pick's mark, in board units: edges around a red band.
constexpr qreal PickMarkEdgeWidth = 1;
constexpr qreal PickMarkBandWidth = 3;
// The focus mark: a band this many pixels wide, this far inside the tile.
constexpr int FocusMarkInset = 2;
constexpr int FocusMarkWidth = 3;
constexpr qreal FocusMarkDash = 2; // length of the dashes and of the gaps, in band widths
// The hint's outline: a dark band outside a light one, so that one of the
// two stands out on any picture, thicker than the focus mark.
constexpr int HintMarkDarkWidth = 2;
constexpr int HintMarkLightWidth = 3;
constexpr QRgb HintMarkLight = qRgb(0xff, 0xe0, 0x3c);
constexpr qreal HintFontScale = 1.5;
constexpr int HintMargin = 24;
constexpr QRgb HintColour = qRgb(0x55, 0x57, 0x53);
constexpr QRgb CoverColour = qRgb(0x1c, 0x2a, 0x4a);
// Fills `units` (board units) on whole device pixels, at least one each way,
// so that a line of the board never vanishes on a small board, and lands on
// the same pixels whatever part of the board is being repainted.
void fillOnDevicePixels(QPainter &painter, const QRect &units, const QColor &colour)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRectF mapped = (painter.worldTransform() * QTransform::fromScale(ratio, ratio)).mapRect(QRectF(units));
    const int left = qRound(mapped.left());
    const int top = qRound(mapped.top());
    const QRect pixels(
        left, top, std::max(1, qRound(mapped.right()) - left), std::max(1, qRound(mapped.bottom()) - top));
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.fillRect(pixels, colour);
    painter.restore();
}

// The outline of `rect`, one board unit wide, inside it.
void fillOutline(QPainter &painter, const QRect &rect, const QColor &colour)
{
    fillOnDevicePixels(painter, QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    fillOnDevicePixels(painter, QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    fillOnDevicePixels(painter, QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    fillOnDevicePixels(painter, QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

// The mark of a first pick, within `frame` (board units): a red band
// between a black edge outside and a white one inside. On any picture one
// of the edges stands out (black on light parts, white on dark ones), and
// the band is as wide as the board is large.
void paintPickMark(QPainter &painter, const QRect &frame)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRectF mapped = (painter.worldTransform() * QTransform::fromScale(ratio, ratio)).mapRect(QRectF(frame));
    const QRect outer = mapped.toRect();
    const qreal devicePixelsPerUnit = mapped.width() / frame.width();
    const int edge = std::max(1, qRound(PickMarkEdgeWidth * devicePixelsPerUnit));
    const int band = std::max(2, qRound(PickMarkBandWidth * devicePixelsPerUnit));
    int inset = 0;
    for (const auto &[width, colour] :
        {std::pair {edge, QColor(Qt::black)}, std::pair {band, QColor(Qt::red)}, std::pair {edge, QColor(Qt::white)}}) {
        const QRect from = outer.adjusted(inset, inset, -inset, -inset);
        inset += width;
        const QRect to = outer.adjusted(inset, inset, -inset, -inset);
        painter.save();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.setClipRegion(QRegion(from) - QRegion(to), Qt::IntersectClip);
        painter.fillRect(from, colour);
        painter.restore();
    }
}
} // namespace

BoardView::BoardView(QWidget *parent)
    : QWidget(parent)
{
    // The board grows with the window, and stays square within the view.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(MinimumBoardSide, MinimumBoardSide);
    resize(BoardSide, BoardSide);
    // Every pixel is painted: the board and the spare area beside it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab and a click both bring the keyboard here.
    setFocusPolicy(Qt::StrongFocus);
    m_hintMarkTimer = new QTimer(this);
    m_hintMarkTimer->setObjectName(QStringLiteral("hintMarkTimer"));
    m_hintMarkTimer->setSingleShot(true);
    m_hintMarkTimer->setInterval(HintMarkMs);
    connect(m_hintMarkTimer, &QTimer::timeout, this, [this] { hideHintMark(); });
    m_picture = new KeptPicture(this);
    connect(m_picture, &KeptPicture::shownReady, this, [this](const QImage &shown) { takeShownPicture(shown); });
    m_settleTimer = new QTimer(this);
    m_settleTimer->setObjectName(QStringLiteral("pictureSettleTimer"));
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(SettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, [this] { settlePicture(); });
    installBoardAccessibleFactory();
    setAccessibleName(translateText(QStringLiteral("Board")));
    setAccessibleDescription(translateText(QStringLiteral(
        "Arrow keys move between cells, Space picks a tile, Escape drops the pick; hold P to see the whole picture")));
    prepareShownPicture();
}

void BoardView::setPicture(const QImage &picture)
{
    m_picture->set(picture, int(std::lround(shownBoardRect().width() * devicePixelRatioF())));
    m_shownRatio = 0; // made again for the new picture
    prepareShownPicture();
    update();
}

const QImage &BoardView::picture() const
{
    return m_picture->decoded();
}

HeldPicture BoardView::heldPicture() const
{
    return m_picture->held();
}

bool BoardView::hasPicture() const
{
    return !m_picture->isNull();
}

const QImage &BoardView::shownPicture() const
{
    prepareShownPicture();
    return m_shown;
}

bool BoardView::isShownPictureCurrent() const
{
    return qFuzzyCompare(devicePixelRatioF(), m_shownRatio) && shownBoardRect().width() == m_shownSide;
}

void BoardView::settlePicture()
{
    m_settleTimer->stop();
    if (!m_scaledOnScreen && isShownPictureCurrent())
        return;
    prepareShownPicture();
    m_scaledOnScreen = false;
    update(shownBoardRect());
}

void BoardView::prepareShownPicture() const
{
    if (isShownPictureCurrent())
        return;
    const qreal ratio = devicePixelRatioF();
    const int boardSide = shownBoardRect().width();
    m_shownRatio = ratio;
    m_shownSide = boardSide;
    // Without a picture the board is plain white, painted as such rather
    // than kept as a white picture of 1.4 MB.
    const QImage before = std::exchange(m_shown, QImage());
    if (m_picture->isNull())
        return;
    const int side = int(std::lround(boardSide * ratio));
    if (side <= 0)
        return;
    m_shown = m_picture->shownAt(side, before);
    m_shown.setDevicePixelRatio(ratio);
}

void BoardView::takeShownPicture(const QImage &shown)
{
    if (shown.width() != int(std::lround(m_shownSide * m_shownRatio)))
        return;
    m_shown = shown;
    m_shown.setDevicePixelRatio(m_shownRatio);
    update();
}

QSize BoardView::largestPictureSize() const
{
    const qreal ratio = devicePixelRatioF();
    int side = BoardSide;
    if (const QScreen *shownOn = screen()) {
        const QSize available = shownOn->availableSize();
        side = std::min(available.width(), available.height());
    }
    side = std::min(int(std::lround(side * ratio)), MaxPictureSide);
    // Never less than the usual board, nor than the board as it is now.
    side = std::max({side, int(std::lround(BoardSide * ratio)), int(std::lround(shownBoardRect().width() * ratio))});
    return QSize(side, side);
}

QRect BoardView::shownBoardRect() const
{
    const int side = std::max(0, std::min(width(), height()));
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

QTransform BoardView::boardTransform() const
{
    const QRect board = shownBoardRect();
    const qreal scale = qreal(board.width()) / BoardSide;
    return QTransform::fromTranslate(board.x(), board.y()).scale(scale, scale);
}

QRect BoardView::shownRect(const QRect &boardRect) const
{
    return boardTransform().mapRect(QRectF(boardRect)).toAlignedRect();
}

QPointF BoardView::boardPointAt(QPointF point) const
{
    return boardTransform().inverted().map(point);
}

QPoint BoardView::boardUnitAt(QPointF point) const
{
    const QPointF at = boardPointAt(point);
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
}

void BoardView::updateBoard(const QRegion &region)
{
    // At any other scale than the usual one, a line on a rect's edge may
    // round to the pixel beside the rect: a pixel more all round.
    const int spill = boardTransform().isScaling() ? 1 : 0;
    QRegion shown;
    for (const QRect &rect : region)
        shown += shownRect(rect).adjusted(-spill, -spill, spill, spill);
    update(shown);
}

void BoardView::paintPicturePart(QPainter &painter, const QRectF &target, const QRect &part) const
{
    if (m_shown.isNull()) {
        painter.fillRect(target, Qt::white);
        return;
    }
    // The shown picture's pixels per board unit.
    const qreal scale = qreal(m_shown.width()) / BoardSide;
    drawStretched(painter, target, m_shown,
        QRectF(part.x() * scale, part.y() * scale, part.width() * scale, part.height() * scale));
}

void BoardView::paintWholePicture(QPainter &painter) const
{
    if (m_shown.isNull()) {
        painter.fillRect(QRect(0, 0, BoardSide, BoardSide), Qt::white);
        return;
    }
    // Pixel for pixel, whatever part the clip lets through: a partial
    // repaint draws exactly what a full one does. While the view's size is
    // changing, stretched over the board without smoothing.
    painter.save();
    painter.resetTransform();
    if (isShownPictureCurrent())
        painter.drawImage(shownBoardRect().topLeft(), m_shown);
    else
        drawStretched(painter, QRectF(shownBoardRect()), m_shown, QRectF(m_shown.rect()));
    painter.restore();
}

void BoardView::setGame(const Game *game, const Motion *motion)
{
    m_game = game;
    m_motion = motion;
    hideHintMark();
    m_pressed = Target();
    if (m_game && m_game->hasBoard())
        m_focusCell = clampToBoard(m_focusCell, m_game->geometry());
    update();
    // Only the mark's own state follows: the whole board is repainted.
    m_drawnMark.reset();
    refreshFocusMark();
}

BoardGeometry BoardView::geometryFor(int columns, int rows) const
{
    return BoardGeometry {QSize(BoardSide, BoardSide), columns, rows};
}

const Board &BoardView::shownBoard() const
{
    return m_motion && m_motion->glide ? m_motion->glide->before : m_game->board();
}

std::optional<Cell> BoardView::shownPick() const
{
    return m_motion && m_motion->glide ? m_motion->keptPick : m_game->firstPick();
}

bool BoardView::showsTile(Cell cell) const
{
    return m_game->showsTileOn(shownBoard(), cell);
}

QRegion BoardView::dirtyRegion(const Game &game, const Motion &motion) const
{
    QRegion region;
    if (!game.hasBoard())
        return region;
    const BoardGeometry &g = game.geometry();
    if (const auto pick = motion.glide ? motion.keptPick : game.firstPick())
        region += g.frameRect(*pick);
    if (const auto &glide = motion.glide) {
        for (std::size_t i = 0; i < glide->move.travels.size(); ++i) {
            region += g.frameRect(glide->move.travels[i].from);
            region += QRect(glide->position(i), g.tileSize());
        }
        if (const auto empty = game.emptyCellOf(glide->before))
            region += g.frameRect(*empty);
    }
    if (const auto empty = game.emptyCellOf(game.board()))
        region += g.frameRect(*empty);
    return region;
}

void BoardView::gameChanged(const Game &before, const Motion &motionBefore)
{
    if (m_game && m_game->hasBoard())
        m_focusCell = clampToBoard(m_focusCell, m_game->geometry());
    if (!m_game || before.hasBoard() != m_game->hasBoard() || before.geometry() != m_game->geometry()
        || before.board().stackingOrder() != m_game->board().stackingOrder()) {
        update();
        m_drawnMark.reset();
        // Another game: the hint was about the last one.
        m_hintMark.reset();
        m_hintMarkTimer->stop();
    } else {
        // Only cells whose part changed, and the pick and glide as they were and are.
        const Motion none;
        const Motion &motion = m_motion ? *m_motion : none;
        QRegion region = dirtyRegion(before, motionBefore) + dirtyRegion(*m_game, motion);
        const BoardGeometry &g = m_game->geometry();
        const Board &shownBefore = motionBefore.glide ? motionBefore.glide->before : before.board();
        const Board &shown = shownBoard();
        for (Cell cell : shown.stackingOrder())
            if (shownBefore.homeOf(cell) != shown.homeOf(cell))
                region += g.frameRect(cell);
        updateBoard(region);
    }
    refreshFocusMark();
    notifyAccessibleChanges(before);
}

void BoardView::showHintMark(const Hint &hint)
{
    hideHintMark();
    if (!m_game || !m_game->board().contains(hint.tile) || !m_game->board().contains(hint.home))
        return;
    m_hintMark = hint;
    updateBoard(hintMarkRect(hint.tile));
    updateBoard(hintMarkRect(hint.home));
    m_hintMarkTimer->start();
}

void BoardView::hideHintMark()
{
    m_hintMarkTimer->stop();
    if (const std::optional<Hint> shown = std::exchange(m_hintMark, std::nullopt)) {
        updateBoard(hintMarkRect(shown->tile));
        updateBoard(hintMarkRect(shown->home));
    }
}

QRect BoardView::hintMarkRect(Cell cell) const
{
    if (!m_game || !m_game->hasBoard())
        return QRect();
    return m_game->geometry().frameRect(cell) & rect();
}

void BoardView::setAwaitingPicture(bool awaiting)
{
    if (awaiting == m_awaitingPicture)
        return;
    m_awaitingPicture = awaiting;
    if (!hasPicture())
        update();
}

void BoardView::setPeeking(bool peeking)
{
    if (peeking == m_peeking)
        return;
    m_peeking = peeking;
    // A press begun before the peek must not become a pick after it.
    m_pressed = Target();
    update();
    m_drawnMark.reset();
    refreshFocusMark();
}

void BoardView::setCover(const QString &text)
{
    if (text == m_coverText)
        return;
    m_coverText = text;
    m_pressed = Target();
    update();
    m_drawnMark.reset();
    refreshFocusMark();
}

QRect BoardView::boardFocusMarkRect(Cell cell) const
{
    if (!m_game || !m_game->hasBoard())
        return QRect();
    // The last column and row reach past the board's edge: the mark goes
    // round the part that shows, or its outer side would be lost there.
    return (m_game->geometry().tileRect(cell) & QRect(0, 0, BoardSide, BoardSide))
        .adjusted(FocusMarkInset, FocusMarkInset, -FocusMarkInset, -FocusMarkInset);
}

QRect BoardView::focusMarkRect(Cell cell) const
{
    return shownRect(boardFocusMarkRect(cell));
}

void BoardView::refreshFocusMark()
{
    std::optional<Cell> wanted;
    if (hasFocus() && m_keyboardUsed && !m_peeking && !isCovered() && m_game && m_game->hasBoard() && !m_game->isWon())
        wanted = m_focusCell;
    if (wanted == m_drawnMark)
        return;
    if (m_drawnMark)
        update(focusMarkRect(*m_drawnMark));
    if (wanted)
        update(focusMarkRect(*wanted));
    m_drawnMark = wanted;
}

void BoardView::setFocusCell(Cell cell)
{
    if (cell == m_focusCell)
        return;
    m_focusCell = cell;
    notifyAccessibleFocus();
}

void BoardView::notifyAccessibleFocus()
{
    // Qt drops accessibility events while no assistive tool listens; don't
    // make their interfaces then.
    if (!QAccessible::isActive() || !hasFocus() || !m_game || !m_game->hasBoard())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(accessibleIndexOf(m_focusCell, m_game->geometry()));
    QAccessible::updateAccessibility(&event);
}

void BoardView::notifyAccessibleChanges(const Game &before)
{
    // Nobody listens: don't even compare the boards.
    if (!QAccessible::isActive())
        return;
    if (!m_game || before.hasBoard() != m_game->hasBoard() || before.geometry() != m_game->geometry()) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        notifyAccessibleFocus();
        return;
    }
    const Game &game = *m_game;
    const BoardGeometry &g = game.geometry();
    for (Cell cell : game.board().stackingOrder()) {
        // A pick, a part arriving home, a tile landing (its number) and the
        // gap moving all change the name.
        if (cellAccessibleName(before, cell) == cellAccessibleName(game, cell))
            continue;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(accessibleIndexOf(cell, g));
        QAccessible::updateAccessibility(&event);
    }
}

QString BoardView::emptyBoardHint()
{
    return translateText(QStringLiteral("Load, drop or paste a picture to begin."));
}

QFont BoardView::boardTextFont(const QPainter &painter) const
{
    // Larger than the window's small text: it is the only thing on the
    // board. It grows and shrinks with the board, but never shows smaller
    // than the window's text.
    QFont boardFont = font();
    const qreal scale = painter.worldTransform().m11();
    boardFont.setPointSizeF(std::max(boardFont.pointSizeF() * HintFontScale, boardFont.pointSizeF() / scale));
    return boardFont;
}

void BoardView::paintHint(QPainter &painter) const
{
    painter.setFont(boardTextFont(painter));
    painter.setPen(QColor(HintColour));
    painter.drawText(QRect(0, 0, BoardSide, BoardSide).adjusted(HintMargin, 0, -HintMargin, 0),
        Qt::AlignCenter | Qt::TextWordWrap, emptyBoardHint());
}

void BoardView::paintFrame(QPainter &painter, const QRect &frame) const
{
    // A lowered bevel: the dark line on the top-left, the light one inside
    // offset by one so that it shows on the bottom-right.
    fillOutline(painter, frame.adjusted(1, 1, 0, 0), palette().color(QPalette::Light));
    fillOutline(painter, frame.adjusted(0, 0, -1, -1), palette().color(QPalette::Dark));
}

void BoardView::paintTile(QPainter &painter, Cell home, QPoint at) const
{
    const BoardGeometry g = m_game->geometry();
    paintPicturePart(painter, QRectF(at, g.tileSize()), g.partRect(home));
    if (m_tileNumbersShown)
        paintTileNumber(painter, tileNumber(home, g), QRectF(at, g.tileSize()));
}

void BoardView::setTileNumbersShown(bool shown)
{
    if (shown == m_tileNumbersShown)
        return;
    m_tileNumbersShown = shown;
    update();
}

void BoardView::paintEvent(QPaintEvent *event)
{
    // Resized, or moved to a screen of another density: drawn from the
    // picture at hand until the size settles. A first picture at a size
    // has nothing to be drawn from.
    if (!isShownPictureCurrent()) {
        if (m_shown.isNull()) {
            prepareShownPicture();
        } else {
            // Every new size puts the settling off; a glide drawn meanwhile
            // at the same size doesn't.
            const int side = int(std::lround(shownBoardRect().width() * devicePixelRatioF()));
            if (side != m_scaledSide || !m_settleTimer->isActive())
                m_settleTimer->start();
            m_scaledSide = side;
            m_scaledOnScreen = true;
        }
    }
    QPainter painter(this);
    const QRect board = shownBoardRect();
    const QTransform toView = boardTransform();
    const QTransform toBoard = toView.inverted();
    // A glide touches a few small rects far apart; painting them one by one
    // with a plain rectangular clip costs what they cover, not what their
    // bounding box covers.
    for (const QRect &area : event->region()) {
        painter.resetTransform();
        painter.setClipRect(area);
        for (const QRect &spare : QRegion(area) - QRegion(board))
            painter.fillRect(spare, palette().color(QPalette::Window));
        // Scaled, whatever reaches into the area by a rounded pixel is
        // drawn too.
        const int spill = toView.isScaling() ? 1 : 0;
        const QRect boardArea
            = toBoard.mapRect(QRectF(area & board)).toAlignedRect().adjusted(-spill, -spill, spill, spill)
            & QRect(0, 0, BoardSide, BoardSide);
        if (boardArea.isEmpty())
            continue;
        // Everything of the board is drawn in board units, scaled to the
        // view: frames, tiles, the glide, the marks and the texts alike.
        painter.setTransform(toView);
        paintArea(painter, boardArea);
    }
}

void BoardView::paintArea(QPainter &painter, const QRect &area) const
{
    if (isCovered()) {
        // Nothing of the board shows through: a paused game gives nothing
        // away.
        painter.fillRect(area, QColor(CoverColour));
        painter.setFont(boardTextFont(painter));
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, BoardSide, BoardSide).adjusted(HintMargin, 0, -HintMargin, 0),
            Qt::AlignCenter | Qt::TextWordWrap, m_coverText);
        return;
    }
    paintWholePicture(painter);
    if (!m_game || !m_game->hasBoard()) {
        if (!hasPicture() && !m_awaitingPicture)
            paintHint(painter);
        return;
    }
    if (m_peeking)
        return;
    const Game &game = *m_game;
    const BoardGeometry &g = game.geometry();
    const Board &board = shownBoard();
    const std::optional<Glide> &glide = m_motion ? m_motion->glide : std::nullopt;
    const auto travelling = [&glide](Cell cell) {
        return glide
            && std::any_of(glide->move.travels.begin(), glide->move.travels.end(),
                [cell](const Travel &travel) { return travel.from == cell; });
    };

    if (const auto empty = game.emptyCellOf(board); empty && g.frameRect(*empty).intersects(area))
        paintEmptyCell(painter, *empty);
    // The cells the gliding tiles have left: white under every tile and frame.
    if (glide) {
        for (const Travel &travel : glide->move.travels) {
            if (g.contains(travel.from) && g.frameRect(travel.from).intersects(area)) {
                fillOnDevicePixels(painter, g.frameRect(travel.from), Qt::white);
                fillOutline(painter, g.frameRect(travel.from), Qt::black);
            }
        }
    }
    for (Cell cell : board.stackingOrder()) {
        if (!showsTile(cell))
            continue;
        const QRect frame = g.frameRect(cell);
        if (!frame.intersects(area))
            continue;
        paintFrame(painter, frame);
        if (!travelling(cell))
            paintTurnedTile(painter, board.homeOf(cell), g.tileRect(cell).topLeft(), 90.0 * board.turnOf(cell));
    }
    if (glide) {
        // A tile leaving the board at one end of a line shows only on it.
        const bool leaves = std::any_of(glide->move.travels.begin(), glide->move.travels.end(),
            [&g](const Travel &travel) { return !g.contains(travel.from) || !g.contains(travel.to); });
        painter.save();
        if (leaves)
            painter.setClipRect(QRect(0, 0, BoardSide, BoardSide), Qt::IntersectClip);
        for (std::size_t i = 0; i < glide->move.travels.size(); ++i)
            if (const QPoint at = glide->position(i); QRect(at, g.tileSize()).intersects(area))
                paintTurnedTile(painter, glide->partOf(i), at, glide->degrees(i));
        painter.restore();
    }
    if (const auto pick = shownPick(); pick && g.frameRect(*pick).intersects(area)) {
        paintPickMark(painter, g.frameRect(*pick));
    }
    if (game.turnsLines() && !game.isWon())
        paintLineArrows(painter, area);
    if (m_drawnMark && boardFocusMarkRect(*m_drawnMark).intersects(area))
        paintFocusMark(painter, *m_drawnMark);
    if (m_hintMark)
        for (Cell cell : {m_hintMark->tile, m_hintMark->home})
            if (hintMarkRect(cell).intersects(area))
                paintHintMark(painter, cell);
}

void BoardView::paintHintMark(QPainter &painter, Cell cell) const
{
    const QRect outer = hintMarkRect(cell);
    const QRect light = outer.adjusted(HintMarkDarkWidth, HintMarkDarkWidth, -HintMarkDarkWidth, -HintMarkDarkWidth);
    const int inside = HintMarkDarkWidth + HintMarkLightWidth;
    const QRect hole = outer.adjusted(inside, inside, -inside, -inside);
    painter.save();
    painter.setClipRegion(QRegion(outer) - QRegion(light), Qt::IntersectClip);
    painter.fillRect(outer, Qt::black);
    painter.restore();
    painter.save();
    painter.setClipRegion(QRegion(light) - QRegion(hole), Qt::IntersectClip);
    painter.fillRect(light, QColor(HintMarkLight));
    painter.restore();
}

void BoardView::paintFocusMark(QPainter &painter, Cell cell) const
{
    // A band of black and white dashes: one of the two stands out on any
    // picture, and neither looks like the solid red band of a pick.
    // The dashes are clipped to the band, so that a wide pen stays inside
    // the mark's rect at any device pixel ratio.
    const QRect band = boardFocusMarkRect(cell);
    const QRegion ring
        = QRegion(band) - QRegion(band.adjusted(FocusMarkWidth, FocusMarkWidth, -FocusMarkWidth, -FocusMarkWidth));
    painter.save();
    painter.setClipRegion(ring, Qt::IntersectClip);
    painter.fillRect(band, Qt::white);
    const int middle = FocusMarkWidth / 2;
    QPen dashes(Qt::black, FocusMarkWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({FocusMarkDash, FocusMarkDash});
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band.adjusted(middle, middle, -middle - 1, -middle - 1));
    painter.restore();
}

BoardView::Target BoardView::targetAt(QPoint point) const
{
    if (!QRect(0, 0, BoardSide, BoardSide).contains(point))
        return Target();
    if (!m_game || !m_game->hasBoard())
        return Target {Target::Picture, Cell()};
    const Game &game = *m_game;
    const BoardGeometry &g = game.geometry();
    // The red frame of a first pick lies over everything and takes the
    // clicks on its area, tile and lines: a click there lets the pick go.
    if (const auto pick = shownPick(); pick && g.frameRect(*pick).contains(point))
        return Target {Target::Tile, *pick};
    // A pick during a glide waits for it to land, so a click on a moving
    // tile picks the cell it is heading for; the top-most tile first.
    const std::optional<Glide> &glide = m_motion ? m_motion->glide : std::nullopt;
    if (glide) {
        for (std::size_t i = glide->move.travels.size(); i-- > 0;)
            if (QRect(glide->position(i), g.tileSize()).contains(point))
                return Target {Target::Tile, glide->move.travels[i].to};
    }
    for (Cell cell : shownBoard().stackingOrder()) {
        if (!showsTile(cell))
            continue;
        const bool gliding = glide
            && std::any_of(glide->move.travels.begin(), glide->move.travels.end(),
                [cell](const Travel &travel) { return travel.from == cell; });
        if (!gliding && g.tileRect(cell).contains(point))
            return Target {Target::Tile, cell};
        // Frame lines, and the covers of cells left by a glide, take clicks
        // and do nothing with them.
        if (g.frameRect(cell).contains(point))
            return Target();
    }
    return Target {Target::Picture, Cell()};
}

std::optional<Cell> BoardView::cellAt(QPoint point) const
{
    if (!m_game || !m_game->hasBoard())
        return std::nullopt;
    const BoardGeometry &g = m_game->geometry();
    for (int row = 0; row < g.rows; ++row)
        for (int column = 0; column < g.columns; ++column)
            if (g.frameRect(Cell {column, row}).contains(point))
                return Cell {column, row};
    return std::nullopt;
}

void BoardView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    runGuarded([&] {
        m_pressed = Target();
        if (isCovered()) {
            if (event->button() == Qt::LeftButton)
                emit resumeRequested();
            return;
        }
        if (m_peeking)
            return;
        if (event->button() == Qt::LeftButton)
            m_pressed = targetAt(boardUnitAt(event->position()));
        if (event->button() == Qt::RightButton && m_game && m_game->turnsTiles()) {
            if (const Target target = targetAt(boardUnitAt(event->position())); target.kind == Target::Tile)
                emit tileTurned(target.cell);
        }
        m_pressedCell.reset();
        if (event->button() == Qt::LeftButton && m_game && m_game->turnsLines())
            m_pressedCell = cellAt(boardUnitAt(event->position()));
        // The mouse has taken over: the mark hides, and the keyboard goes on
        // from the cell clicked.
        m_keyboardUsed = false;
        if (const auto cell = cellAt(boardUnitAt(event->position())))
            setFocusCell(*cell);
        refreshFocusMark();
    });
}

void BoardView::mouseReleaseEvent(QMouseEvent *event)
{
    const Target pressed = m_pressed;
    m_pressed = Target();
    const std::optional<Cell> pressedCell = std::exchange(m_pressedCell, std::nullopt);
    event->accept();
    if (event->button() == Qt::LeftButton && pressedCell && !m_peeking && !isCovered() && m_game
        && m_game->turnsLines()) {
        // Lines turn by a drag along them, or by a click on an arrow at an end.
        const QPoint at = boardUnitAt(event->position());
        const std::optional<Cell> released = cellAt(at);
        if (released && *released != *pressedCell) {
            emit tileDragged(*pressedCell, *released);
            return;
        }
        if (const auto arrow = lineArrowAt(at); arrow && arrow->first == *pressedCell) {
            emit tilePushed(arrow->first, arrow->second.x(), arrow->second.y());
            return;
        }
    }
    if (event->button() != Qt::LeftButton || pressed.kind == Target::None || m_peeking)
        return;
    if (targetAt(boardUnitAt(event->position())) != pressed)
        return;
    if (pressed.kind == Target::Tile)
        emit tileClicked(pressed.cell);
    else
        emit pictureClicked();
}

void BoardView::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    runGuarded([&] { handled = handleKey(*event); });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool BoardView::handleKey(const QKeyEvent &event)
{
    if (!m_game || !m_game->hasBoard())
        return false;
    if (isCovered()) {
        // Any key goes on, but Tab still leaves the board, and a modifier
        // alone is no key yet.
        switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta: return false;
        default: emit resumeRequested(); return true;
        }
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    std::optional<FocusStep> step;
    switch (event.key()) {
    case Qt::Key_Left: step = FocusStep::Left; break;
    case Qt::Key_Right: step = FocusStep::Right; break;
    case Qt::Key_Up: step = FocusStep::Up; break;
    case Qt::Key_Down: step = FocusStep::Down; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        if (!m_peeking) {
            // A pick lands only where the player can see the mark: the key
            // that brings the mark back shows it first.
            if (m_drawnMark)
                pickAtFocus();
            m_keyboardUsed = true;
            refreshFocusMark();
        }
        return true;
    case Qt::Key_R:
        if (modifiers != Qt::NoModifier || !m_game->turnsTiles())
            return false;
        if (!m_peeking) {
            m_keyboardUsed = true;
            emit tileTurned(shownPick().value_or(m_focusCell));
            refreshFocusMark();
        }
        return true;
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier || !shownPick())
            return false;
        if (!m_peeking)
            emit dropPickRequested();
        return true;
    default: return false;
    }
    const QPoint push = *step == FocusStep::Left ? QPoint(-1, 0)
        : *step == FocusStep::Right              ? QPoint(1, 0)
        : *step == FocusStep::Up                 ? QPoint(0, -1)
                                                 : QPoint(0, 1);
    if (handlePushKey(event, push))
        return true;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return false;
    if (!m_peeking) {
        m_keyboardUsed = true;
        // Where the plain arrows push tiles, Ctrl with one moves the mark.
        const bool jumps = modifiers == Qt::ControlModifier && !m_game->arrowKeysPush();
        setFocusCell(
            jumps ? jumpFocus(m_focusCell, *step, *m_game) : moveFocus(m_focusCell, *step, m_game->geometry()));
        refreshFocusMark();
    }
    return true;
}

void BoardView::pickAtFocus()
{
    // As a click would: the picked tile again lets it go, and a cell whose
    // part is home shows the picture.
    if (showsTile(m_focusCell))
        emit tileClicked(m_focusCell);
    else
        emit pictureClicked();
}

void BoardView::focusInEvent(QFocusEvent *event)
{
    // No call to QWidget's handler: it repaints the whole board, and only
    // the mark changes.
    runGuarded([&] {
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            m_keyboardUsed = true;
        else if (event->reason() == Qt::MouseFocusReason)
            m_keyboardUsed = false;
        refreshFocusMark();
        notifyAccessibleFocus();
    });
}

void BoardView::focusOutEvent(QFocusEvent *)
{
    runGuarded([&] { refreshFocusMark(); });
}

void BoardView::paintEmptyCell(QPainter &painter, Cell cell) const
{
    // As a cell a tile has just left: white, in a thin black frame.
    const QRect frame = m_game->geometry().frameRect(cell);
    fillOnDevicePixels(painter, frame, Qt::white);
    fillOutline(painter, frame, Qt::black);
}

QRect BoardView::lineArrowRect(Cell cell, QPoint push) const
{
    const QRect tile = m_game->geometry().tileRect(cell);
    const int band = std::max(6, std::min(tile.width(), tile.height()) / 4);
    const int across = std::min(band, std::min(tile.width(), tile.height()) - 4);
    const QPoint centre = tile.center();
    if (push.x() > 0)
        return QRect(tile.left() + 2, centre.y() - across / 2, band - 4, across);
    if (push.x() < 0)
        return QRect(tile.right() - band + 3, centre.y() - across / 2, band - 4, across);
    if (push.y() > 0)
        return QRect(centre.x() - across / 2, tile.top() + 2, across, band - 4);
    return QRect(centre.x() - across / 2, tile.bottom() - band + 3, across, band - 4);
}

std::optional<std::pair<Cell, QPoint>> BoardView::lineArrowAt(QPoint point) const
{
    if (!m_game || !m_game->hasBoard() || !m_game->turnsLines() || m_game->isWon())
        return std::nullopt;
    const std::optional<Cell> cell = cellAt(point);
    if (!cell)
        return std::nullopt;
    const BoardGeometry &g = m_game->geometry();
    const QRect tile = g.tileRect(*cell);
    const int band = std::max(6, std::min(tile.width(), tile.height()) / 4);
    // The nearest end of the lines through the cell, within the band.
    std::optional<std::pair<Cell, QPoint>> found;
    int nearest = band;
    const auto consider = [&](bool atEnd, int distance, QPoint push) {
        if (atEnd && distance < nearest) {
            nearest = distance;
            found = std::pair(*cell, push);
        }
    };
    consider(cell->column == 0, point.x() - tile.left(), QPoint(1, 0));
    consider(cell->column == g.columns - 1, tile.right() - point.x(), QPoint(-1, 0));
    consider(cell->row == 0, point.y() - tile.top(), QPoint(0, 1));
    consider(cell->row == g.rows - 1, tile.bottom() - point.y(), QPoint(0, -1));
    return found;
}

void BoardView::paintLineArrows(QPainter &painter, const QRect &area) const
{
    // A small light arrow with a dark edge at both ends of every row and
    // column, pointing the way a click there turns the line.
    const BoardGeometry &g = m_game->geometry();
    std::vector<std::pair<Cell, QPoint>> arrows;
    for (int row = 0; row < g.rows; ++row) {
        arrows.emplace_back(Cell {0, row}, QPoint(1, 0));
        arrows.emplace_back(Cell {g.columns - 1, row}, QPoint(-1, 0));
    }
    for (int column = 0; column < g.columns; ++column) {
        arrows.emplace_back(Cell {column, 0}, QPoint(0, 1));
        arrows.emplace_back(Cell {column, g.rows - 1}, QPoint(0, -1));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    painter.setBrush(QColor(255, 255, 255, 210));
    for (const auto &[cell, push] : arrows) {
        const QRectF box = lineArrowRect(cell, push);
        if (!box.toAlignedRect().intersects(area))
            continue;
        QPolygonF triangle;
        if (push.x() > 0)
            triangle << box.topLeft() << QPointF(box.right(), box.center().y()) << box.bottomLeft();
        else if (push.x() < 0)
            triangle << box.topRight() << QPointF(box.left(), box.center().y()) << box.bottomRight();
        else if (push.y() > 0)
            triangle << box.topLeft() << QPointF(box.center().x(), box.bottom()) << box.topRight();
        else
            triangle << box.bottomLeft() << QPointF(box.center().x(), box.top()) << box.bottomRight();
        painter.drawPolygon(triangle);
    }
    painter.restore();
}

bool BoardView::handlePushKey(const QKeyEvent &event, QPoint push)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Slide: the arrows push the tile beside the gap (Ctrl with an arrow
    // moves the mark). Shift: Shift with an arrow turns the mark's line.
    const bool pushes = (m_game->arrowKeysPush() && modifiers == Qt::NoModifier)
        || (m_game->turnsLines() && modifiers == Qt::ShiftModifier);
    if (!pushes)
        return false;
    if (!m_peeking) {
        m_keyboardUsed = true;
        emit tilePushed(m_focusCell, push.x(), push.y());
        refreshFocusMark();
    }
    return true;
}

void BoardView::paintTurnedTile(QPainter &painter, Cell home, QPoint at, double degrees) const
{
    if (degrees == 0) {
        paintTile(painter, home, at);
        return;
    }
    // Turned about the tile's middle; a quarter turn of a tile that is not
    // square is stretched back to the tile's shape.
    const BoardGeometry g = m_game->geometry();
    const QSizeF size = g.tileSize();
    const bool across = std::lround(degrees / 90.0) % 2 != 0;
    const QSizeF drawn = across ? size.transposed() : size;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(QRectF(at, size), Qt::IntersectClip);
    painter.translate(QPointF(at) + QPointF(size.width() / 2, size.height() / 2));
    painter.rotate(degrees);
    paintPicturePart(painter, QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), g.partRect(home));
    painter.restore();
    // The number stays upright, so that it tells which tile this is however
    // the tile lies.
    if (m_tileNumbersShown)
        paintTileNumber(painter, tileNumber(home, g), QRectF(at, size));
}
