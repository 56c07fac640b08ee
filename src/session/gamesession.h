// One game being played: the game itself, the motion of its moves on the
// board (the glides in flight, a pick kept meanwhile, the win at the
// landing), the glide and clock timers that drive them, the save of a game
// in progress and the record of a won one. No widgets: the main window shows
// what this reports and passes the player's picks on.
#pragma once

#include "game/game.h"
#include "userdata/bestresults.h"
#include "userdata/savedgame.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class FileWriter;
class QTimer;

// A monotonic clock in milliseconds: the glides' time. The session's own,
// unless a test brings one it sets itself.
using MonotonicClock = std::function<qint64()>;

// How long "You win!" waits for the writer to say whether the win set a new
// best (usually a few milliseconds); past that it shows without, and a
// record stored later is told by lateWinRecord().
inline constexpr int WinRecordWaitMs = 1500;

// What a win did to the best results.
struct WinRecord {
    BoardSize size;
    int moves = 0; // the winning game's moves
    int seconds = 0; // and time, as the best results count them
    int hints = 0; // a game won with hints sets no best result
    bool countsForRecords = true; // only a deal with every tile away sets a best result
    GameKind kind = GameKind::Swap;
    bool turnedTiles = false; // Swap with turned tiles
    Improvement improvement;
    bool resultsSetAside = false; // the results file could not be read and was set aside
    QString failure; // what went wrong writing the save or the results; empty when nothing
};

class GameSession : public QObject {
    Q_OBJECT
public:
    // The save and the best results live in `dataFolder` (ending in '/'),
    // and are written by `writer`, which must outlive the session's work.
    GameSession(const QString &dataFolder, FileWriter &writer, QObject *parent = nullptr, MonotonicClock clock = {});
    ~GameSession() override;

    // The game as the rules have it: every move already made, also while its
    // tiles are still on their way on screen.
    const Game &game() const { return m_game; }
    // The tiles on their way and a pick kept meanwhile.
    const Motion &motion() const { return m_motion; }
    bool isGliding() const { return m_motion.glide.has_value(); }
    // The board size of the last deal, remembered from the last run at first.
    std::optional<BoardSize> rememberedSize() const { return m_rememberedSize; }

    // A new picture ends any game: nothing to play until the next deal, and
    // the save goes with its picture (a file that stays is told by failed()).
    void clearForNewPicture();
    // A new shuffle over `geometry`; the clock runs from now. `shownPicture`
    // is the picture as the board shows it; tiles cut from it with equal
    // pixels count as home on each other's cells, and none is dealt where it
    // looks home while that can be avoided. `keptPicture` (the shown one when
    // null) is written ahead for a save: the picture as decoded for the
    // largest board, so that a game resumed in a larger window stays sharp.
    // Throws std::runtime_error, changing nothing, when all the tiles look
    // alike. A previous save that can't be removed is told by failed().
    void deal(const BoardGeometry &geometry, const QImage &shownPicture, const HeldPicture &keptPicture = {});
    // Takes up a game saved at the last quit, whose picture file already
    // holds `keptPicture` (`shownPicture` when null), the save stamped
    // `stamp` (which this session may then remove). Its clock waits for the
    // next pick. Tiles that look alike count as home as in a deal; a game
    // that looks whole that way is won at once.
    void resume(const Game &saved, const QImage &shownPicture, const SaveStamp &stamp = {},
        const HeldPicture &keptPicture = {});

    // The player's picks, as the board reports them. Ignored while paused.
    // A pick during a glide waits for it to land; the picked tile again lets
    // the pick go.
    void pick(Cell cell);
    void dropPick();
    // A drag from one cell to another, and a push from the keyboard (see
    // Game::drag() and Game::push()). A move made during a glide lands that
    // glide at once.
    void drag(Cell from, Cell to);
    void push(Cell focus, int dx, int dy);
    // The kind of game the next deal is (the player's choice, remembered).
    void setKind(GameKind kind);
    GameKind kind() const { return m_kind; }
    // Whether the next deal of Swap turns its tiles too.
    void setTurnedTiles(bool turned) { m_turnedTiles = turned; }
    bool turnedTiles() const { return m_turnedTiles; }
    // Turns the tile in `cell` a quarter, where tiles turn.
    void turn(Cell cell);
    // Plays the same deal again from the start; the clock starts again.
    // False when the game's deal is not known.
    bool canRestart() const { return m_game.restarted().has_value(); }
    void restart();
    // Plays the remaining moves for the player, glide by glide, and ends
    // the game without a record. Picks, undo and redo wait until it is over.
    void solve();
    bool isSolving() const { return m_solving; }
    // Undo and redo of the player's moves (see Game::undo()): the tiles
    // glide, the clock goes on. Ignored while paused. A glide in flight is
    // landed first, or, when the undo or redo takes back that very move,
    // turned round where its tiles are, so that a quick undo of a move never
    // shows it landing. A pick kept during the glide is let go.
    void undo();
    void redo();
    // A misplaced tile and its home for the board to mark, counted as a
    // hint used. Nothing while paused or without a game in progress.
    std::optional<Hint> takeHint();

