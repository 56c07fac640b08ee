// The saved game without any window: the game at rest, the round trip of
// every board size through the files, saves that can't be used set aside,
// and the writer's handling of the picture.
#include "common/errors.h"
#include "game/game.h"
#include "gamefixture.h"
#include "testfiles.h"
#include "userdata/filewriter.h"
#include "userdata/savedgame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <random>

#include <sys/stat.h>

namespace {
const QSize Area(600, 600);
const QDateTime Now(QDate(2026, 12, 14), QTime(9, 5, 7));
const QString Stamp = QStringLiteral(".damaged-20261214-090507");

enum class State { AtRest, FirstPick, Gliding };

// A picture whose pixels tell it from any other test's.
QImage pictureFor(int seed)
{
    QImage image(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 9 + seed) % 256, (y * 11) % 256, seed % 256));
    return image;
}

// A writer of the saved game that waits for each of its writes, and throws
// what failed as quitting would say it.
class SyncSavedGame {
public:
    explicit SyncSavedGame(const QString &folder)
        : m_writer(folder, m_files)
    {
    }
    void preparePicture(const QImage &picture)
    {
        // A failure here shows at the save, which writes the picture again.
        m_writer.preparePicture(picture);
        m_files.finish(60000);
    }
    void adoptSave(const QImage &picture, const SaveStamp &stamp)
    {
        m_writer.adoptSave(picture, stamp);
        settle();
    }
    void save(const Game &game, const QImage &picture)
    {
        m_writer.save(game, picture);
        settle();
    }
    void discardGame()
    {
        m_writer.discardGame();
        settle();
    }
    void discardAll()
    {
        m_writer.discardAll();
        settle();
    }

private:
    void settle()
    {
        const QStringList failures = m_files.finish(60000);
        if (!failures.isEmpty())
            throw OsError(EIO, failures.join(QLatin1Char('\n')).toStdString());
    }

    FileWriter m_files;
    SavedGameWriter m_writer;
};
} // namespace

Q_DECLARE_METATYPE(State)

class TestSavedGame : public QObject {
    Q_OBJECT
private slots:
    void roundTripEverySize_data();
    void roundTripEverySize();
    void winningGlideLandsAsAWin();
    void unusableSaveIsSetAside_data();
    void unusableSaveIsSetAside();
    void nothingToResume();
    void writerKeepsPictureForTheNextGame();
    void writeFailureNamesTheFile();
    void twoCopiesShareTheFolder();
    void fifoInPlaceIsLeftAlone();
};

void TestSavedGame::roundTripEverySize_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<State>("state");
    for (int columns = MinBoardCount; columns <= MaxBoardCount; ++columns)
        for (int rows = MinBoardCount; rows <= MaxBoardCount; ++rows) {
            QTest::addRow("%d x %d at rest", columns, rows) << columns << rows << State::AtRest;
            QTest::addRow("%d x %d first pick", columns, rows) << columns << rows << State::FirstPick;
            QTest::addRow("%d x %d move just made", columns, rows) << columns << rows << State::Gliding;
        }
}

void TestSavedGame::roundTripEverySize()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(State, state);
    Game game = Game::deal(BoardGeometry {Area, columns, rows}, seededRandom(std::uint64_t(columns * 100 + rows)));
    // A move made and seconds counted, where a single move can't solve the
    // board, so that the move in flight can't either.
    if (columns * rows >= 6) {
        const std::vector<Cell> shown = shownCells(game);
        game.pick(shown.front());
        game.pick(shown.back());
        game = landed(game);
    }
    for (int k = 0; k < 3; ++k)
        game.tickClock();
    Game expected = game;
    const std::vector<Cell> shown = shownCells(game);
    if (state == State::FirstPick) {
        game.pick(shown[1]);
        expected = game;
    } else if (state == State::Gliding) {
        const Board before = game.board();
        game.pick(shown[0]);
        game.pick(shown[1]);
        expected = landed(game);
        QCOMPARE(expected.board().homeOf(shown[0]), before.homeOf(shown[1]));
    }

    const Game atRest = landed(game);
    QVERIFY(atRest == expected);
    QVERIFY(!atRest.isWon());

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QImage picture = pictureFor(columns * 10 + rows);
    {
        SyncSavedGame writer(folder);
        writer.save(atRest, picture);
    }
    const SavedGameRead read = readSavedGame(folder, Area, Now);
    QVERIFY(read.setAside.isEmpty());
    QVERIFY(read.saved);
    QVERIFY(read.saved->game == expected);
    QCOMPARE(read.saved->game.firstPick(), expected.firstPick());
    QCOMPARE(read.saved->game.moves(), expected.moves());
    QCOMPARE(read.saved->game.seconds(), 3);
    QCOMPARE(read.saved->picture.convertToFormat(QImage::Format_RGB32), picture);
}

