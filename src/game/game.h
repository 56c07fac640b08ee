// One game as a value: the board, the player's pick, the moves and the
// seconds. A move is made at once and handed back as a value; how its tiles
// travel on screen is the play session's business, not the rules'.
#pragma once

#include "game/board.h"
#include "game/boardgeometry.h"
#include "game/gamekind.h"
#include "game/glide.h"
#include "game/kindrules.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// The moves kept for undo, the oldest dropped beyond it: far more than any
// game takes, and small enough that the saved form stays a small file.
inline constexpr int MaxHistory = 5000;
// Moves, seconds and hints stop at this count: the saved form reads no more,
// so a game counted past it would not resume.
inline constexpr int MaxGameCount = 1000000000;

class Game {
public:
    enum class PickResult {
        Ignored, // on a cell whose tile is home, or off the board
        FirstPicked,
        Dropped, // the tile already picked, let go
        Moved, // the two tiles changed places: counts as a move
    };

    Game() = default; // no board: nothing to pick, the clock stands still

    // A new game of Swap on a shuffled board; nothing picked, no moves, no
    // seconds.
    static Game deal(const BoardGeometry &geometry, const RandomSource &random);
    // The same over parts with `looks` (see Board): no part is dealt where
    // it looks home, as far as the looks allow. Parts that all look alike
    // make no game; the caller refuses those (Board::allLookAlike).
    static Game deal(const BoardGeometry &geometry, const RandomSource &random, const Looks &looks);
    // A new game of `kind`; in Swap with `turnedTiles`, every tile is also
    // dealt turned by a quarter, a half or three quarters.
    static Game deal(GameKind kind, const BoardGeometry &geometry, const RandomSource &random, const Looks &looks,
        bool turnedTiles = false);
    // The same deal again, from the start: no moves, seconds or hints.
    // Nothing for a game whose deal is not known (saved before it was kept).
    std::optional<Game> restarted() const;

    GameKind kind() const { return m_kind; }
    bool hasBoard() const { return !m_board.isEmpty(); }
    const BoardGeometry &geometry() const { return m_geometry; }
    const Board &board() const { return m_board; }
    // The board as dealt; empty when not known.
    const Board &dealtBoard() const { return m_dealt; }
    // The cell of `board` that stands empty while the game is played
    // (Slide's gap), nothing once it is won: the missing tile comes back.
    std::optional<Cell> emptyCellOf(const Board &board) const;
    // True where a tile is shown: in Swap, a board cell whose part is not
    // home; in the other kinds every cell but the empty one, until the win.
    bool showsTile(Cell cell) const { return showsTileOn(m_board, cell); }
    bool showsTileOn(const Board &board, Cell cell) const;
    // Whether a drag along a row or column, or a push at its end, turns the
    // line (Shift), and whether the arrow keys push tiles (Slide) rather
    // than move the keyboard's mark.
    bool turnsLines() const { return m_kind == GameKind::Shift; }
    // Whether a move takes two picks (Swap), a pick made during a glide kept
    // for its landing; in the other kinds a click is a move of its own.
    bool picksPairs() const { return m_kind == GameKind::Swap; }
    bool arrowKeysPush() const { return m_kind == GameKind::Slide; }
    // Whether a win of this game may set a best result: only a deal that
    // had every tile away from its home.
    bool countsForRecords() const { return m_countsForRecords; }
    // Whether tiles turn (Swap with turned tiles): a tile is home only in
    // its cell and upright.
    bool turnsTiles() const { return m_turnsTiles; }
    std::optional<Cell> firstPick() const { return m_firstPick; }
    int moves() const { return m_moves; }
    int seconds() const { return m_seconds; }
    int hints() const { return m_hints; }
    // The steps since the deal, oldest first; and the steps taken back, the
    // latest last, that redo() makes again.
    const std::vector<Swap> &history() const { return m_history; }
    const std::vector<Swap> &redoList() const { return m_redo; }
    bool isWon() const { return m_won; }
    // Every tile is home. A move that solves the board does not end the game
    // by itself: until finishIfSolved(), the player may still take it back
    // (while its tiles are still seen on their way).
    bool isSolved() const { return hasBoard() && m_board.isSolved(); }
    // Ends a solved game: the clock stops, and undo, redo and hints are
    // offered no more. False, changing nothing, when the board is not solved.
    bool finishIfSolved();
    // The clock runs from the deal until the win.
    bool isClockRunning() const { return hasBoard() && !m_won; }

