// The recent pictures: their place in the list, the file's text form and
// what it refuses, a damaged file set aside, and the keeper writing the file
// whole through the game's writer.
#include "userdata/filewriter.h"
#include "userdata/recentpictures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Tests a list of recent pictures at three levels: the list operation that puts an entry first,
// the text form that is written and parsed back, and the keeper that loads and saves it all
// through a FileWriter. The small helpers here build entries, strip lists down to their paths and
// read files raw, so that expectations stay on one line. Keeper tests use a temporary folder and
// share a pattern: change something, wait until the writer is idle, then look at the disk. Looking
// any earlier would race with the writing.
RecentPicture picture(const char *path, int columns = 4, int rows = 4, bool won = false)
{
    return RecentPicture {QByteArray(path), BoardSize {columns, rows}, won};
}

// Leaves out size and win, so a comparison on the result checks order and duplicates alone.
QList<QByteArray> pathsOf(const QList<RecentPicture> &recent)
{
    QList<QByteArray> paths;
    for (const RecentPicture &entry : recent)
        paths.append(entry.nativePath);
    return paths;
}

// A file that can't be opened and an empty one both give empty bytes, so callers have to check the
// content they expect.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the event loop turning while it waits, and gives false after ten seconds, so callers wrap
// it in QVERIFY.
bool waitIdle(FileWriter &writer)
{
    return QTest::qWaitFor([&] { return writer.isIdle(); }, 10000);
}
} // namespace

Q_DECLARE_METATYPE(PictureChoices)

class TestRecentPictures : public QObject {
    Q_OBJECT
private slots:
    void newestFirstWithoutDuplicates();
    void keepsTheLatest24();
    void textRoundTrip();
    void textRejects_data();
    void textRejects();
    void damagedFileIsSetAside();
    void keeperWritesTheFileWhole();
    void changesBeforeTheReadAreKept();
    void pastedBytesAreKeptAsTheyCame();
};

void TestRecentPictures::newestFirstWithoutDuplicates()
{
    QList<RecentPicture> recent;
    putFirst(recent, picture("/a.png"));
    putFirst(recent, picture("/b.png"));
    putFirst(recent, picture("/c.png"));
    QCOMPARE(pathsOf(recent), (QList<QByteArray> {"/c.png", "/b.png", "/a.png"}));
    // Played again, a picture moves to the front, once, at its new size;
    // a win it had stays known.
    recent[1].won = true;
    // The new entry comes in with won false, so the true expected below can only have come from
    // the entry it replaces, while 6 by 5 comes from the new one.
    putFirst(recent, picture("/b.png", 6, 5));
    QCOMPARE(pathsOf(recent), (QList<QByteArray> {"/b.png", "/c.png", "/a.png"}));
    QCOMPARE(recent[0], picture("/b.png", 6, 5, true));
}

void TestRecentPictures::keepsTheLatest24()
{
    QList<RecentPicture> recent;
    QList<RecentPicture> dropped;
    // Thirty distinct paths against a limit of 24: 6 to 29 stay, and 0 to 5 come back from
    // putFirst, which returns what each call pushed out.
    for (int i = 0; i < 30; ++i)
        dropped += putFirst(recent, picture(qPrintable(QStringLiteral("/%1.png").arg(i))));
    QCOMPARE(recent.size(), RecentPicturesMax);
    QCOMPARE(recent.first().nativePath, QByteArray("/29.png"));
    QCOMPARE(recent.last().nativePath, QByteArray("/6.png"));
    // The oldest go, in the order they fell off.
    QCOMPARE(pathsOf(dropped), (QList<QByteArray> {"/0.png", "/1.png", "/2.png", "/3.png", "/4.png", "/5.png"}));
}

void TestRecentPictures::textRoundTrip()
{
    PictureChoices choices;
    choices.lastGroup = PictureGroup::Folder;
    choices.collectionPicture = QStringLiteral("koipond.png");
    // Names as a file system spells them: spaces, a line break, bytes that
    // are no UTF-8, a percent sign.
    choices.recent = {picture("/home/ana/My Pictures/cat\non a wall.jpg", 3, 5, true),
        picture("/home/ana/Bilder/M\xfc"
                "ller 100%.png",
            10, 2),
        picture("/tmp/\xe6\x97\xa5.gif")};
    const QString text = pictureChoicesToText(choices);
    QVERIFY(text.startsWith(QStringLiteral("Tilvaro recent pictures 1\n")));
    // Header, group, collection and three pictures make six. The line break inside the first name
    // would make a seventh if it were written raw.
    QCOMPARE(text.count(QLatin1Char('\n')), 6); // one line each, whatever the names hold
    QString error;
    const std::optional<PictureChoices> back = pictureChoicesFromText(text, &error);
    // Stops the test here with the parser's message; the next line dereferences the optional.
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, choices);
    // And an empty list, the first group.
    QCOMPARE(pictureChoicesFromText(pictureChoicesToText(PictureChoices())), PictureChoices());
}

