// Reading the version note back from ELF files.
#include "app/versioninfo.h"
#include "common/errors.h"
#include "fixturepaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks three ways into the version note: readVersionData fills a struct of strings and throws
// OsError on failure, readFileVersionMajorMinor packs two numbers into one word and reports
// failure by value, and findPackageNote searches raw bytes in memory. The first two are given
// files, some with a note and some without. The last is given one good image that is cut short or
// overwritten piece by piece, where the point is that it returns at all.
class TestVersionInfo : public QObject {
    Q_OBJECT
private slots:
    void gameExecutableCarriesItsNames();
    void onlyFirstTranslationIsRead();
    void missingStringsLeaveFieldsUntouched();
    void fileVersionWords_data();
    void fileVersionWords();
    void fileWithoutNoteRaisesAndWritesNothing_data();
    void fileWithoutNoteRaisesAndWritesNothing();
    void damagedImagesNeverCrash();
};

void TestVersionInfo::gameExecutableCarriesItsNames()
{
    VersionStrings d;
    readVersionData(QStringLiteral(GAME_EXE), d);
    QCOMPARE(d.companyName, QStringLiteral("Tambrix"));
    QCOMPARE(d.productName, QStringLiteral("Tilvaro"));
    QCOMPARE(d.fileVersion, QStringLiteral("1.0.0.0"));
    // Major version in the high 16 bits, minor in the low 16: 1.0 gives 0x00010000.
    QCOMPARE(readFileVersionMajorMinor(QStringLiteral(GAME_EXE)), 0x00010000u);
}

void TestVersionInfo::onlyFirstTranslationIsRead()
{
    VersionStrings d;
    // Each field is compared, so a value taken from a later translation would show in whichever
    // field it reached.
    readVersionData(QStringLiteral(NOTE_MULTI), d);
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
    // The note has no privateBuild or specialBuild, so both stay as the caller left them: empty
    // here, "kept" in the second half.
    readVersionData(QStringLiteral(NOTE_MISSING), empty);
    QCOMPARE(empty.productName, QStringLiteral("Puzzle Deluxe"));
    QCOMPARE(empty.comments, QStringLiteral("x"));
    QVERIFY(empty.privateBuild.isEmpty());
    QVERIFY(empty.specialBuild.isEmpty());

    VersionStrings prefilled;
    prefilled.privateBuild = QStringLiteral("kept");
    prefilled.specialBuild = QStringLiteral("kept too");
    readVersionData(QStringLiteral(NOTE_MISSING), prefilled);
    QCOMPARE(prefilled.privateBuild, QStringLiteral("kept"));
    QCOMPARE(prefilled.specialBuild, QStringLiteral("kept too"));
    // Shows that the second read did take place and fills the fields the note has, so the kept
    // values are not due to a read that did nothing.
    QCOMPARE(prefilled.companyName, QStringLiteral("Tambrix"));
}

void TestVersionInfo::fileVersionWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("1.0.0.0") << QStringLiteral(NOTE_MISSING) << quint32(0x00010000);
    // 2 in the high half and 15, which is 0x0F, in the low half; the 3 and the 7 are dropped.
    QTest::newRow("2.15.3.7 keeps major and minor") << QStringLiteral(NOTE_MULTI) << quint32(0x0002000F);
    // Failure is all bits set, not an exception as with readVersionData, and does not tell a
    // missing note from a missing file.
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
    QTest::addColumn<int>("code");
    // This test program is an ELF file without our note.
    QTest::newRow("ELF without note") << QCoreApplication::applicationFilePath() << ENODATA;
    // A file that can be opened but holds no note gives ENODATA, whatever its format or length;
    // ENOENT is for a path that does not exist.
    QTest::newRow("not an ELF file") << QStringLiteral(TILVARO_FIXTURES "/pictures/small.png") << ENODATA;
    QTest::newRow("empty file") << QStringLiteral(TILVARO_FIXTURES "/pictures/empty.jpg") << ENODATA;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/tilvaro") << ENOENT;
}

void TestVersionInfo::fileWithoutNoteRaisesAndWritesNothing()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    VersionStrings d;
    d.companyName = QStringLiteral("before");
    try {
        readVersionData(file, d);
        QFAIL("expected an OsError");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), code);
        QVERIFY(std::strlen(e.what()) > 0);
    }
    // A failed read writes nothing: the preset name is still there and an empty field is still
    // empty.
    QCOMPARE(d.companyName, QStringLiteral("before"));
    QVERIFY(d.productName.isEmpty());
}

void TestVersionInfo::damagedImagesNeverCrash()
{
    QFile f(QStringLiteral(NOTE_MULTI));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.constData());
    // The undamaged image must yield its note first, or the loops below would pass without
    // reaching the code that reads one.
    QVERIFY(!findPackageNote(bytes, std::size_t(image.size())).isEmpty());

    // Every truncation: either no note or the whole note, never a read past the end.
    for (int n = 0; n < image.size(); n += 7) {
        // A buffer of its own with n bytes, so that a read too far leaves the data instead of
        // finding the rest of the image.
        const QByteArray cut = image.left(n);
        const QByteArray note
            = findPackageNote(reinterpret_cast<const unsigned char *>(cut.constData()), std::size_t(n));
        QVERIFY(note.isEmpty() || note.startsWith("{\"fileVersion\""));
    }
    // Scribbled header fields: offsets and counts pointing anywhere.
    QByteArray scribbled = image;
    for (int offset : {0x20, 0x28, 0x3a, 0x3c, 0x3e}) { // e_phoff, e_shoff, e_shentsize, e_shnum, e_shstrndx
        for (const char v : {'\x00', '\x7f', '\xff'}) {
            // Starts from the good image each time, so that damage does not add up.
            scribbled = image;
            // Eight bytes whatever the field's width: from 0x3a they cover the three 2-byte fields
            // and run two bytes past the 64-byte header.
            for (int k = 0; k < 8 && offset + k < scribbled.size(); ++k)
                scribbled[offset + k] = v;
            findPackageNote(
                reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
        }
    }
    // A note table whose sizes overflow: write huge namesz/descsz over every 4-byte slot in turn.
    QTemporaryDir dir;
    // Copies the image once per slot, so the time grows with the square of its size; keep the
    // fixture small.
    for (int pos = 0; pos + 4 <= image.size(); pos += 4) {
        scribbled = image;
        // Close enough to the top that adding 16 in 32 bits wraps round to 0, which would slip
        // past a careless bounds check.
        const quint32 huge = 0xfffffff0u;
        std::memcpy(scribbled.data() + pos, &huge, 4);
        findPackageNote(reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
    }
}

// No window is needed, but an application object is: the data for the failing files asks it for
// this program's path.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