    // The player picks the tile in `cell`. In Swap the first pick is
    // remembered, the second swaps the two at once (the move made goes to
    // `move`, when given), and the picked tile again lets it go. In Slide a
    // tile in the gap's row or column slides, with those between, into the
    // gap. Shift takes no picks.
    PickResult pick(Cell cell, Move *move = nullptr);
    // A drag from `from` to `to` (Shift turns the line along it) and a push
    // of (dx, dy) from the keyboard with the mark on `focus` (see
    // KindRules::pushStep()). Moved or Ignored.
    PickResult drag(Cell from, Cell to, Move *move = nullptr);
    PickResult push(Cell focus, int dx, int dy, Move *move = nullptr);
    // Turns the tile in `cell` a quarter clockwise, where tiles turn. The
    // first pick stays picked.
    PickResult turn(Cell cell, Move *move = nullptr);
    // Makes `step` as the player's move; false, changing nothing, when it
    // can't be made.
    bool play(Step step, Move *move = nullptr);
    // The moves that solve the board from here, first first.
    std::vector<Step> solution() const;
    // What a hint shows of `step`: the tile that moves, and where to.
    Hint hintFor(Step step) const;
    // The player lets go of a first pick. False when there is none to drop.
    bool dropPick();
    // The move that swaps the tiles of `a` and `b`: the first goes to the
    // second's cell, the second (drawn over it) to the first's.
    static Move swapMove(Cell a, Cell b);
    // One tick of the one-second clock.
    void tickClock();

    // Gives the parts their looks, as a resumed game learns them from its
    // picture: a board that now looks whole is won, and a first pick on a
    // tile that now looks home is let go.
    void setLooks(const Looks &looks);

    // Undo takes the last move back: its tiles go back and the move no
    // longer counts. Redo makes the last move taken back again, as a move. A new move drops what redo would have made.
    // Neither is offered once the game is won. A first pick is let go. Each returns the move made, nothing when there
    // was nothing to do.
    bool canUndo() const { return !m_won && !m_history.empty(); }
    bool canRedo() const { return !m_won && !m_redo.empty(); }
    std::optional<Move> undo();
    std::optional<Move> redo();

    // What a hint points at. In Swap, a misplaced tile and its home: the
    // picked tile, else the first tile not home in reading order (row by
    // row, each left to right). In Slide and Shift, the first move of a
    // solution from here. Nothing without a game in progress.
    std::optional<Hint> hint() const;
    // Whether hint() has one to give: cheaper than asking for it.
    bool hasHint() const { return hasBoard() && !m_won && !m_board.isSolved(); }
    // The same, counted as a hint used.
    std::optional<Hint> takeHint();

    // A text form that reads back to the same game (see fromText()).
    QString toText() const;
    // Reads toText()'s form; on any fault returns nothing and says why in
    // `error` (when given). Never trusts a count or a cell it has not checked.
    static std::optional<Game> fromText(const QString &text, QString *error = nullptr);

    bool operator==(const Game &) const = default;

private:
    const KindRules &rules() const { return kindRules(m_kind); }
    bool makeStep(Step step, Move *move);
    GameKind m_kind = GameKind::Swap;
    BoardGeometry m_geometry;
    Board m_board;
    Board m_dealt;
    bool m_countsForRecords = true;
    bool m_turnsTiles = false;
    std::optional<Cell> m_firstPick;
    int m_moves = 0;
    int m_seconds = 0;
    int m_hints = 0;
    std::vector<Swap> m_history;
    std::vector<Swap> m_redo;
    bool m_won = false;
};
