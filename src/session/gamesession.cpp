// The play session: the game, its timers, the save and the record of a win.
#include "session/gamesession.h"

#include "common/random.h"
#include "localization/languagetexts.h"
#include "picture/partlooks.h"
#include "userdata/filewriter.h"
#include "userdata/rememberedchoices.h"
#include "userdata/userfiles.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {
constexpr int ClockTickMs = 1000;
// A display of 60 frames a second, when no other is known.
constexpr int DefaultFrameMs = 16;

QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

// The looks of the parts as the board cuts them from `shownPicture` (at
// the screen's pixels), column by column.
Looks looksOf(const QImage &shownPicture, const BoardGeometry &geometry)
{
    if (shownPicture.isNull() || geometry.area.isEmpty())
        return {};
    const double xScale = double(shownPicture.width()) / geometry.area.width();
    const double yScale = double(shownPicture.height()) / geometry.area.height();
    const auto scaled = [&](QRect part) {
        const QPoint topLeft(int(std::lround(part.left() * xScale)), int(std::lround(part.top() * yScale)));
        const QPoint end(int(std::lround((part.right() + 1) * xScale)), int(std::lround((part.bottom() + 1) * yScale)));
        return QRect(topLeft, end - QPoint(1, 1));
    };
    std::vector<QRect> parts;
    for (int c = 0; c < geometry.columns; ++c)
        for (int r = 0; r < geometry.rows; ++r)
            parts.push_back(scaled(geometry.partRect(Cell {c, r})));
    return partLooks(shownPicture, parts);
}
} // namespace

GameSession::GameSession(const QString &dataFolder, FileWriter &writer, QObject *parent, MonotonicClock clock)
    : QObject(parent)
    , m_glideTimer(new QTimer(this))
    , m_clockTimer(new QTimer(this))
    , m_clock(std::move(clock))
    , m_glideDurationMs(readGlideDuration())
    , m_kind(readGameKind())
    , m_turnedTiles(readTurnedTiles())
    , m_rememberedSize(readRememberedBoardSize())
    , m_dataFolder(dataFolder)
    , m_writer(writer)
    , m_savedGame(dataFolder, writer)
{
    setObjectName(QStringLiteral("gameSession"));
    if (!m_clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_clock = [started] { return started->elapsed(); };
    }
    m_clockTimer->setObjectName(QStringLiteral("clockTimer"));
    m_clockTimer->setInterval(ClockTickMs);
    connect(m_clockTimer, &QTimer::timeout, this, [this] { reportingFailures([this] { tickClock(); }); });
    m_glideTimer->setObjectName(QStringLiteral("glideTimer"));
    m_glideTimer->setInterval(DefaultFrameMs);
    m_glideTimer->setTimerType(Qt::PreciseTimer);
    connect(m_glideTimer, &QTimer::timeout, this, [this] { reportingFailures([this] { showGlideFrame(); }); });
}

GameSession::~GameSession() = default;

template <class Work> void GameSession::reportingFailures(Work &&work)
{
    try {
        work();
    } catch (...) {
        emit failed(messageOf(std::current_exception()));
    }
}

void GameSession::replaceGame(Game game)
{
    const Game before = std::exchange(m_game, std::move(game));
    const Motion motionBefore = std::exchange(m_motion, Motion());
    emit gameChanged(before, motionBefore);
    emit countsChanged();
}

void GameSession::stopTimers()
{
    m_glideTimer->stop();
    m_clockTimer->stop();
    m_solving = false;
    // Whatever stops the timers for good ends a pause too.
    if (std::exchange(m_paused, false))
        emit pausedChanged(false);
}

void GameSession::setPaused(bool paused)
{
    if (paused == m_paused || (paused && (!m_game.hasBoard() || m_game.isWon())))
        return;
    m_paused = paused;
    if (paused) {
        m_glideTimer->stop();
        m_clockTimer->stop();
    } else {
        if (!m_clockWaitsForPick)
            m_clockTimer->start();
        // The glide goes on from where it stood: the paused time is not run.
        if (isGliding())
            startGlideFrames();
    }
    emit pausedChanged(paused);
}

void GameSession::clearForNewPicture()
{
    stopTimers();
    m_clockWaitsForPick = false;
    replaceGame(Game());
    m_keptPicture = HeldPicture();
    m_savedGame.discardAll(reportFailure());
}

