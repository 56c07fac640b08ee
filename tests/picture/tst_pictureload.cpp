// Pictures decoded away from the window: the window keeps answering while a
// large one decodes, only the latest load counts, a window closed meanwhile
// is safe, and the picture.png at start falls back quietly when it can't be
// used.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/backgroundjob.h"
#include "craftedpictures.h"
#include "eventloopwatch.h"
#include "modalcloser.h"
#include "picture/picture.h"
#include "picture/startuppicture.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "testfiles.h"
#include "windowparts.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {
QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}

// Noise: the slowest PNG of its size to inflate, about half a second here.
QImage noisePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// Mostly `colour`, every pixel a shade apart: its tiles never look alike,
// so that a game can be dealt on it.
QImage filled(QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(colour.red() ^ x, colour.green() ^ y, colour.blue()));
    return image;
}

void holdTimers(MainWindow &window)
{
    for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
}

} // namespace

class TestPictureLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAnswersWhileDecoding();
    void laterLoadOvertakesEarlier_data();
    void laterLoadOvertakesEarlier();
    void windowGoneWhileDecoding_data();
    void windowGoneWhileDecoding();
    void quitWhileDecoding_data();
    void quitWhileDecoding();
    void startupPictureFallsBack_data();
    void startupPictureFallsBack();
    void unusableStartupPictureIsQuiet_data();
    void unusableStartupPictureIsQuiet();

private:
    QTemporaryDir m_folders;
    QString m_large; // 4096 x 4096 noise
    QString m_largeDamaged; // the same with a broken byte near its end
    QString m_red;
    QString m_blue;
    double m_decodeMs = 0; // the large picture's decode on this thread
};

void TestPictureLoad::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_folders));
    m_large = m_folders.filePath(QStringLiteral("noise.png"));
    QVERIFY(noisePicture(4096).save(m_large));
    QByteArray damaged = contentOf(m_large);
    damaged[damaged.size() - 4096] = char(damaged[damaged.size() - 4096] ^ 0x55);
    m_largeDamaged = m_folders.filePath(QStringLiteral("noise-damaged.png"));
    QFile out(m_largeDamaged);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(damaged) == damaged.size());
    out.close();
    m_red = m_folders.filePath(QStringLiteral("red.png"));
    m_blue = m_folders.filePath(QStringLiteral("blue.png"));
    QVERIFY(filled(Qt::red).save(m_red));
    QVERIFY(filled(Qt::blue).save(m_blue));

    QElapsedTimer clock;
    clock.start();
    decodePicture(m_large, QSize(600, 600));
    m_decodeMs = double(clock.nsecsElapsed()) / 1e6;
    qInfo("4096 x 4096 PNG decodes in %.0f ms on this thread", m_decodeMs);
}

void TestPictureLoad::windowAnswersWhileDecoding()
{
    MainWindow window(std::nullopt);
    holdTimers(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, m_red));

    EventLoopWatch watch;
    PictureLoads loads(window);
    QElapsedTimer clock;
    clock.start();
    window.loadPicture(m_large);
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
    // The player goes on meanwhile: Start Game deals on the picture shown.
    QTest::mouseClick(part<QPushButton>(window, "startGameButton"), Qt::LeftButton);
    QVERIFY(window.game().hasBoard());
    QVERIFY(loads.waitFor());
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    const double stallMs = watch.longestStallMs();
    qInfo("longest stall %.1f ms over a load of %.0f ms", stallMs, loadMs);

    QVERIFY(loads.applied(0));
    // The picture replaced the game dealt meanwhile, as any load does.
    QVERIFY(!window.game().hasBoard());
    // Decoded for the largest board the screen can show.
    const BoardView *board = part<BoardView>(window, "boardView");
    QCOMPARE(board->picture().size(), board->largestPictureSize());
    QVERIFY(window.cursor().shape() != Qt::BusyCursor);
    // Decoded on this thread, the stall would be about the whole load;
    // measured against the load itself, in the same run, so that a busy
    // machine slowing both does not fail the test.
    QVERIFY2(m_decodeMs > 100, "the large picture decodes too fast to show anything");
    QVERIFY2(stallMs < loadMs / 2, qPrintable(QStringLiteral("stalled %1 of %2 ms").arg(stallMs).arg(loadMs)));
}

void TestPictureLoad::laterLoadOvertakesEarlier_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("a large picture, then a small one") << false;
    QTest::newRow("a large damaged picture, then a small one") << true;
}