void TestSavedGame::winningGlideLandsAsAWin()
{
    // Two parts swapped, the rest at home: the glide between them wins.
    Game game = gameWithHomes(2, 2, {{1, 0}, {0, 1}, {0, 0}, {1, 1}});
    game.pick(Cell {0, 0});
    game.pick(Cell {1, 0});
    QVERIFY(game.isSolved() && !game.isWon()); // the move may still be taken back
    const Game atRest = landed(game);
    QVERIFY(atRest.isWon());
    QCOMPARE(atRest.moves(), 1);
    QVERIFY(landed(atRest) == atRest); // a game at rest stays as it is
}

void TestSavedGame::unusableSaveIsSetAside_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("text damaged") << "text damaged";
    QTest::newRow("text cut short") << "text cut short";
    QTest::newRow("a later format") << "a later format";
    QTest::newRow("text far too large") << "text far too large";
    QTest::newRow("a game already won") << "a game already won";
    QTest::newRow("a board of another area") << "a board of another area";
    QTest::newRow("picture missing") << "picture missing";
    QTest::newRow("picture damaged") << "picture damaged";
    QTest::newRow("picture claiming a 2 GiB chunk") << "picture claiming a 2 GiB chunk";
    QTest::newRow("picture of another save") << "picture of another save";
    QTest::newRow("text is a folder") << "text is a folder";
    QTest::newRow("picture is a folder") << "picture is a folder";
}

void TestSavedGame::unusableSaveIsSetAside()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString textPath = savedGameTextPath(folder);
    const QString picturePath = savedGamePicturePath(folder);
    Game game = Game::deal(BoardGeometry {Area, 3, 3}, seededRandom(7));
    SyncSavedGame(folder).save(game, pictureFor(1));
    QString text = QString::fromUtf8(contentOf(textPath));

    if (fault == u"text damaged")
        text = QStringLiteral("\x01\x02 not a game");
    else if (fault == u"text cut short")
        text = text.left(text.indexOf(QStringLiteral("stacking")));
    else if (fault == u"a later format")
        text.replace(QStringLiteral("tilvaro-game 3"), QStringLiteral("tilvaro-game 4"));
    else if (fault == u"text far too large")
        text += QString(70 * 1024, QLatin1Char('#'));
    else if (fault == u"a game already won")
        text = gameWithHomes(2, 2, Board(2, 2).homes()).toText();
    else if (fault == u"a board of another area")
        text.replace(QStringLiteral("area 600 600"), QStringLiteral("area 500 500"));
    if (fault == u"text is a folder")
        QVERIFY(QFile::remove(textPath) && QDir().mkpath(textPath));
    else
        write(textPath, text.toUtf8());
    if (fault == u"picture is a folder")
        QVERIFY(QFile::remove(picturePath) && QDir().mkpath(picturePath));
    else if (fault == u"picture of another save") // a sound picture, not the one the text names
        write(picturePath, encodeSavedPicture(pictureFor(2)));
    else if (fault == u"picture missing")
        QVERIFY(QFile::remove(picturePath));
    else if (fault == u"picture damaged")
        write(picturePath, "\x89PNG\r\n\x1a\n not really");
    else if (fault == u"picture claiming a 2 GiB chunk") // a decoder would allocate it before reading
        write(picturePath, contentOf(picturePath).insert(33, QByteArray("\x7f\xff\xff\xf0tEXt", 8)));
    const QByteArray textBefore = contentOf(textPath);
    const QByteArray pictureBefore = contentOf(picturePath);

    const SavedGameRead read = readSavedGame(folder, Area, Now);
    QVERIFY(!read.saved);
    // Both files kept under new names, as they were; the start goes on
    // without them.
    QStringList expected {textPath + Stamp};
    if (fault != u"picture missing")
        expected << picturePath + Stamp;
    QCOMPARE(read.setAside, expected);
    QCOMPARE(contentOf(textPath + Stamp), textBefore);
    QCOMPARE(contentOf(picturePath + Stamp), pictureBefore);
    QVERIFY(!QFile::exists(textPath) && !QFile::exists(picturePath));
    QVERIFY(!readSavedGame(folder, Area, Now).saved);
}

void TestSavedGame::nothingToResume()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    SavedGameRead read = readSavedGame(folder, Area, Now);
    QVERIFY(!read.saved && read.setAside.isEmpty());
    // A picture alone is no saved game; it is left for the next save.
    write(savedGamePicturePath(folder), "picture");
    read = readSavedGame(folder, Area, Now);
    QVERIFY(!read.saved && read.setAside.isEmpty());
    QCOMPARE(contentOf(savedGamePicturePath(folder)), QByteArray("picture"));
}

