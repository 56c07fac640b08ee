// The player's small files at the lowest level: only regular files are read
// and written (a FIFO never holds the game, a link never leads a write onto
// a device or somebody else's file), and a write on a full disk fails whole,
// leaving the old file as it was.
#include "common/errors.h"
#include "testfiles.h"
#include "tmpfssandbox.h"
#include "userdata/userfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Old = "the old file\n";
const QByteArray New = "the new file, longer than the old one\n";

// The outcomes of readSmallFile(): the content, an empty optional, an UnusableFileError, or an
// OsError for things it will not read from.
enum class Read { Bytes, Missing, Unusable, Refused };
// WrittenThrough means that the path is a link which stays a link while its target receives the
// new content.
enum class Write { Written, WrittenThrough, Refused };

// Sorted by name so that the lists can be compared directly. Hidden and System entries are
// included, as a leftover temporary file, a FIFO or a dangling link would otherwise go unseen.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool isFifo(const QString &path)
{
    // lstat looks at the entry itself, so a link to a FIFO does not count as one.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}
} // namespace

// Needed so that the expected outcomes can be columns of a test table.
Q_DECLARE_METATYPE(Read)
Q_DECLARE_METATYPE(Write)

class TestUserFiles : public QObject {
    Q_OBJECT
private slots:
    // The two slots ending in InSandbox hold the steps for conditions that need a prepared
    // environment. The tests named before them set that up and pass their name to
    // runInTmpfsSandbox(), so renaming such a slot means changing that string too.
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void writeKeepsTheModeAndLeavesNoTemporary();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void fullDiskInSandbox();
    void lockKeepsOtherCopiesWaiting();
    void unreadableFileIsSetAside();
    void unreadableInSandbox();
};

void TestUserFiles::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("what"); // what stands at the path
    QTest::addColumn<Read>("read");
    QTest::addColumn<Write>("write");
    QTest::newRow("nothing") << u"nothing"_s << Read::Missing << Write::Written;
    QTest::newRow("a regular file") << u"file"_s << Read::Bytes << Write::Written;
    QTest::newRow("a folder") << u"folder"_s << Read::Unusable << Write::Refused;
    QTest::newRow("a FIFO") << u"fifo"_s << Read::Refused << Write::Refused;
    // Writing succeeds although the mode grants nothing, since the old file is replaced and not
    // opened for writing.
    QTest::newRow("a file that may not be read") << u"unreadable"_s << Read::Unusable << Write::Written;
    QTest::newRow("a link to a file of the user's") << u"link to own file"_s << Read::Bytes << Write::WrittenThrough;
    QTest::newRow("a link to a FIFO") << u"link to fifo"_s << Read::Refused << Write::Refused;
    // A folder reached through a link is refused when read, while a folder at the path itself
    // counts as unusable.
    QTest::newRow("a link to a folder") << u"link to folder"_s << Read::Refused << Write::Refused;
    QTest::newRow("a link to somebody else's file") << u"link to foreign file"_s << Read::Refused << Write::Refused;
    // Not the same as nothing at the path: the read throws instead of reporting a missing file,
    // and the write does not create the link's target.
    QTest::newRow("a link to nothing") << u"dangling link"_s << Read::Refused << Write::Refused;
}

