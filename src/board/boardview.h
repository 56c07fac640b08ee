// The board on screen: the whole picture, and over it every tile that is not
// home with its sunken frame, the red frame of a first pick, the two tiles
// of a glide, the keyboard's focus mark and a hint's outline. It draws the
// game it is given and reports clicks and pick keys; the rules live in Game.
#pragma once

#include "game/boardfocus.h"
#include "game/game.h"
#include "picture/heldpicture.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

#include <optional>

class BoardView : public QWidget {
    Q_OBJECT
public:
    // The board is a square of this many board units: the game's geometry
    // is in these units, whatever size the view has. At the usual size one
    // unit is one pixel (at 96 dpi).
    static constexpr int BoardSide = 600;
    // The smallest square the view is laid out for, in pixels.
    static constexpr int MinimumBoardSide = 240;
    // Pictures are never decoded larger than this for the board (device
    // pixels), unless the board itself is larger on screen.
    static constexpr int MaxPictureSide = 2048;

    explicit BoardView(QWidget *parent = nullptr);

    // The picture shown under the tiles: stretched over the board at the
    // screen's device pixels (enlarged without smoothing, reduced smoothly).
    // A null picture shows white, with emptyBoardHint() across its middle
    // while no game is on it and no picture is on its way.
    void setPicture(const QImage &picture);
    // While a picture is being read (the one a start finds among them), the
    // empty board stays plain white: the hint would only flash before the
    // picture comes.
    void setAwaitingPicture(bool awaiting);
    // The picture as set, while the view holds it decoded: a picture larger
    // than the board is packed in the background and let go (null here
    // then), so that only the shown picture stays decoded.
    const QImage &picture() const;
    bool hasPicture() const;
    // The picture as set, decoded or packed: what a save keeps, so that a
    // game resumed in a larger window is as sharp as this one.
    HeldPicture heldPicture() const;
    // The picture as drawn, brought to the board's size on screen at the
    // device pixel ratio; tiles are cut from exactly these pixels. Made
    // again for the view's size when asked for (see settlePicture()): from
    // a packed picture, the shown picture of the last size stands in,
    // smoothly scaled, until the exact one is made in the background. Null
    // while there is no picture.
    const QImage &shownPicture() const;
    // While the view changes size (a window dragged larger or smaller), each
    // new size is drawn at once from the picture as it was last brought to
    // the board's size, scaled quickly; smoothing the picture afresh for
    // every step would make each step wait for it. Once no new size has come
    // for SettleMs, the picture is brought to the size reached and the board
    // drawn sharp again.
    static constexpr int SettleMs = 150;
    // What the view does once its size has settled: the picture brought to
    // the board's size, and the board repainted with it. Nothing when it is
    // already drawn at its size.
    void settlePicture();
    // The size pictures are decoded for: the largest board this screen can
    // show, in device pixels (its available area's shorter side, within
    // MaxPictureSide), so that enlarging the window later stays sharp.
    QSize largestPictureSize() const;

    // The square the board fills in the view: as large as the view allows,
    // centred; the rest of the view shows the window's background.
    QRect shownBoardRect() const;
    // Board units to the view's pixels.
    QTransform boardTransform() const;
    // Where a rect of board units shows in the view: the smallest rect of
    // whole pixels that holds it.
    QRect shownRect(const QRect &boardRect) const;
    // The point of the board (in board units) under the view's `point`.
    QPointF boardPointAt(QPointF point) const;

    // The game to draw, and the motion of its moves (none: every move shown
    // landed); both must outlive the view or be replaced first.
    void setGame(const Game *game, const Motion *motion = nullptr);
    const Game *game() const { return m_game; }
    // Repaints what a change of the game or its motion has touched:
    // `before` and `motionBefore` are what was drawn last.
    void gameChanged(const Game &before, const Motion &motionBefore = {});

    // The line an empty board shows: how to begin.
    static QString emptyBoardHint();