void GameSession::deal(const BoardGeometry &geometry, const QImage &shownPicture, const HeldPicture &keptPicture)
{
    // Refused before anything changes: the game on the board goes on.
    const Looks looks = looksOf(shownPicture, geometry);
    if (Board::allLookAlike(looks))
        throw std::runtime_error(
            translateText(QStringLiteral("This picture can't be played at this size: all its tiles look alike."))
                .toStdString());
    stopTimers();
    m_clockWaitsForPick = false;
    Game dealt = Game::deal(m_kind, geometry, randomInt, looks, m_turnedTiles);
    replaceGame(std::move(dealt));
    m_clockTimer->start();
    const BoardSize size {geometry.columns, geometry.rows};
    // Only a change is written, so playing on at one size costs nothing.
    if (m_rememberedSize != size) {
        m_rememberedSize = size;
        writeRememberedBoardSize(size);
    }
    m_savedGame.discardGame(reportFailure());
    m_keptPicture = keptPicture.isNull() ? HeldPicture(shownPicture) : keptPicture;
    m_savedGame.preparePicture(m_keptPicture);
}

void GameSession::resume(
    const Game &saved, const QImage &shownPicture, const SaveStamp &stamp, const HeldPicture &keptPicture)
{
    stopTimers();
    m_keptPicture = keptPicture.isNull() ? HeldPicture(shownPicture) : keptPicture;
    m_savedGame.adoptSave(m_keptPicture, stamp);
    Game game = saved;
    game.setLooks(looksOf(shownPicture, saved.geometry()));
    replaceGame(std::move(game));
    m_clockWaitsForPick = true;
    // A save from before tiles that look alike counted as home may already
    // look whole: a win like any other, which also removes the save.
    if (m_game.finishIfSolved())
        recordWin(m_game, true);
}

void GameSession::pick(Cell cell)
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    if (m_motion.glide && m_game.picksPairs()) {
        // Kept for the landing, the latest one: the glide goes on as it is.
        const Board &shown = m_motion.glide->before;
        if (!shown.contains(cell) || shown.isHome(cell))
            return;
        if (m_motion.keptPick == cell)
            m_motion.keptPick.reset();
        else
            m_motion.keptPick = cell;
        emit gameChanged(before, motionBefore);
        startWaitingClock();
        return;
    }
    Move move;
    const Game::PickResult result = m_game.pick(cell, &move);
    if (result == Game::PickResult::Ignored)
        return;
    showMove(before, motionBefore, result == Game::PickResult::Moved, move);
}

void GameSession::showMove(const Game &before, const Motion &motionBefore, bool made, const Move &move)
{
    // A move that follows the plan keeps it; any other leaves it behind.
    if (made && !m_plan.empty() && m_planFrom == before.board() && !m_game.history().empty()
        && m_game.history().back() == m_plan.front()) {
        m_plan.pop_front();
        m_planFrom = m_game.board();
    }
    if (made)
        startGlide(before.board(), move);
    emit gameChanged(before, motionBefore);
    startWaitingClock();
    if (made)
        emit countsChanged();
}

void GameSession::drag(Cell from, Cell to)
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    Move move;
    if (m_game.drag(from, to, &move) == Game::PickResult::Moved)
        showMove(before, motionBefore, true, move);
}

void GameSession::push(Cell focus, int dx, int dy)
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    Move move;
    if (m_game.push(focus, dx, dy, &move) == Game::PickResult::Moved)
        showMove(before, motionBefore, true, move);
}

void GameSession::turn(Cell cell)
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    Move move;
    if (m_game.turn(cell, &move) == Game::PickResult::Moved)
        showMove(before, motionBefore, true, move);
}

void GameSession::setKind(GameKind kind)
{
    m_kind = kind;
}

void GameSession::restart()
{
    std::optional<Game> again = m_game.restarted();
    if (!again)
        return;
    stopTimers();
    m_solving = false;
    m_clockWaitsForPick = false;
    replaceGame(std::move(*again));
    m_clockTimer->start();
    saveAfterMove();
}

void GameSession::solve()
{
    if (m_paused || m_solving || !m_game.hasBoard() || m_game.isWon())
        return;
    m_solving = true;
    startWaitingClock();
    if (!isGliding())
        playSolution();
}

std::optional<Step> GameSession::nextPlannedStep()
{
    if (m_plan.empty() || m_planFrom != m_game.board()) {
        const std::vector<Step> steps = m_game.solution();
        m_plan.assign(steps.begin(), steps.end());
        m_planFrom = m_game.board();
    }
    if (m_plan.empty())
        return std::nullopt;
    return m_plan.front();
}

void GameSession::playSolution()
{
    const std::optional<Step> next = nextPlannedStep();
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    Move move;
    if (next && m_game.play(*next, &move)) {
        showMove(before, motionBefore, true, move);
        return;
    }
    // Nothing left to play (or nothing the rules could solve): the game is
    // over, as the player's own would be, but without a record.
    m_solving = false;
    m_game.finishIfSolved();
    m_clockTimer->stop();
    m_savedGame.discardAll(reportFailure());
    emit gameChanged(before, motionBefore);
    emit countsChanged();
}