    // A paused game's clock stands and its glide waits where it is. Only a
    // game in progress pauses; a deal, a new picture or a resume ends a
    // pause. Going on, the clock and any glide run again.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // Puts a game in progress away for the next start; a glide in flight is
    // saved as landed, and when that landing wins, the win is recorded
    // instead. Only queued on the writer: its finish() tells whether the
    // save could be written. Every landed move is saved this way too, so
    // that a program killed outright loses at most the glide in flight.
    void saveForLater();

    // How long the glides started from now on take (NormalGlideMs or
    // QuickGlideMs, as the player chose).
    void setGlideDuration(int milliseconds);
    int glideDuration() const { return m_glideDurationMs; }
    // The time between two frames of a glide: the display's refresh
    // interval.
    void setGlideFrameInterval(int milliseconds);

    // Runs the glide on by `elapsedMs` of its time, and the clock by a
    // second; public so that tests step them without waiting. The glide
    // timer runs the glide by the time measured since its last frame, so
    // that a late frame shows the tiles further on and the glide still
    // lands on time.
    void advanceGlide(int elapsedMs = GlideTickMs);
    void tickClock();

signals:
    // The game or its motion changed from `before` and `motionBefore`: the
    // board redraws what differs.
    void gameChanged(const Game &before, const Motion &motionBefore);
    // Moves or seconds changed (or a game began or ended): the status line.
    void countsChanged();
    // The last tile is home. The record is made by then, unless the writer
    // took longer than WinRecordWaitMs (no new best is told then).
    void won(const WinRecord &record);
    // The record of a win that came after its won(), which told no best.
    void lateWinRecord(const WinRecord &record);
    // A timer's work failed where nobody called in: the message to show.
    void failed(const QString &message);
    void pausedChanged(bool paused);

private:
    void replaceGame(Game game);
    // Shows `move`, just made on `before`, as a glide (see undo()).
    void startGlide(const Board &before, const Move &move);
    // The glide has landed: the kept pick becomes the first pick, and a
    // solved board ends the game.
    void land();
    void stopTimers();
    void startGlideFrames();
    void showGlideFrame();
    // Queues the win's record; `announce` emits won() once it is made.
    void recordWin(const Game &won, bool announce);
    // The move `made` on `before`, or nothing: shown, counted and timed.
    void showMove(const Game &before, const Motion &motionBefore, bool made, const Move &move);
    // The next of the moves Solve plays, or the end of the game it solved.
    void playSolution();
    // The next move of the plan for the board as it stands.
    std::optional<Step> nextPlannedStep();
    void saveAfterMove();
    // A Done for the writer that tells a failure by failed().
    std::function<void(const QVariant &, const QString &)> reportFailure();
    void moveThroughHistory(std::optional<Move> (Game::*step)());
    // A resumed game's clock runs from the player's first act on it.
    void startWaitingClock();
    // Runs a timer's work, turning what it throws into failed().
    template <class Work> void reportingFailures(Work &&work);

    Game m_game;
    Motion m_motion;
    QTimer *m_glideTimer;
    QTimer *m_clockTimer;
    MonotonicClock m_clock;
    qint64 m_glideClockShownMs = 0; // the clock's reading at the last frame
    int m_glideDurationMs = NormalGlideMs;
    bool m_clockWaitsForPick = false; // a resumed game's clock runs from the first pick
    GameKind m_kind = GameKind::Swap;
    bool m_turnedTiles = false;
    bool m_solving = false; // Solve is playing the game's moves
    // The moves that solve the board as it was at m_planFrom, next first:
    // kept while the player follows them, so that hints and Solve go one
    // way to the end rather than start afresh at every move.
    std::deque<Step> m_plan;
    Board m_planFrom;
    bool m_paused = false;
    bool m_moveSaveFailing = false; // the last save after a move failed, and was reported
    int m_winsRecorded = 0; // numbers each win's turn on the writer
    HeldPicture m_keptPicture; // the picture as decoded for the board (maybe packed), for the save
    std::optional<BoardSize> m_rememberedSize;
    QString m_dataFolder;
    FileWriter &m_writer;
    SavedGameWriter m_savedGame;
};