void TestPictureLoad::laterLoadOvertakesEarlier()
{
    QFETCH(bool, firstFails);
    MainWindow window(std::nullopt);
    holdTimers(window);
    QVERIFY(loadAndWait(window, m_red));
    QVERIFY(part<QPushButton>(window, "startGameButton")->isEnabled());
    window.startGame();
    ModalCloser closer;
    PictureLoads loads(window);
    window.loadPicture(firstFails ? m_largeDamaged : m_large);
    // Time for the first decode to begin, so that ordinarily it is overtaken
    // halfway; overtaken before it began, it must be dropped all the same.
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    window.loadPicture(m_blue);
    QVERIFY(loads.waitFor(2));
    // The later load does not wait behind the one it overtook.
    const double secondMs = double(clock.nsecsElapsed()) / 1e6;
    qInfo("the later load came %.0f ms after it was asked for; the first decodes in %.0f ms", secondMs, m_decodeMs);
    QVERIFY2(m_decodeMs > 100, "the large picture decodes too fast to show anything");
    QVERIFY2(secondMs < m_decodeMs / 2, qPrintable(QStringLiteral("%1 of %2 ms").arg(secondMs).arg(m_decodeMs)));
    // In the order asked for: the first dropped, its picture or error unseen.
    QVERIFY(!loads.applied(0));
    QVERIFY(loads.applied(1));
    QVERIFY(closer.seen.isEmpty());
    QCOMPARE(
        pixelsOf(part<BoardView>(window, "boardView")->picture()), pixelsOf(decodePicture(m_blue, QSize(600, 600))));
    QVERIFY(!window.game().hasBoard());
    QVERIFY(window.cursor().shape() != Qt::BusyCursor);
    QCoreApplication::processEvents();
    QCOMPARE(loads.finished(), 2);
}

void TestPictureLoad::windowGoneWhileDecoding_data()
{
    QTest::addColumn<bool>("deferred");
    QTest::addColumn<bool>("failing");
    QTest::newRow("deleted at once") << false << false;
    QTest::newRow("deleted later") << true << false;
    QTest::newRow("deleted at once, picture damaged") << false << true;
    QTest::newRow("deleted later, picture damaged") << true << true;
}

