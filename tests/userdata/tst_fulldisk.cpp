// A full disk under the data folder: quitting says the game could not be
// saved and leaves the save of the last quit as it was; a win says the best
// results could not be kept, claims no new best, and leaves the records as
// they were. The data folder is a small tmpfs of the test's own (see
// tmpfssandbox.h), filled before the window opens.
#include "app/mainwindow.h"
#include "common/appidentity.h"
#include "common/guarded.h"
#include "gamefixture.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "testfiles.h"
#include "tmpfssandbox.h"
#include "userdata/filewriter.h"
#include "userdata/savedgame.h"
#include "windowparts.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Records = "Tilvaro best results 1\n3 3 999 2026-01-02 999 2026-01-03\n";

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

std::unique_ptr<MainWindow> openWindow()
{
    auto window = std::make_unique<MainWindow>(std::nullopt);
    for (QTimer *timer : {part<QTimer>(*window, "clockTimer"), part<QTimer>(*window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) || !waitForLoads(*window))
        qWarning("the window's start did not finish");
    return window;
}

// One part put home by the player's two clicks, its glide run to the end.
void movePartHome(MainWindow &window)
{
    const Game &game = window.game();
    for (Cell from : game.board().stackingOrder()) {
        const Cell home = game.board().homeOf(from);
        if (home == from)
            continue;
        for (Cell cell : {home, from})
            QTest::mouseClick(
                part<BoardView>(window, "boardView"), Qt::LeftButton, {}, game.geometry().tileRect(cell).center());
        for (int tick = 0; part<QTimer>(window, "glideTimer")->isActive() && tick < 100; ++tick)
            runGuarded([&] { sessionOf(window).advanceGlide(); });
        return;
    }
}
} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void quitAndWinOnAFullDisk();
    void inSandbox();
};

void TestFullDisk::quitAndWinOnAFullDisk()
{
    QTemporaryDir root;
    const QString data = root.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(data));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TILVARO_DISK"_s, data);
    runInTmpfsSandbox(data, 64, u"inSandbox"_s, env);
    QCOMPARE(entriesOf(data), QStringList());
}

void TestFullDisk::inSandbox()
{
    if (!inTmpfsSandbox())
        QSKIP("runs only inside the sandbox quitAndWinOnAFullDisk sets up");
    QTemporaryDir home;
    AppIdentity identity = withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), home);
    const QString folder = qEnvironmentVariable("TILVARO_DISK") + u"/"_s;
    identity.dataFolder = folder;
    setAppIdentity(identity);

    // A save two moves from the win, and records a win beats.
    // Every pixel its own colour: tiles that looked alike would count as home.
    QImage picture(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 8, y * 12, 160));
    {
        FileWriter files;
        SavedGameWriter(folder, files).save(threeTilesLeft(4, 30), picture);
        QVERIFY(files.finish(60000).isEmpty());
    }
    write(folder + u"best-results.txt"_s, Records);
    const QByteArray saved = contentOf(savedGameTextPath(folder));
    // The win removes the save before it records; second names keep its
    // blocks taken, so the disk stays full for the records.
    QCOMPARE(::link(QFile::encodeName(savedGameTextPath(folder)).constData(),
                 QFile::encodeName(folder + u"text-kept"_s).constData()),
        0);
    QCOMPARE(::link(QFile::encodeName(savedGamePicturePath(folder)).constData(),
                 QFile::encodeName(folder + u"picture-kept"_s).constData()),
        0);
    QVERIFY(fillDisk(folder));
    const QStringList files = entriesOf(folder);

    ModalCloser closer;
    {
        // The save after a move, then the one at quitting: each box says
        // why, and the last save stays.
        const std::unique_ptr<MainWindow> window = openWindow();
        QCOMPARE(window->game().moves(), 4);
        movePartHome(*window);
        QCOMPARE(window->game().moves(), 5);
        QTRY_COMPARE(closer.seen.size(), 1);
        window->close();
        QTRY_COMPARE(closer.seen.size(), 2);
        for (const auto &box : closer.seen)
            QVERIFY2(
                box.text.startsWith(u"Cannot write file \"%1saved-game.txt\""_s.arg(folder)), qPrintable(box.text));
        QCOMPARE(contentOf(savedGameTextPath(folder)), saved);
        QCOMPARE(entriesOf(folder), files);
    }
    {
        // The same save again, won: no new best claimed, the records kept.
        const std::unique_ptr<MainWindow> window = openWindow();
        QCOMPARE(window->game().moves(), 4);
        movePartHome(*window);
        movePartHome(*window);
        QVERIFY(window->game().isWon());
        QVERIFY(waitForBoxesClosed());
        QTRY_COMPARE(closer.seen.size(), 5);
        QVERIFY2(closer.seen[2].text.startsWith(u"Cannot write file \"%1saved-game.txt\""_s.arg(folder)),
            qPrintable(closer.seen[2].text));
        QCOMPARE(closer.seen[3].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("You win!"));
        QVERIFY2(closer.seen[4].text.startsWith(u"Cannot write file \"%1best-results.txt\""_s.arg(folder)),
            qPrintable(closer.seen[4].text));
        // A record that could not be kept is not claimed.
        QVERIFY2(!closer.seen[3].text.contains(u"New best"_s), qPrintable(closer.seen[3].text));
        QCOMPARE(contentOf(folder + u"best-results.txt"_s), Records);
    }
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