// Qt Test runs this before textRejects, which is then called once per row. The column names must
// match those given to QFETCH.
void TestRecentPictures::textRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString head = QStringLiteral("Tilvaro recent pictures 1\n");
    QTest::newRow("someone else's file") << QStringLiteral("[Settings]\n") << "not a recent pictures file";
    QTest::newRow("a later version") << QStringLiteral("Tilvaro recent pictures 2\n")
                                     << "format version 2 is not known";
    QTest::newRow("unknown group") << head + QStringLiteral("group friends\n") << "line 2 is not understood";
    QTest::newRow("size out of range") << head + QStringLiteral("picture 11 4 - /a.png\n")
                                       << "line 2 is not understood";
    QTest::newRow("neither won nor not") << head + QStringLiteral("picture 4 4 yes /a.png\n")
                                         << "line 2 is not understood";
    QTest::newRow("relative path") << head + QStringLiteral("picture 4 4 - a.png\n") << "line 2 is not understood";
    // The NUL is spelled as an escape, so the text itself holds no zero byte.
    QTest::newRow("a NUL in the path") << head + QStringLiteral("picture 4 4 - /a%00b.png\n")
                                       << "line 2 is not understood";
    QTest::newRow("collection picture in another folder")
        << head + QStringLiteral("collection ../../etc/passwd\n") << "line 2 is not understood";
    QString tooMany = head;
    // The bound is inclusive, which gives 25 lines, one more than may be kept.
    for (int i = 0; i <= RecentPicturesMax; ++i)
        tooMany += QStringLiteral("picture 4 4 - /%1.png\n").arg(i);
    QTest::newRow("more than kept") << tooMany << "more than 24 pictures";
}

void TestRecentPictures::textRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString why;
    // The parser must return nothing and also fill in the reason, which is compared word for word.
    QVERIFY(!pictureChoicesFromText(text, &why));
    QCOMPARE(why, error);
}

