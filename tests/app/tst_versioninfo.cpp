// Reading the version note back from ELF files.
#include "app/versioninfo.h"
#include "common/errors.h"
#include "fixturepaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
    TEXEVersionData d;
    readVersionData(QStringLiteral(GAME_EXE), d);
    QCOMPARE(d.CompanyName, QStringLiteral("Tambrix"));
    QCOMPARE(d.ProductName, QStringLiteral("Tilvaro"));
    QCOMPARE(d.FileVersion, QStringLiteral("1.0.0.0"));
    QCOMPARE(readFileVersionMS(QStringLiteral(GAME_EXE)), 0x00010000u);
}

void TestVersionInfo::onlyFirstTranslationIsRead()
{
    TEXEVersionData d;
    readVersionData(QStringLiteral(NOTE_MULTI), d);
    QCOMPARE(d.CompanyName, QStringLiteral("First Co"));
    QCOMPARE(d.FileDescription, QStringLiteral("First description"));
    QCOMPARE(d.FileVersion, QStringLiteral("2.15.3.7"));
    QCOMPARE(d.InternalName, QStringLiteral("first"));
    QCOMPARE(d.LegalCopyright, QStringLiteral("(c) First"));
    QCOMPARE(d.LegalTrademarks, QStringLiteral("TM First"));
    QCOMPARE(d.OriginalFileName, QStringLiteral("first.exe"));
    QCOMPARE(d.ProductName, QStringLiteral("First Product"));
    QCOMPARE(d.ProductVersion, QStringLiteral("2.15"));
    QCOMPARE(d.Comments, QStringLiteral("first comments"));
    QCOMPARE(d.PrivateBuild, QStringLiteral("pb1"));
    QCOMPARE(d.SpecialBuild, QStringLiteral("sb1"));
}

void TestVersionInfo::missingStringsLeaveFieldsUntouched()
{
    TEXEVersionData empty;
    readVersionData(QStringLiteral(NOTE_MISSING), empty);
    QCOMPARE(empty.ProductName, QStringLiteral("Puzzle Deluxe"));
    QCOMPARE(empty.Comments, QStringLiteral("x"));
    QVERIFY(empty.PrivateBuild.isEmpty());
    QVERIFY(empty.SpecialBuild.isEmpty());

    TEXEVersionData prefilled;
    prefilled.PrivateBuild = QStringLiteral("kept");
    prefilled.SpecialBuild = QStringLiteral("kept too");
    readVersionData(QStringLiteral(NOTE_MISSING), prefilled);
    QCOMPARE(prefilled.PrivateBuild, QStringLiteral("kept"));
    QCOMPARE(prefilled.SpecialBuild, QStringLiteral("kept too"));
    QCOMPARE(prefilled.CompanyName, QStringLiteral("Tambrix"));
}

void TestVersionInfo::fileVersionWords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("1.0.0.0") << QStringLiteral(NOTE_MISSING) << quint32(0x00010000);
    QTest::newRow("2.15.3.7 keeps major and minor") << QStringLiteral(NOTE_MULTI) << quint32(0x0002000F);
    QTest::newRow("no note") << QStringLiteral(TILVARO_FIXTURES "/pictures/small.png") << quint32(0xFFFFFFFF);
    QTest::newRow("no file") << QStringLiteral("/nonexistent/tilvaro") << quint32(0xFFFFFFFF);
}

void TestVersionInfo::fileVersionWords()
{
    QFETCH(QString, file);
    QFETCH(quint32, expected);
    QCOMPARE(readFileVersionMS(file), expected);
}

void TestVersionInfo::fileWithoutNoteRaisesAndWritesNothing_data()
{
    QTest::addColumn<QString>("file");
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
    TEXEVersionData d;
    d.CompanyName = QStringLiteral("before");
    try {
        readVersionData(file, d);
        QFAIL("expected an OsError");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), code);
        QVERIFY(std::strlen(e.what()) > 0);
    }
    QCOMPARE(d.CompanyName, QStringLiteral("before"));
    QVERIFY(d.ProductName.isEmpty());
}

void TestVersionInfo::damagedImagesNeverCrash()
{
    QFile f(QStringLiteral(NOTE_MULTI));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray image = f.readAll();
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.constData());
    QVERIFY(!findPackageNote(bytes, std::size_t(image.size())).isEmpty());

    // Every truncation: either no note or the whole note, never a read past the end.
    for (int n = 0; n < image.size(); n += 7) {
        const QByteArray cut = image.left(n);
        const QByteArray note
            = findPackageNote(reinterpret_cast<const unsigned char *>(cut.constData()), std::size_t(n));
        QVERIFY(note.isEmpty() || note.startsWith("{\"fileVersion\""));
    }
    // Scribbled header fields: offsets and counts pointing anywhere.
    QByteArray scribbled = image;
    for (int offset : {0x20, 0x28, 0x3a, 0x3c, 0x3e}) { // e_phoff, e_shoff, e_shentsize, e_shnum, e_shstrndx
        for (unsigned char v : {0x00, 0x7f, 0xff}) {
            scribbled = image;
            for (int k = 0; k < 8 && offset + k < scribbled.size(); ++k)
                scribbled[offset + k] = char(v);
            findPackageNote(
                reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
        }
    }
    // A note table whose sizes overflow: write huge namesz/descsz over every 4-byte slot in turn.
    QTemporaryDir dir;
    for (int pos = 0; pos + 4 <= image.size(); pos += 4) {
        scribbled = image;
        const quint32 huge = 0xfffffff0u;
        std::memcpy(scribbled.data() + pos, &huge, 4);
        findPackageNote(reinterpret_cast<const unsigned char *>(scribbled.constData()), std::size_t(scribbled.size()));
    }
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