void GameSession::startGlide(const Board &before, const Move &move)
{
    const BoardGeometry &geometry = m_game.geometry();
    const std::optional<Glide> flying = std::exchange(m_motion.glide, std::nullopt);
    m_motion.keptPick.reset();
    // The move takes back the one whose tiles are on their way: they turn
    // round where they are. Any other lands the one in flight at once,
    // without a look at the win: the next move is already on its way.
    if (flying && m_game.board() == flying->before)
        m_motion.glide = flying->turnedRound(before, move, geometry);
    else {
        // A tile turning where it stands moves as little as a slide.
        const bool turnsInPlace = !move.travels.empty()
            && std::all_of(move.travels.begin(), move.travels.end(),
                [](const Travel &travel) { return travel.from == travel.to; });
        const int duration = turnsInPlace ? std::max(1, m_glideDurationMs * 3 / 20)
                                          : kindRules(m_game.kind()).glideDuration(m_glideDurationMs);
        m_motion.glide = Glide::of(before, move, geometry, duration);
    }
    startGlideFrames();
}

void GameSession::dropPick()
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    if (m_motion.glide && m_motion.keptPick)
        m_motion.keptPick.reset();
    else if (!m_game.dropPick())
        return;
    emit gameChanged(before, motionBefore);
}

void GameSession::startWaitingClock()
{
    if (m_clockWaitsForPick) {
        m_clockWaitsForPick = false;
        m_clockTimer->start();
    }
}

void GameSession::undo()
{
    moveThroughHistory(&Game::undo);
}

void GameSession::redo()
{
    moveThroughHistory(&Game::redo);
}

void GameSession::moveThroughHistory(std::optional<Move> (Game::*step)())
{
    if (m_paused || m_solving)
        return;
    const Game before = m_game;
    const Motion motionBefore = m_motion;
    const std::optional<Move> move = (m_game.*step)();
    if (!move)
        return;
    // The landing saves the game, its history with it.
    startGlide(before.board(), *move);
    emit gameChanged(before, motionBefore);
    emit countsChanged();
    startWaitingClock();
}

std::optional<Hint> GameSession::takeHint()
{
    if (m_paused)
        return std::nullopt;
    const Game before = m_game;
    // The picked tile is the one a hint helps with; during a glide, the
    // pick kept for its landing.
    std::optional<Hint> hint = m_game.takeHint();
    if (hint && !m_game.picksPairs()) {
        if (const std::optional<Step> next = nextPlannedStep())
            hint = m_game.hintFor(*next);
    }
    if (const std::optional<Cell> kept = m_motion.keptPick; hint && kept && !m_game.board().isHome(*kept))
        hint = Hint {*kept, m_game.board().homeOf(*kept)};
    if (!hint)
        return std::nullopt;
    emit gameChanged(before, m_motion);
    emit countsChanged();
    startWaitingClock();
    // Kept at once: a hint must not be lost by a game killed before its next move.
    if (!isGliding())
        saveAfterMove();
    return hint;
}

void GameSession::setGlideDuration(int milliseconds)
{
    // A glide in flight keeps its time; the next one takes the new.
    m_glideDurationMs = std::clamp(milliseconds, 1, LongestGlideMs);
}

void GameSession::setGlideFrameInterval(int milliseconds)
{
    m_glideTimer->setInterval(std::clamp(milliseconds, 1, 100));
}

void GameSession::startGlideFrames()
{
    m_glideTimer->start();
    m_glideClockShownMs = m_clock();
}

void GameSession::showGlideFrame()
{
    const qint64 now = m_clock();
    const qint64 sinceLastFrame = now - std::exchange(m_glideClockShownMs, now);
    advanceGlide(int(std::clamp<qint64>(sinceLastFrame, 0, LongestGlideMs)));
}

void GameSession::advanceGlide(int elapsedMs)
{
    const Motion motionBefore = m_motion;
    if (!m_motion.glide) {
        m_glideTimer->stop();
        return;
    }
    if (!m_motion.glide->advance(elapsedMs)) {
        emit gameChanged(m_game, motionBefore);
        return;
    }
    m_glideTimer->stop();
    // The game as it was before the landing: a landing that wins is told as
    // one.
    const Game before = m_game;
    if (m_solving) {
        land();
        emit gameChanged(before, motionBefore);
        playSolution();
        return;
    }
    land();
    emit gameChanged(before, motionBefore);
    if (m_game.isWon()) {
        m_clockTimer->stop();
        recordWin(m_game, true);
    } else {
        saveAfterMove();
    }
}

void GameSession::land()
{
    const std::optional<Cell> kept = m_motion.keptPick;
    m_motion = Motion();
    // A pick kept during the glide stays only where a tile is still shown.
    if (kept && m_game.showsTile(*kept) && !m_game.firstPick())
        m_game.pick(*kept);
    // A game Solve plays ends once its last move is over, without a record.
    if (!m_solving)
        m_game.finishIfSolved();
}