void TestUserFiles::onlyRegularFiles()
{
    QFETCH(QString, what);
    QFETCH(Read, read);
    QFETCH(Write, write);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/file.txt"_s);
    const QString elsewhere = dir.filePath(u"elsewhere/target"_s);
    // The path and the link's target lie in separate folders, so each listing shows what a write
    // left in that one.
    QVERIFY(QDir().mkpath(dir.filePath(u"data"_s)) && QDir().mkpath(dir.filePath(u"elsewhere"_s)));
    const QByteArray path8 = QFile::encodeName(path);
    const QByteArray elsewhere8 = QFile::encodeName(elsewhere);
    if (what == u"file")
        ::write(path, Old);
    else if (what == u"unreadable") {
        ::write(path, Old);
        QVERIFY(QFile::setPermissions(path, {}));
        // Tries the effect of the permissions instead of checking the user id, because a
        // privileged user can open the file whatever its mode is.
        if (QFile file(path); file.open(QIODevice::ReadOnly))
            QSKIP("the permissions don't keep this user (root) from reading");
    } else if (what == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (what == u"fifo")
        QCOMPARE(::mkfifo(path8.constData(), 0600), 0);
    else if (what.startsWith(u"link") || what == u"dangling link") {
        if (what == u"link to own file" || what == u"link to foreign file")
            ::write(elsewhere, Old);
        else if (what == u"link to fifo")
            QCOMPARE(::mkfifo(elsewhere8.constData(), 0600), 0);
        else if (what == u"link to folder")
            QVERIFY(QDir().mkpath(elsewhere));
        // chown follows a path to its file, so this changes the target's owner; the link made next
        // still belongs to the user running the test.
        if (what == u"link to foreign file" && ::chown(elsewhere8.constData(), 65534, 65534) != 0)
            QSKIP("only root can give a file to somebody else");
        QCOMPARE(::symlink(elsewhere8.constData(), path8.constData()), 0);
    }
    // Taken once the scene is set and before anything is read or written, for comparison after a
    // refused write.
    const QStringList before = entriesOf(dir.filePath(u"data"_s));

    // Reading comes first, while the old content still stands there. Its 13 bytes are far below
    // the limit of 1000, so size plays no part in the result.
    switch (read) {
    case Read::Bytes: QCOMPARE(readSmallFile(path, 1000), std::optional(Old)); break;
    case Read::Missing: QCOMPARE(readSmallFile(path, 1000), std::nullopt); break;
    case Read::Unusable: QVERIFY_THROWS_EXCEPTION(UnusableFileError, readSmallFile(path, 1000)); break;
    case Read::Refused: QVERIFY_THROWS_EXCEPTION(OsError, readSmallFile(path, 1000)); break;
    }

    if (write == Write::Refused) {
        try {
            writeFileAtomically(path, New);
            QFAIL("written");
        } catch (const OsError &e) {
            // The message must name the path the caller gave, even where the trouble lies with a
            // link's target.
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
        // What stood there stands as it was.
        QCOMPARE(entriesOf(dir.filePath(u"data"_s)), before);
        if (what == u"fifo")
            QVERIFY(isFifo(path));
        if (what == u"link to fifo")
            QVERIFY(isFifo(elsewhere));
        if (what.startsWith(u"link") || what == u"dangling link")
            QCOMPARE(QFileInfo(path).symLinkTarget(), elsewhere);
        if (what == u"link to foreign file")
            QCOMPARE(contentOf(elsewhere), Old);
    } else {
        writeFileAtomically(path, New);
        // The replacement took over the mode that grants nothing, so the test has to open it up
        // before it can check the content.
        if (what == u"unreadable") // keeps its mode
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(contentOf(path), New);
        if (write == Write::WrittenThrough) {
            // The link stays a link; its target was replaced in its own folder.
            QCOMPARE(QFileInfo(path).symLinkTarget(), elsewhere);
            QCOMPARE(contentOf(elsewhere), New);
            QCOMPARE(entriesOf(dir.filePath(u"elsewhere"_s)), QStringList {u"target"_s});
        }
        QCOMPARE(entriesOf(dir.filePath(u"data"_s)), QStringList {u"file.txt"_s});
    }
}

void TestUserFiles::writeKeepsTheModeAndLeavesNoTemporary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"file.txt"_s);
    writeFileAtomically(path, Old);
    // A new file is for its owner alone. Qt reports the rights of the owner and of the current
    // user separately, so mode 0600 appears as 0x6000 | 0x0600 = 0x6600.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Adds group reading, which a newly made file would not have, so its presence after the second
    // write shows that the mode was carried over: 0640 appears as 0x6640.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    writeFileAtomically(path, New);
    QCOMPARE(contentOf(path), New);
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    QCOMPARE(entriesOf(dir.path()), QStringList {u"file.txt"_s});
}

void TestUserFiles::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("freeBytes"); // left free on the disk before the write
    QTest::newRow("full") << 0;
    QTest::newRow("one block free") << 4096;
}