    // Geometry of a board of columns x rows over this view.
    BoardGeometry geometryFor(int columns, int rows) const;

    QSize sizeHint() const override { return QSize(BoardSide, BoardSide); }
    QSize minimumSizeHint() const override { return QSize(MinimumBoardSide, MinimumBoardSide); }

    // The cell under the keyboard's focus mark. The arrow keys move it (with
    // Ctrl they jump to the next tile not yet home), a click puts it where
    // the click was, and Space or Enter picks there.
    Cell focusCell() const { return m_focusCell; }
    // The mark is drawn while the board has the keyboard focus, a game is
    // being played and the keyboard was the last to act on the board: a
    // click hides it, so that mouse play looks as it always has.
    bool isFocusMarkShown() const { return m_drawnMark.has_value(); }
    // Where the mark of `cell` is drawn, in the view's pixels: a band just
    // inside the tile as far as the board shows it, clear of the frames and
    // of the red frame of a pick.
    QRect focusMarkRect(Cell cell) const;

    // While peeking the board shows the whole picture, untouched by tiles,
    // and takes no picks; the game goes on underneath.
    void setPeeking(bool peeking);
    bool isPeeking() const { return m_peeking; }

    // A hint: `hint`'s tile and its home cell stand out under a thick dark
    // and light outline for HintMarkMs, unless the board changes or another
    // hint comes first.
    static constexpr int HintMarkMs = 2000;
    void showHintMark(const Hint &hint);
    std::optional<Hint> hintMark() const { return m_hintMark; }
    // Where the outline of a hint's cell is drawn.
    QRect hintMarkRect(Cell cell) const;

    // Covered (a paused game), the board shows only `text` on a plain
    // cover and takes no picks: a click or a key on it asks for the game to
    // go on. An empty text uncovers it.
    void setCover(const QString &text);
    bool isCovered() const { return !m_coverText.isEmpty(); }

