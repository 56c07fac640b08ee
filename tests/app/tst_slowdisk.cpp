// A slow disk and another copy of the game under the real window: the window's
// thread never syncs a file nor waits for the data folder's lock while the
// player plays; landings and keys stay on time when every sync takes half a
// second; a lock held elsewhere leaves Pause prompt and the quit bounded,
// saying what could not be written. The C library's fsync() and fdatasync()
// are counted and slowed by syncprobe.h.
#include "syncprobe.h"

#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/guarded.h"
#include "common/random.h"
#include "eventloopwatch.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "session/gamesession.h"
#include "startup/versioninfo.h"
#include "userdata/filewriter.h"
#include "userdata/rememberedchoices.h"
#include "userdata/savedgame.h"
#include "windowparts.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// What "on time" allows: a frame of a 60 Hz display, and the key's 20 ms.
// The sanitizers' builds run every step a few times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double Slowdown = 4;
#else
constexpr double Slowdown = 1;
#endif
constexpr double FrameMs = 16.7 * Slowdown;
constexpr double KeyMs = 20 * Slowdown;
// The event loop's longest gap meanwhile: the machine's scheduling has a
// share in it, as for the other tests of the window's waits.
constexpr double LoopGapMs = 50 * Slowdown;

void click(QWidget *widget, QPoint point = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

void clickCell(MainWindow &window, Cell cell)
{
    click(part<BoardView>(window, "boardView"), window.game().geometry().tileRect(cell).center());
}

// One tile put home by two clicks; how long the frame that landed it took.
double moveOneHome(MainWindow &window)
{
    const Game &game = window.game();
    for (Cell from : game.board().stackingOrder()) {
        const Cell home = game.board().homeOf(from);
        if (home == from || !game.showsTile(from))
            continue;
        clickCell(window, home);
        clickCell(window, from);
        double landingMs = 0;
        for (int tick = 0; part<QTimer>(window, "glideTimer")->isActive() && tick < 100; ++tick) {
            QElapsedTimer frame;
            frame.start();
            runGuarded([&] { sessionOf(window).advanceGlide(); });
            landingMs = double(frame.nsecsElapsed()) / 1e6;
        }
        return landingMs;
    }
    return 0;
}

FileWriter &writerOf(MainWindow &)
{
    return *FileWriter::active();
}
} // namespace

class TestSlowDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playMakesNoSyncOnTheWindowThread();
    void slowSyncsKeepLandingsAndKeysOnTime();
    void anotherCopyHoldingTheLockFreezesNothing();
    void winWaitsForItsRecordABoundedTime();

private:
    void deal(int columns, int rows);

    QTemporaryDir m_dir;
    QString m_picture;
    std::unique_ptr<MainWindow> m_window;
};

void TestSlowDisk::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    writeAskBeforeAbandoning(false);
    m_picture = makeBoardPicture(m_dir);
}

void TestSlowDisk::init()
{
    SyncProbe::delayMs = 0;
    m_window = std::make_unique<MainWindow>(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(loadAndWait(*m_window, m_picture));
    seedRandom(20261214);
}

void TestSlowDisk::cleanup()
{
    SyncProbe::delayMs = 0;
    m_window.reset();
}

void TestSlowDisk::deal(int columns, int rows)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    click(part<QPushButton>(*m_window, "startGameButton"));
}

void TestSlowDisk::playMakesNoSyncOnTheWindowThread()
{
    SyncProbe::reset();
    ModalCloser closer;
    // A new board size, the glide speed, the square part, the update
    // notices, a hint, every landing and the win: all written, none on the
    // window's thread.
    deal(3, 4);
    part<QAction>(*m_window, "quickGlideAction")->trigger();
    part<QAction>(*m_window, "squarePartAction")->trigger();
    QAction *updates = part<QAction>(*m_window, "updateNotificationsAction");
    updates->setEnabled(true); // as a finished check leaves it
    updates->trigger();
    QTest::keyClick(part<BoardView>(*m_window, "boardView"), Qt::Key_H);
    while (!m_window->game().isWon() && m_window->game().moves() < 20)
        moveOneHome(*m_window);
    QVERIFY(m_window->game().isWon());
    QVERIFY(waitForBoxesClosed());
    QCOMPARE(closer.seen.size(), 1);
    QVERIFY(closer.seen[0].text.startsWith(QStringLiteral("You win!")));
    QTRY_VERIFY(writerOf(*m_window).isIdle());
    QCOMPARE(SyncProbe::onMainThread.load(), 0);
    QVERIFY(SyncProbe::onOtherThreads.load() > 0);
    QVERIFY(!updates->isChecked());
}