void TestSavedGame::writerKeepsPictureForTheNextGame()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString textPath = savedGameTextPath(folder);
    const QString picturePath = savedGamePicturePath(folder);
    const Game game = Game::deal(BoardGeometry {Area, 4, 4}, seededRandom(3));
    const QImage picture = pictureFor(2);
    SyncSavedGame writer(folder);

    writer.preparePicture(picture);
    writer.save(game, picture);
    QVERIFY(QFile::exists(textPath) && QFile::exists(picturePath));
    // A new game on the same picture ends the save, not its picture.
    writer.discardGame();
    QVERIFY(!QFile::exists(textPath) && QFile::exists(picturePath));
    // A picture gone behind the writer's back is written again.
    QVERIFY(QFile::remove(picturePath));
    writer.save(game, picture);
    QVERIFY(readSavedGame(folder, Area, Now).saved);
    // Another picture replaces the one on disk.
    const QImage other = pictureFor(99);
    writer.save(game, other);
    QCOMPARE(readSavedGame(folder, Area, Now).saved->picture.convertToFormat(QImage::Format_RGB32), other);
    // A board without a picture is white, and comes back white.
    writer.save(game, QImage());
    const QImage blank = readSavedGame(folder, Area, Now).saved->picture;
    QCOMPARE(blank.size(), QSize(1, 1));
    QCOMPARE(blank.pixel(0, 0), qRgb(255, 255, 255));
    writer.discardAll();
    QVERIFY(!QFile::exists(textPath) && !QFile::exists(picturePath));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSavedGame::writeFailureNamesTheFile()
{
    QTemporaryDir dir;
    // A data folder that is a file: nothing can be written into it.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    write(notAFolder, "x");
    SyncSavedGame writer(notAFolder + QLatin1Char('/'));
    const Game game = Game::deal(BoardGeometry {Area, 4, 4}, seededRandom(3));
    writer.preparePicture(pictureFor(1));
    try {
        writer.save(game, pictureFor(1));
        QFAIL("saved into a file");
    } catch (const OsError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                     QStringLiteral("Cannot write file \"%1/saved-game.png\"").arg(notAFolder)),
            e.what());
    }
    // Tried again at the next save, and failing the same way.
    QVERIFY_THROWS_EXCEPTION(OsError, writer.save(game, pictureFor(1)));
}

void TestSavedGame::twoCopiesShareTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString textPath = savedGameTextPath(folder);
    const QString picturePath = savedGamePicturePath(folder);
    const Game gameA = Game::deal(BoardGeometry {Area, 4, 4}, seededRandom(1));
    const Game gameB = Game::deal(BoardGeometry {Area, 5, 3}, seededRandom(2));
    const QImage pictureA = pictureFor(10);
    const QImage pictureB = pictureFor(20);
    SyncSavedGame a(folder);
    SyncSavedGame b(folder);

    // B deals on its picture while A's save is there: the picture is kept
    // for A's text, and B's deal removes nothing of A's.
    a.save(gameA, pictureA);
    b.preparePicture(pictureB);
    b.discardGame();
    const auto readA = readSavedGame(folder, Area, Now);
    QVERIFY(readA.saved && readA.saved->game == gameA);
    QCOMPARE(readA.saved->picture.convertToFormat(QImage::Format_RGB32), pictureA);
    b.discardAll(); // a new picture in B
    QVERIFY(readSavedGame(folder, Area, Now).saved);

    // B quits later: the last to quit keeps its game, whole.
    b.save(gameB, pictureB);
    const auto readB = readSavedGame(folder, Area, Now);
    QVERIFY(readB.saved && readB.saved->game == gameB);
    QCOMPARE(readB.saved->picture.convertToFormat(QImage::Format_RGB32), pictureB);
    // A, still open, starts anew or wins: B's save stays.
    a.discardGame();
    a.discardAll();
    QVERIFY(readSavedGame(folder, Area, Now).saved->game == gameB);
    // The copy that resumed a save may remove it.
    SyncSavedGame c(folder);
    c.adoptSave(readB.saved->picture, readB.saved->stamp);
    c.discardAll();
    QVERIFY(!QFile::exists(textPath) && !QFile::exists(picturePath));

    // A save of an earlier version names no picture, and still resumes.
    a.save(gameA, pictureA);
    QByteArray text = contentOf(textPath);
    text.truncate(text.indexOf("picture "));
    write(textPath, text);
    QVERIFY(readSavedGame(folder, Area, Now).saved->game == gameA);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QStringLiteral("saved-game.png"), QStringLiteral("saved-game.txt")}));
}

void TestSavedGame::fifoInPlaceIsLeftAlone()
{
    // Nothing waits on it for a writer that never comes, nothing replaces it.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QByteArray fifo = QFile::encodeName(savedGameTextPath(folder));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY_THROWS_EXCEPTION(OsError, readSavedGame(folder, Area, Now));
    SyncSavedGame writer(folder);
    QVERIFY_THROWS_EXCEPTION(
        OsError, writer.save(Game::deal(BoardGeometry {Area, 3, 3}, seededRandom(4)), pictureFor(3)));
    struct stat info { };
    QVERIFY(::lstat(fifo.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

QTEST_GUILESS_MAIN(TestSavedGame)
#include "tst_savedgame.moc"