    // Shown, every tile carries the number of its home in a corner
    // (board/tilenumbers.h).
    void setTileNumbersShown(bool shown);
    bool areTileNumbersShown() const { return m_tileNumbersShown; }

signals:
    // A left click on the tile standing in `cell`, or on the red frame of
    // the pick there, or Space or Enter with the focus mark on it. A click
    // on a gliding tile reports the cell it is heading for.
    void tileClicked(Cell cell);
    // A left click on the picture where no tile, frame or cover lies, or
    // Space or Enter on a cell whose part is home.
    void pictureClicked();
    // Escape while a first pick is waiting for its partner.
    void dropPickRequested();
    // A click or a key on the covered board.
    void resumeRequested();
    // A drag with the left button from the tile of one cell to another's,
    // where lines turn (Shift).
    void tileDragged(Cell from, Cell to);
    // A push of (dx, dy), one cell in one of the four directions: a click on
    // the arrow at the end of a line (Shift), or an arrow key (Slide; Shift
    // with Shift held) with the focus mark on `focus`.
    void tilePushed(Cell focus, int dx, int dy);
    // A right click on a tile, or R (on the first pick, else on the mark),
    // where tiles turn.
    void tileTurned(Cell cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // What a click at a point reaches, top-most first.
    struct Target {
        enum Kind { None, Tile, Picture } kind = None;
        Cell cell;
        bool operator==(const Target &) const = default;
    };
    // `point` in board units.
    Target targetAt(QPoint point) const;
    // The board unit under the view's `point`.
    QPoint boardUnitAt(QPointF point) const;
    // Repaints the view's pixels under `region` (board units).
    void updateBoard(const QRegion &region);
    // The mark's band in board units.
    QRect boardFocusMarkRect(Cell cell) const;
    // Brings the shown picture to the board's size on screen, if it isn't.
    void prepareShownPicture() const;
    // The exact picture for the board's size, made in the background.
    void takeShownPicture(const QImage &shown);
    // Whether the shown picture is made for the board's size on screen.
    bool isShownPictureCurrent() const;
    // Everything that shows inside `area` (board units), bottom to top,
    // with the painter in board units.
    void paintArea(class QPainter &painter, const QRect &area) const;
    void paintHint(QPainter &painter) const;
    // The kinds' own marks: the empty cell (Slide), and the arrows at the
    // ends of the lines that turn (Shift).
    void paintEmptyCell(QPainter &painter, Cell cell) const;
    void paintLineArrows(QPainter &painter, const QRect &area) const;
    // The push a click at `point` (board units) makes on a line's arrow, if
    // it is on one.
    std::optional<std::pair<Cell, QPoint>> lineArrowAt(QPoint point) const;
    // Where the arrow that pushes `cell`'s line by `push` is drawn.
    QRect lineArrowRect(Cell cell, QPoint push) const;
    // Keys that push tiles or turn lines; false for any other key.
    bool handlePushKey(const QKeyEvent &event, QPoint push);
    // The font of the texts across the board, in board units.
    QFont boardTextFont(const QPainter &painter) const;
    void paintFrame(QPainter &painter, const QRect &frame) const;
    void paintTile(QPainter &painter, Cell home, QPoint at) const;
    // A tile turned by `degrees` clockwise (Turned Tiles), its picture part
    // brought to the tile's shape.
    void paintTurnedTile(QPainter &painter, Cell home, QPoint at, double degrees) const;
    // The shown picture over the whole board (white without one).
    void paintWholePicture(QPainter &painter) const;
    // The picture's `part` (in board coordinates) drawn over `target`.
    void paintPicturePart(QPainter &painter, const QRectF &target, const QRect &part) const;
    // The area a game occupies beyond the plain picture, in board units.
    QRegion dirtyRegion(const Game &game, const Motion &motion) const;
    // The board as it shows: before the move whose tiles are on their way.
    const Board &shownBoard() const;
    // The red frame's cell: during a glide, the pick kept for its landing.
    std::optional<Cell> shownPick() const;
    bool showsTile(Cell cell) const;
    void paintFocusMark(QPainter &painter, Cell cell) const;
    void paintHintMark(QPainter &painter, Cell cell) const;
    void hideHintMark();
    // The cell whose frame holds `point` (board units), if any.
    std::optional<Cell> cellAt(QPoint point) const;
    // Keys that act on the board; false for any other key.
    bool handleKey(const QKeyEvent &event);
    void pickAtFocus();
    // Puts the focus mark on `cell` and tells assistive tools.
    void setFocusCell(Cell cell);
    // Brings the drawn mark in line with the focus, the game and the last
    // input, repainting only the old and the new mark.
    void refreshFocusMark();
    // Tells assistive tools what a change of the game did to the cells.
    void notifyAccessibleChanges(const Game &before);
    void notifyAccessibleFocus();

    class KeptPicture *m_picture = nullptr;
    // Made when first wanted at a size, and once a drag of the window has
    // settled: the steps of the drag draw it scaled.
    mutable QImage m_shown;
    mutable qreal m_shownRatio = 0; // the device pixel ratio m_shown was made for
    mutable int m_shownSide = 0; // the board's side on screen m_shown was made for
    int m_scaledSide = 0; // the board's side, in device pixels, at the last paint that scaled m_shown
    bool m_scaledOnScreen = false; // some of the board shows m_shown scaled, until it settles
    class QTimer *m_settleTimer = nullptr;
    const Game *m_game = nullptr;
    const Motion *m_motion = nullptr;
    Target m_pressed;
    std::optional<Cell> m_pressedCell; // where a left button press began, for a drag
    Cell m_focusCell;
    bool m_keyboardUsed = false; // the keyboard acted on the board after the last click
    std::optional<Cell> m_drawnMark; // where the mark stands on screen
    bool m_peeking = false;
    bool m_awaitingPicture = false;
    QString m_coverText;
    bool m_tileNumbersShown = false;
    std::optional<Hint> m_hintMark;
    class QTimer *m_hintMarkTimer = nullptr;
};