void GameSession::saveAfterMove()
{
    m_savedGame.save(m_game, m_keptPicture, [self = QPointer(this)](const QVariant &, const QString &failure) {
        if (!self)
            return;
        // Said once, not at every move; the save at quitting says it again.
        if (failure.isEmpty())
            self->m_moveSaveFailing = false;
        else if (!std::exchange(self->m_moveSaveFailing, true))
            emit self->failed(failure);
    });
}

FileWriter::Done GameSession::reportFailure()
{
    return [self = QPointer(this)](const QVariant &, const QString &failure) {
        if (self && !failure.isEmpty())
            emit self->failed(failure);
    };
}

void GameSession::tickClock()
{
    m_game.tickClock();
    emit countsChanged();
}

void GameSession::saveForLater()
{
    if (!m_game.hasBoard() || m_game.isWon())
        return;
    // The rules have every move made, the one whose tiles are still on
    // their way too. When that was the winning move: a win like any other,
    // only without the box, as the player is leaving.
    Game atRest = m_game;
    if (const std::optional<Cell> kept = m_motion.keptPick; kept && atRest.showsTile(*kept) && !atRest.firstPick())
        atRest.pick(*kept);
    if (atRest.finishIfSolved() && m_solving)
        m_savedGame.discardAll(reportFailure());
    else if (atRest.isWon())
        recordWin(atRest, false);
    else
        m_savedGame.save(atRest, m_keptPicture);
}

void GameSession::recordWin(const Game &won, bool announce)
{
    WinRecord record;
    record.size = BoardSize {won.geometry().columns, won.geometry().rows};
    record.moves = won.moves();
    record.seconds = won.seconds();
    record.hints = won.hints();
    record.countsForRecords = won.countsForRecords();
    record.kind = won.kind();
    record.turnedTiles = won.turnsTiles();
    // One turn on the writer: the save goes, and the best results are read,
    // merged and written under the lock, so that another copy of the game
    // recording a win at the same time keeps its record, and this one.
    const auto work = [discard = m_savedGame.discardAllWork(), folder = m_dataFolder, finished = record] {
        WinRecord made = finished;
        // Each on its own: a results file that can't be written must not
        // keep the finished game's save, nor the other way round.
        QStringList failures;
        try {
            discard();
        } catch (...) {
            failures << messageOf(std::current_exception());
        }
        // Help from the game is no result of the player's own.
        if (made.hints == 0 && made.countsForRecords) {
            try {
                const QString path = bestResultsPath(folder);
                makeFolderIfMissing(folder);
                const DataFolderLock lock(folder);
                LoadedBestResults loaded = loadBestResults(path, QDateTime::currentDateTime());
                made.resultsSetAside = !loaded.setAsidePath.isEmpty();
                const Improvement improvement = recordResult(loaded.results, RecordKind {made.kind, made.turnedTiles},
                    made.size, made.seconds, made.moves, QDate::currentDate());
                if (improvement.any())
                    saveBestResults(path, loaded.results);
                // Only a record that was stored counts as set.
                made.improvement = improvement;
            } catch (...) {
                failures << messageOf(std::current_exception());
            }
        }
        made.failure = failures.join(QLatin1Char('\n'));
        return QVariant::fromValue(made);
    };
    // The failure of a win recorded at quitting comes from the writer's
    // finish(), like the save's.
    if (!announce) {
        m_writer.enqueue(bestResultsPath(m_dataFolder) + QStringLiteral("#win%1").arg(++m_winsRecorded), [work] {
            const QVariant made = work();
            if (const QString failure = made.value<WinRecord>().failure; !failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            return made;
        });
        return;
    }
    // "You win!" waits for the record, a bounded time: the box must not
    // tell of a best that was not stored, nor wait for another copy of the
    // game for long.
    // The bound is the writer's: a record made in time but still on its way
    // here (behind an error box the player reads) is waited for.
    struct Announcement {
        bool done = false;
        std::atomic<bool> recorded {false};
    };
    auto announcement = std::make_shared<Announcement>();
    QTimer::singleShot(WinRecordWaitMs, this, [this, announcement, record] {
        if (!announcement->recorded.load() && !std::exchange(announcement->done, true))
            emit this->won(record);
    });
    m_writer.enqueue(
        bestResultsPath(m_dataFolder) + QStringLiteral("#win%1").arg(++m_winsRecorded),
        [work, announcement] {
            const QVariant made = work();
            announcement->recorded.store(true);
            return made;
        },
        [self = QPointer(this), announcement](const QVariant &result, const QString &failure) {
            if (!self)
                return;
            WinRecord made = result.value<WinRecord>();
            if (!failure.isEmpty())
                made.failure = failure;
            if (!std::exchange(announcement->done, true))
                emit self->won(made);
            else
                emit self->lateWinRecord(made);
        });
}
