// Reading the version note back from ELF files.
#include "common/errors.h"
#include "fixturepaths.h"
#include "startup/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Checks that the version strings stored as a note in an ELF file are read back, and what happens
// when the note is absent or damaged. findPackageNotes() searches raw bytes in memory;
// readVersionData() fills a VersionStrings or throws an OsError; readFileVersionMajorMinor()
// answers 0xFFFFFFFF instead of throwing; readAppIdentity() combines names, version text and data
// folder. The fixture files come in through macros, and the running test program itself serves as
// an ELF file without the note.
class TestVersionInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void gameExecutableCarriesItsNames();
    void linkersPackageNoteIsPassedOver();
    void onlyFirstTranslationIsRead();
    void missingStringsLeaveFieldsUntouched();
    void fileVersionWords_data();
    void fileVersionWords();
    void fileWithoutNoteRaisesAndWritesNothing_data();
    void fileWithoutNoteRaisesAndWritesNothing();
    void damagedImagesNeverCrash();
    void noNoteAndReadOnlyProgramFolder();
};

void TestVersionInfo::gameExecutableCarriesItsNames()
{
    VersionStrings d;
    readVersionData(QStringLiteral(GAME_EXE), d);
    QCOMPARE(d.companyName, QStringLiteral("Tambrix"));
    QCOMPARE(d.productName, QStringLiteral("Tilvaro"));
    QCOMPARE(d.fileVersion, QStringLiteral("1.0.0.0"));
    QCOMPARE(readFileVersionMajorMinor(QStringLiteral(GAME_EXE)), 0x00010000u);
}

void TestVersionInfo::linkersPackageNoteIsPassedOver()
{
    const QString program = QStringLiteral(NOTE_DISTRO);
    if (program.isEmpty())
        QSKIP("this linker writes no package notes of its own");
    QFile file(program);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    const QList<QByteArray> notes
        = findPackageNotes(reinterpret_cast<const unsigned char *>(image.constData()), std::size_t(image.size()));
    // The fixture is only worth something while the linker's note comes first.
    QCOMPARE(notes.size(), 2);
    // The identity read below must therefore come from the second note, although the first is a
    // package note as well.
    QVERIFY2(notes.first().contains("\"type\":\"deb\""), notes.first().constData());

    QTemporaryDir dir;
    // A writable folder is passed as the program's folder, so the choice of data folder has no
    // need to fall back to the per-user location.
    const AppIdentity identity = readAppIdentity(program, dir.path());
    QCOMPARE(identity.companyName, QStringLiteral("Tambrix"));
    QCOMPARE(identity.productName, QStringLiteral("Tilvaro"));
    QCOMPARE(identity.version, QStringLiteral("1.0"));
    QCOMPARE(identity.title, QStringLiteral("Tambrix - Tilvaro"));
}

void TestVersionInfo::onlyFirstTranslationIsRead()
{
    VersionStrings d;
    readVersionData(QStringLiteral(NOTE_MULTI), d);
    // The expected texts all differ from each other, so two fields filled the wrong way round
    // would fail too.
    QCOMPARE(d.companyName, QStringLiteral("First Co"));
    QCOMPARE(d.fileDescription, QStringLiteral("First description"));
    QCOMPARE(d.fileVersion, QStringLiteral("2.15.3.7"));
    QCOMPARE(d.internalName, QStringLiteral("first"));
    QCOMPARE(d.legalCopyright, QStringLiteral("(c) First"));
    QCOMPARE(d.legalTrademarks, QStringLiteral("TM First"));
    QCOMPARE(d.originalFileName, QStringLiteral("first.exe"));
    QCOMPARE(d.productName, QStringLiteral("First Product"));
    QCOMPARE(d.productVersion, QStringLiteral("2.15"));
    QCOMPARE(d.comments, QStringLiteral("first comments"));
    QCOMPARE(d.privateBuild, QStringLiteral("pb1"));
    QCOMPARE(d.specialBuild, QStringLiteral("sb1"));
}

void TestVersionInfo::missingStringsLeaveFieldsUntouched()
{
    VersionStrings empty;
    readVersionData(QStringLiteral(NOTE_MISSING), empty);
    QCOMPARE(empty.productName, QStringLiteral("Puzzle Deluxe"));
    QCOMPARE(empty.comments, QStringLiteral("x"));
    QVERIFY(empty.privateBuild.isEmpty());
    QVERIFY(empty.specialBuild.isEmpty());

    // Strings the note lacks must not clear what the caller put in beforehand. The company name,
    // which the note does have, shows that the file was really read.
    VersionStrings prefilled;
    prefilled.privateBuild = QStringLiteral("kept");
    prefilled.specialBuild = QStringLiteral("kept too");
    readVersionData(QStringLiteral(NOTE_MISSING), prefilled);
    QCOMPARE(prefilled.privateBuild, QStringLiteral("kept"));
    QCOMPARE(prefilled.specialBuild, QStringLiteral("kept too"));
    QCOMPARE(prefilled.companyName, QStringLiteral("Tambrix"));
}

void TestVersionInfo::fileVersionWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("1.0.0.0") << QStringLiteral(NOTE_MISSING) << quint32(0x00010000);
    // 2 in the upper half and 15 (0x0F) in the lower; the 3 and the 7 are dropped.
    QTest::newRow("2.15.3.7 keeps major and minor") << QStringLiteral(NOTE_MULTI) << quint32(0x0002000F);
    QTest::newRow("no note") << QStringLiteral(TILVARO_FIXTURES "/pictures/small.png") << quint32(0xFFFFFFFF);
    QTest::newRow("no file") << QStringLiteral("/nonexistent/tilvaro") << quint32(0xFFFFFFFF);
}