void TestRecentPictures::damagedFileIsSetAside()
{
    QTemporaryDir folder;
    const QString path = pictureChoicesPath(folder.path() + QLatin1Char('/'));
    QCOMPARE(loadPictureChoices(path, QDateTime::currentDateTime()).choices, PictureChoices()); // none yet
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header and the picture line are sound and only the last line is bad; the empty choices
    // expected below show that nothing is salvaged from such a file.
    file.write("Tilvaro recent pictures 1\npicture 4 4 - /a.png\ngarbage\n");
    file.close();
    // A fixed time makes the new name predictable: 4 January 2027, 01:02:03 becomes
    // 20270104-010203.
    const LoadedPictureChoices loaded = loadPictureChoices(path, QDateTime(QDate(2027, 1, 4), QTime(1, 2, 3)));
    QCOMPARE(loaded.choices, PictureChoices());
    QCOMPARE(loaded.setAsidePath, path + QStringLiteral(".damaged-20270104-010203"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(fileBytes(loaded.setAsidePath).endsWith("garbage\n"));
}

void TestRecentPictures::keeperWritesTheFileWhole()
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + QLatin1Char('/');
    // Declared outside the inner block, so it outlives the first keeper and serves the second one
    // too.
    FileWriter writer;
    {
        RecentPicturesKeeper keeper(dataFolder, writer);
        QVERIFY(QTest::qWaitFor([&] { return keeper.isRead(); }, 10000));
        keeper.filePlayed("/p/one.png", BoardSize {3, 3});
        keeper.filePlayed("/p/two.png", BoardSize {4, 4});
        // Applies to the picture played last: two.png goes from 4 by 4 to 5 by 6 and is then
        // marked won, while one.png keeps 3 by 3 and no win.
        keeper.gameStarted(BoardSize {5, 6});
        keeper.gameWon(BoardSize {5, 6});
        keeper.setLastGroup(PictureGroup::Recent);
        keeper.setCollectionPicture(QStringLiteral("harbour.png"));
        // A pasted picture is kept as a file, so it can come back.
        QImage pasted(8, 8, QImage::Format_RGB32);
        pasted.fill(Qt::red);
        // No original bytes are given, only the image, so the keeper has to encode a file itself.
        keeper.pastePlayed(QByteArray(), pasted, BoardSize {2, 2});
        QVERIFY(waitIdle(writer));
        const QByteArray pastedPath = keeper.choices().recent.first().nativePath;
        QVERIFY(pastedPath.startsWith(QFile::encodeName(pastedPicturesFolder(dataFolder))));
        QCOMPARE(QImage(QFile::decodeName(pastedPath)).pixel(3, 3), QColor(Qt::red).rgb());
    }
    const std::optional<PictureChoices> written
        = pictureChoicesFromText(QString::fromUtf8(fileBytes(pictureChoicesPath(dataFolder))));
    QVERIFY(written);
    QCOMPARE(written->lastGroup, PictureGroup::Recent);
    QCOMPARE(written->collectionPicture, QStringLiteral("harbour.png"));
    QCOMPARE(written->recent.size(), 3);
    QCOMPARE(written->recent[1], picture("/p/two.png", 5, 6, true));
    QCOMPARE(written->recent[2], picture("/p/one.png", 3, 3, false));
    // Only the file itself is left behind: no temporary files.
    QCOMPARE(QDir(dataFolder).entryList(QDir::Files), QStringList {QStringLiteral("recent-pictures.txt")});

    // A new keeper reads what the last one wrote; a paste that falls off
    // the list takes its copy with it.
    RecentPicturesKeeper keeper(dataFolder, writer);
    QVERIFY(QTest::qWaitFor([&] { return keeper.isRead(); }, 10000));
    QCOMPARE(keeper.choices(), *written);
    const QString pastedCopy = QFile::decodeName(written->recent[0].nativePath);
    QVERIFY(QFile::exists(pastedCopy));
    // The paste is the newest of three old entries and so the last to go: 21 new paths fill the
    // list, the 22nd drops one.png, the 23rd two.png and the 24th the paste.
    for (int i = 0; i < RecentPicturesMax; ++i)
        keeper.filePlayed(QStringLiteral("/q/%1.png").arg(i).toUtf8(), BoardSize {4, 4});
    // Removing the copy has to be waited for just like a write.
    QVERIFY(waitIdle(writer));
    QVERIFY(!QFile::exists(pastedCopy));
}

void TestRecentPictures::changesBeforeTheReadAreKept()
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + QLatin1Char('/');
    PictureChoices before;
    before.recent = {picture("/old.png")};
    QFile file(pictureChoicesPath(dataFolder));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pictureChoicesToText(before).toUtf8());
    file.close();

    FileWriter writer;
    RecentPicturesKeeper keeper(dataFolder, writer);
    // Played before the file is back from the writer's thread.
    keeper.filePlayed("/new.png", BoardSize {3, 3});
    // Makes sure the picture above really was played before the read came back; otherwise the test
    // would pass without covering that case.
    QVERIFY(!keeper.isRead());
    QVERIFY(QTest::qWaitFor([&] { return keeper.isRead(); }, 10000));
    // The early change goes in front of what the file held, rather than replacing it or being
    // replaced by it.
    QCOMPARE(pathsOf(keeper.choices().recent), (QList<QByteArray> {"/new.png", "/old.png"}));
    QVERIFY(waitIdle(writer));
    const auto written = pictureChoicesFromText(QString::fromUtf8(fileBytes(pictureChoicesPath(dataFolder))));
    QVERIFY(written);
    // The merged list must reach the disk too, not just the entry played early.
    QCOMPARE(*written, keeper.choices());
}

void TestRecentPictures::pastedBytesAreKeptAsTheyCame()
{
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + QLatin1Char('/');
    FileWriter writer;
    RecentPicturesKeeper keeper(dataFolder, writer);
    const QByteArray jpeg = fileBytes(QStringLiteral(TILVARO_FIXTURES "/pictures/small.jpg"));
    // A missing fixture reads as empty bytes, which would turn the call below into a paste of
    // nothing.
    QVERIFY(!jpeg.isEmpty());
    // The image is null, so the kept file can come only from the bytes.
    keeper.pastePlayed(jpeg, QImage(), BoardSize {4, 4});
    QVERIFY(waitIdle(writer));
    const QString kept = QFile::decodeName(keeper.choices().recent.first().nativePath);
    // Named for what it is, byte for byte what the other program handed over.
    QVERIFY2(kept.endsWith(QLatin1String(".jpg")), qPrintable(kept));
    QCOMPARE(fileBytes(kept), jpeg);
}

// Runs on a QCoreApplication, so no display is needed; QImage works without one.
QTEST_GUILESS_MAIN(TestRecentPictures)
#include "tst_recentpictures.moc"