void TestPictureLoad::windowGoneWhileDecoding()
{
    QFETCH(bool, deferred);
    QFETCH(bool, failing);
    ModalCloser closer;
    QPointer<MainWindow> window = new MainWindow(std::nullopt);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->loadPicture(failing ? m_largeDamaged : m_large);
    window->close();
    QElapsedTimer clock;
    clock.start();
    if (deferred) {
        window->deleteLater();
    } else {
        // The decode is cancelled, not waited for to its end.
        delete window;
        const double deleteMs = double(clock.nsecsElapsed()) / 1e6;
        qInfo("the window went %.0f ms after it was deleted; the decode takes %.0f ms", deleteMs, m_decodeMs);
        QVERIFY2(deleteMs < m_decodeMs / 2, qPrintable(QStringLiteral("%1 of %2 ms").arg(deleteMs).arg(m_decodeMs)));
    }
    // What comes back from the decode finds no window: nothing applied,
    // no error box, no crash (the sanitizer build sees any use after free).
    QTRY_VERIFY(window.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(closer.seen.isEmpty());
}

void TestPictureLoad::quitWhileDecoding_data()
{
    QTest::addColumn<QString>("picture");
    QTest::newRow("a large picture") << m_large;
    // 40,000 scans: minutes for a decoder that takes them.
    const QString crafted
        = writeFile(m_folders, QStringLiteral("scans.jpg"), jpegWithRepeatedScan(QSize(1024, 1024), 40000));
    QTest::newRow("a progressive jpeg of 40000 scans") << crafted;
}

void TestPictureLoad::quitWhileDecoding()
{
    // The game quits while its window decodes: it ends soon, cleanly.
    QFETCH(QString, picture);
    QVERIFY(!picture.isEmpty());
    QProcess program;
    program.start(QStringLiteral(QUIT_DURING_DECODE), {picture});
    QByteArray out;
    const QDeadlineTimer started(60000);
    while (!out.contains("quitting") && !started.hasExpired() && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    QElapsedTimer quitting;
    quitting.start();
    QVERIFY2(out.contains("quitting"), program.readAllStandardError().constData());
    QVERIFY2(program.waitForFinished(120000), "the program did not end after quitting");
    const qint64 quitMs = quitting.elapsed();
    out += program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    qInfo("%s: ended %lld ms after quitting", out.trimmed().replace('\n', "; ").constData(), quitMs);
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, (out + err).constData());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error"), err.constData());
    QVERIFY2(quitMs < 2500, qPrintable(QString::number(quitMs)));
    // The decode was cancelled and ended: the window did not have to give
    // up waiting for it (a second) and leave it running into the exit.
    const QRegularExpressionMatch gone
        = QRegularExpression(QStringLiteral("window gone after (\\d+) ms")).match(QString::fromUtf8(out));
    QVERIFY2(gone.hasMatch(), out.constData());
    QVERIFY2(gone.captured(1).toLongLong() < JobExitWaitMs, out.constData());
}

void TestPictureLoad::startupPictureFallsBack_data()
{
    QTest::addColumn<QString>("first"); // what stands where the player's picture.png goes
    QTest::addColumn<int>("problems");
    QTest::newRow("nothing") << "" << 0;
    QTest::newRow("a folder") << "folder" << 1;
    QTest::newRow("an empty file") << "empty" << 1;
    QTest::newRow("a damaged picture") << "damaged" << 1;
    QTest::newRow("a picture") << "picture" << 0;
}

void TestPictureLoad::startupPictureFallsBack()
{
    QFETCH(QString, first);
    QFETCH(int, problems);
    QTemporaryDir dir;
    const QString mine = dir.filePath(QStringLiteral("data/picture.png"));
    const QString games = dir.filePath(QStringLiteral("program/picture.png"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("program"))));
    QVERIFY(filled(Qt::blue).save(games));
    if (first == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(mine));
    else if (first == QLatin1String("empty"))
        QVERIFY(QFile(mine).open(QIODevice::WriteOnly));
    else if (first == QLatin1String("damaged"))
        QVERIFY(QFile::copy(QStringLiteral(TILVARO_FIXTURES "/pictures/truncated.png"), mine));
    else if (first == QLatin1String("picture"))
        QVERIFY(filled(Qt::red).save(mine));
    const QStringList before
        = QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const StartupPicture found = readStartupPicture({mine, games}, QSize(600, 600));
    QCOMPARE(pixelsOf(found.picture), pixelsOf(filled(first == QLatin1String("picture") ? Qt::red : Qt::blue)));
    QCOMPARE(found.problems.size(), problems);
    if (problems)
        QVERIFY(found.problems[0].startsWith(QStringLiteral("The picture \"picture.png\" could not be loaded.")));
    // Whatever the player put there stays as it was.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // One place named twice (the data folder may be the program's): one reason.
    QCOMPARE(readStartupPicture({mine, mine}, QSize(600, 600)).problems.size(), problems);

    // Neither place usable: no picture, every reason.
    QVERIFY(QFile::remove(games));
    QVERIFY(QDir().mkdir(games));
    const StartupPicture none = readStartupPicture({mine, games}, QSize(600, 600));
    QCOMPARE(none.picture.isNull(), first != QLatin1String("picture"));
    if (first != QLatin1String("picture"))
        QCOMPARE(none.problems.size(), problems + 1);
}

void TestPictureLoad::unusableStartupPictureIsQuiet_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << true << "The file could not be read.";
    QTest::newRow("an empty file") << false << "The file is empty.";
}

void TestPictureLoad::unusableStartupPictureIsQuiet()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    // The program's own picture.png is not beside the test, so the board
    // stays empty and says how to begin.
    const QString path = appIdentity().dataFolder + QStringLiteral("picture.png");
    if (folder)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    ModalCloser closer;
    {
        MainWindow window(std::nullopt);
        PictureLoads loads(window);
        window.show();
        QVERIFY(loads.waitFor());
        QVERIFY(!loads.applied(0));
        QVERIFY(closer.seen.isEmpty());
        QVERIFY(!part<QPushButton>(window, "startGameButton")->isEnabled());
        QVERIFY(part<BoardView>(window, "boardView")->picture().isNull());
        QCOMPARE(part<QLabel>(window, "noticeLabel")->text(),
            QStringLiteral("The picture \"picture.png\" could not be loaded. ") + reason);
        QVERIFY(part<QLabel>(window, "noticeLabel")->isVisible());
    }
    // Never removed nor set aside: the player put it there.
    const QFileInfo after(path);
    QVERIFY(folder ? after.isDir() : (after.isFile() && after.size() == 0));
    QVERIFY(QDir(appIdentity().dataFolder).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    QVERIFY(folder ? QDir(path).removeRecursively() : QFile::remove(path));
}

int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestPictureLoad t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pictureload.moc"