void TestUserFiles::fullDiskKeepsTheOldFile()
{
    QFETCH(int, freeBytes);
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The slot runs in a process of its own and cannot see this table row, so the values travel in
    // environment variables.
    env.insert(u"TILVARO_FREE_BYTES"_s, QString::number(freeBytes));
    env.insert(u"TILVARO_DISK"_s, dir.path());
    runInTmpfsSandbox(dir.path(), 64, u"fullDiskInSandbox"_s, env);
    // Nothing reached the folder beneath the tmpfs.
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestUserFiles::fullDiskInSandbox()
{
    // QTest also calls this slot in the ordinary run, where there is no small disk to fill.
    if (!inTmpfsSandbox())
        QSKIP("runs only inside the sandbox fullDiskKeepsTheOldFile sets up");
    const QString disk = qEnvironmentVariable("TILVARO_DISK");
    const QString path = disk + u"/best-results.txt"_s;
    // The old file has to be written before the disk is filled, or there would be no room for it.
    writeFileAtomically(path, Old);
    QVERIFY(fillDisk(disk, qEnvironmentVariableIntValue("TILVARO_FREE_BYTES")));
    // Larger than what is left, so that the write fails part way or at once.
    const QByteArray large(3 * 4096, 'n');
    try {
        writeFileAtomically(path, large);
        QFAIL("written on a full disk");
    } catch (const OsError &e) {
        // The system's own error code must come through, not a general write failure.
        QCOMPARE(e.code(), ENOSPC);
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(u"Cannot write file \"%1\""_s.arg(path)), e.what());
    }
    QCOMPARE(contentOf(path), Old);
    // Only the old file and the filler remain, so the failed write took its temporary file away.
    // The extra parentheses keep the comma in the list from splitting the macro's arguments.
    QCOMPARE(entriesOf(disk), (QStringList {u"best-results.txt"_s, u"filler"_s}));
}

void TestUserFiles::lockKeepsOtherCopiesWaiting()
{
    const QString flock = QStandardPaths::findExecutable(u"flock"_s);
    if (flock.isEmpty())
        QSKIP("flock (util-linux) stands for another copy of the game");
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/"_s;
    // With -n the tool gives up at once with exit code 1 when the lock is taken; otherwise it runs
    // "true" and returns 0.
    const QStringList tryLock {u"-n"_s, folder + u"files.lock"_s, u"true"_s};
    {
        // The inner block ends the lock's life before the checks below, as its destructor gives
        // the lock up and removes the file.
        const DataFolderLock lock(folder);
        QVERIFY(lock.isHeld());
        QCOMPARE(QProcess::execute(flock, tryLock), 1);
    }
    // Gone with its holder, and free for the next.
    QCOMPARE(entriesOf(dir.path()), QStringList());
    // The tool makes the lock file itself, so the folder has to be checked for leftovers before
    // this call.
    QCOMPARE(QProcess::execute(flock, tryLock), 0);
    // Where no lock file can be made, nothing is held and nothing waits.
    QVERIFY(!DataFolderLock(folder + u"missing/"_s).isHeld());
}

void TestUserFiles::unreadableFileIsSetAside()
{
    // Root reads a file of mode 000 all the same; in a user namespace of its
    // own it may not read one whose owner it does not map.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data/best-results.txt"_s);
    // The file and the mount point get separate folders, so the tmpfs does not cover the file the
    // test is about.
    QVERIFY(QDir().mkpath(dir.filePath(u"data"_s)) && QDir().mkpath(dir.filePath(u"mount"_s)));
    ::write(path, Old);
    QVERIFY(QFile::setPermissions(path, {}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TILVARO_UNREADABLE"_s, path);
    if (::geteuid() != 0) {
        qputenv("TILVARO_UNREADABLE", QFile::encodeName(path));
        unreadableInSandbox();
    } else {
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        runInTmpfsSandbox(dir.filePath(u"mount"_s), 16, u"unreadableInSandbox"_s, env);
    }
    // Set aside once: the next start finds nothing in its place.
    QCOMPARE(entriesOf(dir.filePath(u"data"_s)), QStringList {u"best-results.txt.damaged-20261214-090507"_s});
}

void TestUserFiles::unreadableInSandbox()
{
    const QString path = qEnvironmentVariable("TILVARO_UNREADABLE");
    if (path.isEmpty())
        QSKIP("runs only inside the sandbox unreadableFileIsSetAside sets up");
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        QFAIL("the file can still be read");
    // Throwing, and not reporting a missing file, lets a caller tell a file worth setting aside
    // from one that was never there.
    QVERIFY_THROWS_EXCEPTION(UnusableFileError, readSmallFile(path, 1000));
    // A fixed time makes the new name predictable: 14 December 2026, 9:05:07 becomes the ending
    // .damaged-20261214-090507, with each part padded with zeros.
    setFileAside(path, QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    // Renaming needs rights on the folder and not on the file, so it works here, and the path then
    // reads as missing.
    QCOMPARE(readSmallFile(path, 1000), std::nullopt);
}

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