void TestSlowDisk::slowSyncsKeepLandingsAndKeysOnTime()
{
    deal(4, 4);
    QTRY_VERIFY_WITH_TIMEOUT(writerOf(*m_window).isIdle(), 20000);
    SyncProbe::delayMs = 500;
    auto *board = part<BoardView>(*m_window, "boardView");
    for (int move = 0; move < 2; ++move) {
        const double landingMs = moveOneHome(*m_window);
        QVERIFY2(landingMs < FrameMs, qPrintable(QStringLiteral("the landing frame took %1 ms").arg(landingMs)));
        // While the disk takes its time with the save, the keys go on.
        EventLoopWatch watch;
        QElapsedTimer key;
        key.start();
        QTest::keyClick(board, Qt::Key_Right);
        const double keyMs = double(key.nsecsElapsed()) / 1e6;
        QVERIFY2(keyMs < KeyMs, qPrintable(QStringLiteral("the key took %1 ms").arg(keyMs)));
        QVERIFY(!writerOf(*m_window).isIdle());
        QTRY_VERIFY_WITH_TIMEOUT(writerOf(*m_window).isIdle(), 20000);
        QVERIFY2(watch.longestStallMs() < LoopGapMs,
            qPrintable(QStringLiteral("the event loop stalled %1 ms").arg(watch.longestStallMs())));
    }
    // Saved all the same.
    SyncProbe::delayMs = 0;
    const SavedGameRead read = readSavedGame(appIdentity().dataFolder, QSize(600, 600), QDateTime::currentDateTime());
    QVERIFY2(read.saved, qPrintable(read.setAside.join(u' ')));
    // (The keyboard's mark is no part of a save.)
    QCOMPARE(read.saved->game.toText(), m_window->game().toText());
}

void TestSlowDisk::anotherCopyHoldingTheLockFreezesNothing()
{
    deal(4, 4);
    QTRY_VERIFY_WITH_TIMEOUT(writerOf(*m_window).isIdle(), 20000);
    // Another copy of the game in the middle of its turn at the files.
    const QByteArray lockPath = QFile::encodeName(appIdentity().dataFolder + QStringLiteral("files.lock"));
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    const double landingMs = moveOneHome(*m_window);
    QVERIFY2(landingMs < FrameMs, qPrintable(QStringLiteral("the landing frame took %1 ms").arg(landingMs)));
    QElapsedTimer pause;
    pause.start();
    QTest::keyClick(m_window.get(), Qt::Key_Pause);
    QVERIFY(sessionOf(*m_window).isPaused());
    QVERIFY2(double(pause.elapsed()) < KeyMs, qPrintable(QString::number(pause.elapsed())));

    // The quit waits its bounded time and says what it could not write.
    ModalCloser closer;
    QElapsedTimer quitting;
    quitting.start();
    m_window->close();
    QVERIFY2(quitting.elapsed() < QuitWriteWaitMs + 1500, qPrintable(QString::number(quitting.elapsed())));
    QTRY_COMPARE(closer.seen.size(), 1);
    QVERIFY2(closer.seen[0].text.contains(QStringLiteral("Another copy of the game holds the files in")),
        qPrintable(closer.seen[0].text));
    ::close(held);
}

void TestSlowDisk::winWaitsForItsRecordABoundedTime()
{
    deal(3, 3);
    QTRY_VERIFY_WITH_TIMEOUT(writerOf(*m_window).isIdle(), 20000);
    const QByteArray lockPath = QFile::encodeName(appIdentity().dataFolder + QStringLiteral("files.lock"));
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    ModalCloser closer;
    QElapsedTimer won;
    while (!m_window->game().isWon() && m_window->game().moves() < 20) {
        moveOneHome(*m_window);
        won.start();
    }
    QVERIFY(m_window->game().isWon());
    // The record can't be made while the other copy holds the files:
    // "You win!" comes after its bounded wait, claiming no best.
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, WinRecordWaitMs + 2000);
    QVERIFY2(won.elapsed() >= WinRecordWaitMs - 50, qPrintable(QString::number(won.elapsed())));
    QCOMPARE(closer.seen[0].text, QStringLiteral("You win!\nMoves: %1\nTime: 0:00").arg(m_window->game().moves()));
    // Once the other copy lets go, the record is made and told.
    ::close(held);
    QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>(*m_window, "noticeLabel")->text(),
        QStringLiteral("New best time and fewest moves for 3 × 3!"), 5000);
    QVERIFY(QFile::exists(appIdentity().dataFolder + QStringLiteral("best-results.txt")));
    QCOMPARE(closer.seen.size(), 1);
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestSlowDisk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_slowdisk.moc"
