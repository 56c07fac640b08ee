// The play session: the game, its timers, the save and the record of a win.
#include "session/gamesession.h"

#include "common/random.h"
#include "localization/languagetexts.h"
#include "picture/partlooks.h"
#include "userdata/rememberedchoices.h"
#include "userdata/userfiles.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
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

GameSession::GameSession(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_glideTimer(new QTimer(this))
    , m_clockTimer(new QTimer(this))
    , m_glideDurationMs(readGlideDuration())
    , m_rememberedSize(readRememberedBoardSize())
    , m_dataFolder(dataFolder)
    , m_savedGame(dataFolder)
{
    setObjectName(QStringLiteral("gameSession"));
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
    emit gameChanged(before);
    emit countsChanged();
}

void GameSession::stopTimers()
{
    m_glideTimer->stop();
    m_clockTimer->stop();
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
        if (m_game.isGliding())
            startGlideFrames();
    }
    emit pausedChanged(paused);
}

void GameSession::clearForNewPicture()
{
    stopTimers();
    m_clockWaitsForPick = false;
    replaceGame(Game());
    m_keptPicture = QImage();
    m_savedGame.discardAll();
}

void GameSession::deal(const BoardGeometry &geometry, const QImage &shownPicture, const QImage &keptPicture)
{
    // Refused before anything changes: the game on the board goes on.
    const Looks looks = looksOf(shownPicture, geometry);
    if (Board::allLookAlike(looks))
        throw std::runtime_error(
            translateText(QStringLiteral("This picture can't be played at this size: all its tiles look alike."))
                .toStdString());
    stopTimers();
    m_clockWaitsForPick = false;
    Game dealt = Game::deal(geometry, randomInt, looks);
    dealt.setGlideDuration(m_glideDurationMs);
    replaceGame(std::move(dealt));
    m_clockTimer->start();
    const BoardSize size {geometry.columns, geometry.rows};
    // Only a change is written, so playing on at one size costs nothing.
    if (m_rememberedSize != size) {
        m_rememberedSize = size;
        writeRememberedBoardSize(size);
    }
    m_savedGame.discardGame();
    m_keptPicture = keptPicture.isNull() ? shownPicture : keptPicture;
    m_savedGame.preparePicture(m_keptPicture);
}

void GameSession::resume(
    const Game &saved, const QImage &shownPicture, const SaveStamp &stamp, const QImage &keptPicture)
{
    stopTimers();
    m_keptPicture = keptPicture.isNull() ? shownPicture : keptPicture;
    m_savedGame.adoptSave(m_keptPicture, stamp);
    Game game = saved;
    game.setLooks(looksOf(shownPicture, saved.geometry()));
    game.setGlideDuration(m_glideDurationMs);
    replaceGame(std::move(game));
    m_clockWaitsForPick = true;
    // A save from before tiles that look alike counted as home may already
    // look whole: a win like any other, which also removes the save.
    if (m_game.isWon())
        emit won(recordWin(m_game));
}

void GameSession::pick(Cell cell)
{
    if (m_paused)
        return;
    const Game before = m_game;
    const Game::PickResult result = m_game.pick(cell);
    if (result == Game::PickResult::Ignored)
        return;
    emit gameChanged(before);
    startWaitingClock();
    if (result == Game::PickResult::GlideStarted) {
        emit countsChanged();
        startGlideFrames();
    }
}