void TestVersionInfo::fileVersionWords()
{
    QFETCH(QString, file);
    QFETCH(quint32, expected);
    QCOMPARE(readFileVersionMajorMinor(file), expected);
}

void TestVersionInfo::fileWithoutNoteRaisesAndWritesNothing_data()
{
    QTest::addColumn<QString>("file");
    // The errno value the error must carry: ENODATA when the file was read but holds no note,
    // ENOENT when there is no file.
    QTest::addColumn<int>("code");
    // This test program is an ELF file without our note.
    QTest::newRow("ELF without note") << QCoreApplication::applicationFilePath() << ENODATA;
    QTest::newRow("not an ELF file") << QStringLiteral(TILVARO_FIXTURES "/pictures/small.png") << ENODATA;
    QTest::newRow("empty file") << QStringLiteral(TILVARO_FIXTURES "/pictures/empty.jpg") << ENODATA;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/tilvaro") << ENOENT;
}

void TestVersionInfo::fileWithoutNoteRaisesAndWritesNothing()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    VersionStrings d;
    // Filled in advance to show that a failed read leaves the caller's data as it was.
    d.companyName = QStringLiteral("before");
    try {
        readVersionData(file, d);
        QFAIL("expected an OsError");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), code);
        QVERIFY(std::strlen(e.what()) > 0);
    }
    QCOMPARE(d.companyName, QStringLiteral("before"));
    QVERIFY(d.productName.isEmpty());
}

// Only the truncation loop looks at results. In the two loops after it, coming back from every
// call is the whole test.
void TestVersionInfo::damagedImagesNeverCrash()
{
    QFile f(QStringLiteral(NOTE_MULTI));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.constData());
    // The undamaged image yields exactly one note, so the loops below start from a file whose note
    // is really found.
    QCOMPARE(findPackageNotes(bytes, std::size_t(image.size())).size(), 1);

    // Every truncation: either no note or the whole note, never a read past the end.
    for (int n = 0; n < image.size(); n += 7) {
        // A copy of exactly n bytes, so the buffer itself ends at the cut. The lengths run 0, 7,
        // 14 and so on, and therefore also end inside multi-byte fields.
        const QByteArray cut = image.left(n);
        const QList<QByteArray> notes
            = findPackageNotes(reinterpret_cast<const unsigned char *>(cut.constData()), std::size_t(n));
        for (const QByteArray &note : notes)
            QVERIFY(note.startsWith("{\"fileVersion\""));
    }
    // Scribbled header fields: offsets and counts pointing anywhere.
    QByteArray scribbled = image;
    // Offsets in the 64-bit ELF header. Eight bytes cover all of e_phoff or e_shoff; from 0x3a on
    // they also run over the two-byte fields that follow.
    for (int offset : {0x20, 0x28, 0x3a, 0x3c, 0x3e}) { // e_phoff, e_shoff, e_shentsize, e_shnum, e_shstrndx
        // Zero, a huge positive number and all ones, the last of which wraps round as soon as
        // anything is added to it.
        for (const char v : {'\x00', '\x7f', '\xff'}) {
            scribbled = image;
            for (int k = 0; k < 8 && offset + k < scribbled.size(); ++k)
                scribbled[offset + k] = v;
            findPackageNotes(
                reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
        }
    }
    // A note table whose sizes overflow: write huge namesz/descsz over every 4-byte slot in turn.
    QTemporaryDir dir;
    // Each round copies and searches the whole image, so the time grows with the square of its
    // size: 100 KB would mean 25600 rounds. The fixture has to stay small.
    for (int pos = 0; pos + 4 <= image.size(); pos += 4) {
        scribbled = image;
        // In 32 bits, adding 16 to this gives 0, so a bounds check calculated in that width would
        // let it through.
        const quint32 huge = 0xfffffff0u;
        // The assignment above only shares the bytes; data() makes scribbled a copy of its own
        // first, which keeps image intact for the next round.
        std::memcpy(scribbled.data() + pos, &huge, 4);
        findPackageNotes(reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
    }
}

void TestVersionInfo::noNoteAndReadOnlyProgramFolder()
{
    // This test program carries no note; its "folder" here is a file, so
    // nobody, root included, may write into it.
    QTemporaryDir dir;
    QFile programFolder(dir.filePath(QStringLiteral("program")));
    QVERIFY(programFolder.open(QIODevice::WriteOnly));
    programFolder.close();
    // Unlike readVersionData(), this must not throw when there is no note: the names stay empty
    // and the version text is that of 0xFFFFFFFF.
    const AppIdentity identity = readAppIdentity(QCoreApplication::applicationFilePath(), programFolder.fileName());
    QVERIFY(identity.companyName.isEmpty() && identity.productName.isEmpty());
    QCOMPARE(identity.version, QStringLiteral("65535.65535"));
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With neither company nor product known, the folder takes the program's file name.
    const QString own = base + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(identity.dataFolder, own + QLatin1Char('/'));
    QVERIFY(QFileInfo(own).isDir());
    // The folder was created by the call above and would otherwise be there already on the next
    // run, hiding a failure to create it.
    QVERIFY(QDir(own).removeRecursively());
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
