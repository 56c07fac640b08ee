// Drawing the board, finding what a click reaches, and the keyboard's way
// over the cells.
#include "board/boardview.h"

#include "board/boardaccessible.h"
#include "board/fastscale.h"
#include "board/keptpicture.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {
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

void BoardView::setGame(const Game *game)
{
    m_game = game;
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
        QRegion region = dirtyRegion(before) + dirtyRegion(*m_game);
        const BoardGeometry &g = m_game->geometry();
        for (Cell cell : m_game->board().stackingOrder())
            if (before.board().homeOf(cell) != m_game->board().homeOf(cell))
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
        if (before.board().isHome(cell) == game.board().isHome(cell)
            && (before.firstPick() == cell) == (game.firstPick() == cell))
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
    const auto &glide = game.glide();

    // The cells the gliding tiles have left: white under every tile and frame.
    if (glide) {
        for (Cell left : {glide->a, glide->b}) {
            if (g.frameRect(left).intersects(area)) {
                fillOnDevicePixels(painter, g.frameRect(left), Qt::white);
                fillOutline(painter, g.frameRect(left), Qt::black);
            }
        }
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
        fillOutline(painter, g.frameRect(*pick), Qt::red);
    }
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
    // picture, and neither looks like the thin solid red frame of a pick.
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
    if (const auto pick = game.firstPick(); pick && g.frameRect(*pick).contains(point))
        return Target {Target::Tile, *pick};
    // A pick during a glide waits for it to land, so a click on a moving
    // tile picks the cell it is heading for.
    const auto &glide = game.glide();
    if (glide) {
        if (QRect(glide->positionB(), g.tileSize()).contains(point))
            return Target {Target::Tile, glide->a};
        if (QRect(glide->positionA(), g.tileSize()).contains(point))
            return Target {Target::Tile, glide->b};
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
    event->accept();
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
    case Qt::Key_Escape:
        if (modifiers != Qt::NoModifier || !m_game->firstPick())
            return false;
        if (!m_peeking)
            emit dropPickRequested();
        return true;
    default: return false;
    }
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return false;
    if (!m_peeking) {
        m_keyboardUsed = true;
        setFocusCell(modifiers == Qt::ControlModifier ? jumpFocus(m_focusCell, *step, *m_game)
                                                      : moveFocus(m_focusCell, *step, m_game->geometry()));
        refreshFocusMark();
    }
    return true;
}

void BoardView::pickAtFocus()
{
    const Game &game = *m_game;
    // As a click would: the picked tile again lets it go, and a cell whose
    // part is home shows the picture.
    if (game.showsTile(m_focusCell))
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
