// The data folder choice and the version text.
#include "startup/datafolder.h"
#include "startup/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Tries the choice of data folder on real folders in the file system, and the version text on
// plain numbers. A writable program folder is itself the data folder; otherwise a folder under the
// per-user data location is made from the company, product and program names. The tests build
// their folders in a QTemporaryDir of their own, but the fallback writes to the per-user location,
// which is why test mode is switched on before any of them runs.
class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves QStandardPaths to a place apart from the user's real data, which the
    // fallback test creates folders in and deletes from.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void writableFolderLeavesNoProbe();
    void strayProbeFileChangesNothing();
    void missingFolderIsNotWritable();
    void dataFolderIsExecutableFolderWhenWritable();
    void dataFolderFallsBackToPerUserFolder_data();
    void dataFolderFallsBackToPerUserFolder();
    void appVersion_data();
    void appVersion();
    void folderNamedInNoTextIsReached();
};

void TestDataFolder::writableFolderLeavesNoProbe()
{
    QTemporaryDir dir;
    QVERIFY(isFolderWritable(dir.path()));
    QVERIFY(isFolderWritable(dir.path() + QLatin1Char('/')));
    // Hidden is in the filter so that a leftover whose name starts with a dot would show as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestDataFolder::strayProbeFileChangesNothing()
{
    // A file left under the name a fixed probe would use neither moves the
    // data folder nor goes away.
    QTemporaryDir dir;
    QFile probe(dir.filePath(QStringLiteral("chk.tmp")));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.write("someone else's");
    probe.close();
    QVERIFY(isFolderWritable(dir.path()));
    QCOMPARE(chooseDataFolder(dir.path(), QStringLiteral("Co"), QStringLiteral("Pr"), QStringLiteral("prog")),
        dir.path() + QLatin1Char('/'));
    // The listing must be exactly this one file: neither removed nor joined by another.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {QStringLiteral("chk.tmp")});
    // Reading the text back shows that the file was not truncated or overwritten under its old
    // name.
    QVERIFY(probe.open(QIODevice::ReadOnly));
    QCOMPARE(probe.readAll(), QByteArray("someone else's"));
}

void TestDataFolder::missingFolderIsNotWritable()
{
    QVERIFY(!isFolderWritable(QStringLiteral("/nonexistent/folder")));
}

void TestDataFolder::dataFolderIsExecutableFolderWhenWritable()
{
    QTemporaryDir dir;
    QCOMPARE(
        chooseDataFolder(dir.path(), QStringLiteral("Tambrix"), QStringLiteral("Tilvaro"), QStringLiteral("tilvaro")),
        dir.path() + QLatin1Char('/'));
}

void TestDataFolder::dataFolderFallsBackToPerUserFolder_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected"); // below the per-user data folder
    const QString program = QStringLiteral("tilvaro-bin");
    QTest::newRow("both names") << u"Tambrix"_s << u"Tilvaro"_s << program << u"Tambrix/Tilvaro/"_s;
    QTest::newRow("no names: the program's file name") << QString() << QString() << program << u"tilvaro-bin/"_s;
    // The program's name stands in for a missing product but not for a missing company, as the
    // next row shows.
    QTest::newRow("no product") << u"Tambrix"_s << QString() << program << u"Tambrix/tilvaro-bin/"_s;
    QTest::newRow("no company") << QString() << u"Tilvaro"_s << program << u"Tilvaro/"_s;
    // A name of dots or with a slash in it counts as missing, so the folder cannot land outside
    // the per-user location. Both names drop out here and the program's name is left.
    QTest::newRow("names that climb out") << u".."_s << u".."_s << program << u"tilvaro-bin/"_s;
    QTest::newRow("dot names") << u"."_s << u"."_s << program << u"tilvaro-bin/"_s;
    QTest::newRow("slashes in the names") << u"a/b"_s << u"/"_s << program << u"tilvaro-bin/"_s;
    // With nothing to build from, a fixed name is used, so the result is never the bare per-user
    // folder.
    QTest::newRow("no name at all") << QString() << QString() << QString() << u"Tilvaro/"_s;
}

void TestDataFolder::dataFolderFallsBackToPerUserFolder()
{
    QFETCH(QString, company);
    QFETCH(QString, product);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    // A program "folder" nobody may write into, root included: a file.
    QTemporaryDir dir;
    // Taking away write permission would not stop root, but nobody can create an entry below a
    // regular file.
    QFile notAFolder(dir.filePath(QStringLiteral("program")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString chosen = chooseDataFolder(notAFolder.fileName(), company, product, program);
    QCOMPARE(chosen, base + QLatin1Char('/') + expected);
    // The choice also creates the folder, with its parents.
    QVERIFY(QDir(chosen).exists());
    // Removes from the first name down: for "Tambrix/Tilvaro/" that is "Tambrix", so no later row
    // finds a folder left by this one. Each expected value must start with a name, since an empty
    // first part would remove the whole base.
    QVERIFY(QDir(base + QLatin1Char('/') + expected.section(QLatin1Char('/'), 0, 0)).removeRecursively());
}

void TestDataFolder::appVersion_data()
{
    QTest::addColumn<quint32>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.0") << quint32(0x00010000) << QStringLiteral("1.0");
    // The high 16 bits are the major number and the low 16 the minor: 0x0002 gives 2 and 0x000F
    // gives 15.
    QTest::newRow("2.15") << quint32(0x0002000F) << QStringLiteral("2.15");
    // Both halves are read as unsigned, so all bits set gives 65535 twice and not -1.
    QTest::newRow("unreadable") << quint32(0xFFFFFFFF) << QStringLiteral("65535.65535");
}

void TestDataFolder::appVersion()
{
    QFETCH(quint32, ms);
    QFETCH(QString, text);
    QCOMPARE(formatAppVersion(ms), text);
}

void TestDataFolder::folderNamedInNoTextIsReached()
{
    // Two folders whose names read alike as text: each is reached as
    // itself, and is the data folder of a program in it.
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    // Neither byte is valid UTF-8, so both names decode to the same replacement character. That is
    // why the folder and the file are made with POSIX calls on the bytes.
    for (const QByteArray &name : {QByteArray("/g\xff"), QByteArray("/g\xfe")}) {
        QVERIFY(::mkdir((base + name).constData(), 0700) == 0);
        QFile mark(QFile::decodeName(base + name + "/mark"));
        QVERIFY(!mark.exists());
        const int fd = ::open((base + name + "/mark").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Each mark holds its own folder's name, so the read below tells which of the two folders
        // was reached.
        QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
        ::close(fd);
        const QString folder = reachableFolder(base + name);
        QFile reached(folder + QStringLiteral("/mark"));
        QVERIFY(reached.open(QIODevice::ReadOnly));
        QCOMPARE(reached.readAll(), name);
        const QString data = chooseDataFolder(folder, QStringLiteral("Co"), QStringLiteral("Pr"), QStringLiteral("p"));
        QCOMPARE(data, folder + QLatin1Char('/'));
    }
    // A name that reads as text stays as it is; a folder not there is
    // reached nowhere.
    QCOMPARE(reachableFolder(base), dir.path());
    // An empty string is the answer for a folder that cannot be reached.
    QCOMPARE(reachableFolder(base + "/missing \xff"), QString());
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