void GameSession::dropPick()
{
    if (m_paused)
        return;
    const Game before = m_game;
    if (m_game.dropPick())
        emit gameChanged(before);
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

void GameSession::moveThroughHistory(bool (Game::*step)())
{
    if (m_paused)
        return;
    const Game before = m_game;
    if (!(m_game.*step)())
        return;
    emit gameChanged(before);
    emit countsChanged();
    startWaitingClock();
    // The landing saves the game, its history with it.
    startGlideFrames();
}

std::optional<Hint> GameSession::takeHint()
{
    if (m_paused)
        return std::nullopt;
    const Game before = m_game;
    const std::optional<Hint> hint = m_game.takeHint();
    if (!hint)
        return std::nullopt;
    emit gameChanged(before);
    emit countsChanged();
    startWaitingClock();
    // Kept at once: a hint must not be lost by a game killed before its next move.
    if (!m_game.isGliding())
        saveAfterMove();
    return hint;
}

void GameSession::setGlideDuration(int milliseconds)
{
    m_glideDurationMs = milliseconds;
    // A glide in flight keeps its time; the next one takes the new.
    m_game.setGlideDuration(milliseconds);
}

void GameSession::setGlideFrameInterval(int milliseconds)
{
    m_glideTimer->setInterval(std::clamp(milliseconds, 1, 100));
}

void GameSession::startGlideFrames()
{
    m_glideTimer->start();
    m_glideClock.start();
    m_glideClockShownMs = 0;
}

void GameSession::showGlideFrame()
{
    const qint64 now = m_glideClock.elapsed();
    const qint64 sinceLastFrame = now - std::exchange(m_glideClockShownMs, now);
    advanceGlide(int(std::clamp<qint64>(sinceLastFrame, 0, LongestGlideMs)));
}

void GameSession::advanceGlide(int elapsedMs)
{
    const Game before = m_game;
    const Game::StepResult result = m_game.advanceGlide(elapsedMs);
    if (result != Game::StepResult::Stepped)
        m_glideTimer->stop();
    emit gameChanged(before);
    if (result == Game::StepResult::Won) {
        m_clockTimer->stop();
        emit won(recordWin(m_game));
    } else if (result == Game::StepResult::Arrived) {
        saveAfterMove();
    }
}

void GameSession::saveAfterMove()
{
    try {
        m_savedGame.save(m_game, m_keptPicture);
        m_moveSaveFailing = false;
    } catch (...) {
        // Said once, not at every move; the save at quitting says it again.
        if (!std::exchange(m_moveSaveFailing, true))
            emit failed(messageOf(std::current_exception()));
    }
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
    const Game atRest = gameAtRest(m_game);
    // The glide in flight was the winning move: a win like any other, only
    // without the box, as the player is leaving.
    if (atRest.isWon()) {
        const WinRecord record = recordWin(atRest);
        if (!record.failure.isEmpty())
            throw std::runtime_error(record.failure.toStdString());
    } else {
        m_savedGame.save(atRest, m_keptPicture);
    }
}

WinRecord GameSession::recordWin(const Game &won)
{
    WinRecord record;
    record.size = BoardSize {won.geometry().columns, won.geometry().rows};
    record.moves = won.moves();
    record.seconds = won.seconds();
    record.hints = won.hints();
    // Each on its own: a results file that can't be written must not keep
    // the finished game's save, nor the other way round.
    QStringList failures;
    try {
        m_savedGame.discardAll();
    } catch (...) {
        failures << messageOf(std::current_exception());
    }
    // Help from the game is no result of the player's own.
    if (record.hints > 0) {
        record.failure = failures.join(QLatin1Char('\n'));
        return record;
    }
    try {
        const QString path = bestResultsPath(m_dataFolder);
        // Read, merged and written in one turn: another copy of the game
        // recording a win at the same time keeps its record, and this one.
        const DataFolderLock lock(m_dataFolder);
        LoadedBestResults loaded = loadBestResults(path, QDateTime::currentDateTime());
        record.resultsSetAside = !loaded.setAsidePath.isEmpty();
        const Improvement improvement
            = recordResult(loaded.results, record.size, won.seconds(), won.moves(), QDate::currentDate());
        if (improvement.any())
            saveBestResults(path, loaded.results);
        // Only a record that was stored counts as set.
        record.improvement = improvement;
    } catch (...) {
        failures << messageOf(std::current_exception());
    }
    record.failure = failures.join(QLatin1Char('\n'));
    return record;
}
