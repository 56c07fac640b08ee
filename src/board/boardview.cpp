// Drawing the board, finding what a click reaches, and the keyboard's way
// over the cells.
#include "board/boardview.h"

#include "board/boardaccessible.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {
// The focus mark: a band this many pixels wide, this far inside the tile.
constexpr int FocusMarkInset = 2;
constexpr int FocusMarkWidth = 3;
constexpr qreal FocusMarkDash = 2; // length of the dashes and of the gaps, in band widths
constexpr qreal HintFontScale = 1.5;
constexpr int HintMargin = 24;
constexpr QRgb HintColour = qRgb(0x55, 0x57, 0x53);
constexpr QRgb CoverColour = qRgb(0x1c, 0x2a, 0x4a);
} // namespace

BoardView::BoardView(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(BoardSide, BoardSide);
    // Every pixel is painted: the picture covers the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab and a click both bring the keyboard here.
    setFocusPolicy(Qt::StrongFocus);
    installBoardAccessibleFactory();
    setAccessibleName(translateText(QStringLiteral("Board")));
    setAccessibleDescription(translateText(QStringLiteral(
        "Arrow keys move between cells, Space picks a tile, Escape drops the pick; hold P to see the whole picture")));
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
    } else {
        // Only cells whose part changed, and the pick and glide as they were and are.
        QRegion region = dirtyRegion(before) + dirtyRegion(*m_game);
        const BoardGeometry &g = m_game->geometry();
        for (Cell cell : m_game->board().stackingOrder())
            if (before.board().homeOf(cell) != m_game->board().homeOf(cell))
                region += g.frameRect(cell);
        update(region);
    }
    refreshFocusMark();
    notifyAccessibleChanges(before);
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

QRect BoardView::focusMarkRect(Cell cell) const
{
    if (!m_game || !m_game->hasBoard())
        return QRect();
    // The last column and row reach past the board's edge: the mark goes
    // round the part that shows, or its outer side would be lost there.
    return (m_game->geometry().tileRect(cell) & rect())
        .adjusted(FocusMarkInset, FocusMarkInset, -FocusMarkInset, -FocusMarkInset);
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
    if (isCovered()) {
        // Nothing of the board shows through: a paused game gives nothing
        // away.
        painter.fillRect(area, QColor(CoverColour));
        QFont coverFont = font();
        coverFont.setPointSizeF(coverFont.pointSizeF() * HintFontScale);
        painter.setFont(coverFont);
        painter.setPen(Qt::white);
        painter.drawText(
            rect().adjusted(HintMargin, 0, -HintMargin, 0), Qt::AlignCenter | Qt::TextWordWrap, m_coverText);
        return;
    }
    paintPicturePart(painter, QRectF(area), area);
    if (!m_game || !m_game->hasBoard()) {
        if (m_picture.isNull())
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
    if (m_drawnMark && focusMarkRect(*m_drawnMark).intersects(area))
        paintFocusMark(painter, *m_drawnMark);
}

void BoardView::paintFocusMark(QPainter &painter, Cell cell) const
{
    // A band of black and white dashes: one of the two stands out on any
    // picture, and neither looks like the thin solid red frame of a pick.
    // The dashes are clipped to the band, so that a wide pen stays inside
    // the mark's rect at any device pixel ratio.
    const QRect band = focusMarkRect(cell);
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
    if (!rect().contains(point))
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
            m_pressed = targetAt(event->position().toPoint());
        // The mouse has taken over: the mark hides, and the keyboard goes on
        // from the cell clicked.
        m_keyboardUsed = false;
        if (const auto cell = cellAt(event->position().toPoint()))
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
    if (targetAt(event->position().toPoint()) != pressed)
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
