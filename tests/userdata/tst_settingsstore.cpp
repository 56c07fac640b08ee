// The settings store and the values kept in it, in Qt's test locations,
// never the user's files.
#include "common/appidentity.h"
#include "common/errors.h"
#include "userdata/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

#include <sys/stat.h>

using AnySetting = std::variant<TextSetting, IntegerSetting>;
// Lets a single table column hold either kind of setting. Qt Test carries column values as
// QVariant, so the variant must be a registered metatype before addColumn and QFETCH can use it.
// The macro has to stand at global scope.
Q_DECLARE_METATYPE(AnySetting)

namespace {
const QString Section = QStringLiteral("Settings");

// Puts raw bytes on disk without going through the store. QVERIFY returns from the function it
// stands in, so a failed open marks the test failed but the caller still runs on. The file is
// closed, and so flushed, when the function returns; a store opened afterwards sees the full
// content.
void writeFile(const QString &path, const QByteArray &content)
{
    // init() removes the whole tree before each run, so a test that plants a file before opening a
    // store has no folder to put it in yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Looks at the bytes on disk, past anything QSettings keeps in memory. A missing file and an empty
// one both give an empty array, so absence has to be checked with QFile::exists().
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Qt Test runs initTestCase() once, then init() before each test function and again before each
// row of its _data() table. Rows therefore share nothing on disk, only the two members below.
class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keyLocation();
    void firstStartDefaults();
    void valuesAreText();
    void everyValueUnderItsOwnName_data();
    void everyValueUnderItsOwnName();
    void integerReads_data();
    void integerReads();
    void nonTextValues_data();
    void nonTextValues();
    void garbageFile();
    void oversizedFileLeftAlone_data();
    void oversizedFileLeftAlone();
    void unwritableKey();
    void writesNeedOnlyTheirOwnFolder();
    void notARegularFile_data();
    void notARegularFile();
    void updateNotices();
    void titlesSharingAKey();

private:
    QTemporaryDir m_home;
    // Must be set before init() runs, because a QDir on an empty path means the current folder and
    // init() deletes recursively. Qt Test runs no test function if initTestCase() fails, which
    // keeps that order.
    QString m_root; // <test config>/Tambrix
};

void TestSettingsStore::initTestCase()
{
    // A home of its own: CTest runs tests side by side, and init() clears
    // the whole test configuration folder.
    QVERIFY(m_home.isValid());
    // Has to come before the first path lookup: in test mode the configuration folder is derived
    // from the home folder.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Guards the recursive delete in init(). If test mode had not taken effect, the run stops
    // here, before anything is removed.
    QVERIFY(config.contains(QStringLiteral(".qttest")));
    m_root = config + QStringLiteral("/Tambrix");
    AppIdentity id;
    id.title = QStringLiteral("Tambrix - Tilvaro");
    setAppIdentity(id);
}

// Also clears what a test left in an odd state, such as the plain file that unwritableKey() puts
// where the key folder belongs. A folder that does not exist yet is no error.
void TestSettingsStore::init()
{
    QDir(m_root).removeRecursively();
}

void TestSettingsStore::keyLocation()
{
    const QString key = md5Hex(appIdentity().title);
    QCOMPARE(settingsKeyPath(key), m_root + QStringLiteral("/ServiceModules/") + key + QStringLiteral(".ini"));

    // Two ways to the same file: from the title directly, or from its hash as a ready key.
    // openSettings() without an argument must land there too.
    QCOMPARE(appSettingsPath(appIdentity().title), settingsKeyPath(key));

    const Settings settings = openSettings();
    QCOMPARE(settings.fileName(), settingsKeyPath(key));
    QVERIFY(QFileInfo(settings.fileName()).absoluteDir().exists()); // the key is created when opened
    QCOMPARE(
        openSettings(settingsKeyPath(QStringLiteral("other"))).fileName(), settingsKeyPath(QStringLiteral("other")));
}

void TestSettingsStore::firstStartDefaults()
{
    const Settings settings = openSettings();
    // The one default checked here that is neither zero nor empty: with no stored value, update
    // notices are on.
    QCOMPARE(settings.read(Setting::ShowUpdate), 1);
    QCOMPARE(settings.read(Setting::LastUpdateCheckCount), 0);
    QCOMPARE(settings.read(Setting::LastUpdateCheck), QString());
    QCOMPARE(settings.read(Setting::CurrentURL), QString());
    QVERIFY(!QFile::exists(settings.fileName())); // reading writes nothing
}

void TestSettingsStore::valuesAreText()
{
    Settings store = openSettings();
    store.write(Setting::HowMany, 42);
    store.write(Setting::InstalledVersion, QStringLiteral("1.0"));
    store.write(Setting::LastUpdateCheck, QStringLiteral("17/03/2024"));

    // The store is still in scope here, so its values must reach the disk during write() and not
    // only when it is destroyed.
    const QString file = QString::fromUtf8(readFile(store.fileName()));
    QVERIFY2(file.contains(QStringLiteral("[Settings]")), qPrintable(file));
    QVERIFY2(file.contains(QStringLiteral("HowMany=42")), qPrintable(file));
    QVERIFY2(file.contains(QStringLiteral("InstalledVersion=1.0")), qPrintable(file));

    // Read back through a store of its own, as a later run would.
    const IniSettingsStore again(store.fileName());
    // The same entry is read as the number 42 and as the text "42": the file keeps no type, and
    // the reader chooses one.
    QCOMPARE(again.readInteger(Section, QStringLiteral("HowMany"), 0), 42);
    QCOMPARE(again.readText(Section, QStringLiteral("HowMany"), QString()), QStringLiteral("42"));
    QCOMPARE(again.readText(Section, QStringLiteral("LastUpdateCheck"), QString()), QStringLiteral("17/03/2024"));
    // Values live in their section only.
    QCOMPARE(again.readText(QStringLiteral("Other"), QStringLiteral("HowMany"), QStringLiteral("none")),
        QStringLiteral("none"));
}

void TestSettingsStore::everyValueUnderItsOwnName_data()
{
    // The names and defaults that settings files of earlier versions hold:
    // renaming one would lose the player's value.
    QTest::addColumn<AnySetting>("setting");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("defaultValue");

    // The row name doubles as the expected name in the file. Defaults are given as text so that
    // both kinds of setting fit one column; an integer default of 0 is compared as "0".
    const auto row = [](const char *name, AnySetting setting, const char *defaultValue) {
        QTest::newRow(name) << setting << QString::fromLatin1(name) << QString::fromLatin1(defaultValue);
    };
    row("Columns", Setting::Columns, "0");
    row("Rows", Setting::Rows, "0");
    row("PictureFolder", Setting::PictureFolder, "");
    row("WindowWidth", Setting::WindowWidth, "0");
    row("WindowHeight", Setting::WindowHeight, "0");
    row("Language", Setting::Language, "");
    row("ShowUpdate", Setting::ShowUpdate, "1");
    row("HowMany", Setting::HowMany, "0");
    row("InstalledVersion", Setting::InstalledVersion, "");
    row("LastUpdateCheck", Setting::LastUpdateCheck, "");
    row("LastUpdateCheckCount", Setting::LastUpdateCheckCount, "0");
    row("CurrentVersion", Setting::CurrentVersion, "");
    row("CurrentURL", Setting::CurrentURL, "");
}

void TestSettingsStore::everyValueUnderItsOwnName()
{
    QFETCH(AnySetting, setting);
    QFETCH(QString, storedName);
    QFETCH(QString, defaultValue);

    Settings settings = openSettings();
    // std::visit needs one return type for all alternatives, so integers are turned into text. The
    // lambda takes s by value on purpose: with a reference, decltype(s) would not equal
    // IntegerSetting and the wrong branch would be compiled.
    const auto readBack = [&] {
        return std::visit(
            [&](auto s) {
                if constexpr (std::is_same_v<decltype(s), IntegerSetting>)
                    return QString::number(settings.read(s));
                else
                    return settings.read(s);
            },
            setting);
    };
    QCOMPARE(readBack(), defaultValue);

    // Written through the list, found in the file under the old name.
    std::visit(
        [&](auto s) {
            // 7 and "seven" differ from every default in the table, so a write that got lost
            // cannot pass as a success.
            if constexpr (std::is_same_v<decltype(s), IntegerSetting>)
                settings.write(s, 7);
            else
                settings.write(s, QStringLiteral("seven"));
        },
        setting);
    const QString stored
        = std::holds_alternative<IntegerSetting>(setting) ? QStringLiteral("7") : QStringLiteral("seven");
    // Compares the whole file, so a write may add nothing besides its own entry. For Columns the
    // file must be exactly "[Settings]", a line break, "Columns=7" and a line break.
    QCOMPARE(readFile(settings.fileName()), QStringLiteral("[Settings]\n%1=%2\n").arg(storedName, stored).toUtf8());
    QCOMPARE(readBack(), stored);
}

// integerReads() passes 99 as the default, so a row expecting 99 means that the stored text is
// refused as a number. 2147483647 is still taken, while 2147483648, one more, gives the default
// instead of wrapping to a negative value.
void TestSettingsStore::integerReads_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("value");

    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("largest int") << QByteArray("2147483647") << 2147483647;
    // The literal 2147483648 does not fit a 32-bit int, so the smallest value is reached by
    // subtracting one from -2147483647.
    QTest::newRow("smallest int") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("too large") << QByteArray("2147483648") << 99;
    QTest::newRow("far too large") << QByteArray("99999999999999999999999") << 99;
    QTest::newRow("word") << QByteArray("yes") << 99;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("decimal point") << QByteArray("1.5") << 99;
    QTest::newRow("hex") << QByteArray("0x10") << 99;
    QTest::newRow("sign only") << QByteArray("-") << 99;
}

void TestSettingsStore::integerReads()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, value);

    // A file per row: QSettings caches files it has read and may not notice a
    // rewrite of the same size within the file system's time resolution.
    const QString path = settingsKeyPath(QStringLiteral("integers ") + QLatin1String(QTest::currentDataTag()));
    writeFile(path, "[Settings]\nShowUpdate=" + stored + "\n");
    const IniSettingsStore store(path);
    QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 99), value);
}

// Forms that QSettings does not hand back as plain text: an unquoted comma makes a string list,
// and the @ByteArray and @Variant prefixes make typed values.
void TestSettingsStore::nonTextValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("list") << QByteArray("1, 2");
    QTest::newRow("byte array") << QByteArray("@ByteArray(1)");
    QTest::newRow("typed value") << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x5)");
}

// Text that is no number falls back to the default, but a value of another type throws, whether it
// is asked for as a number or as text.
void TestSettingsStore::nonTextValues()
{
    QFETCH(QByteArray, stored);

    const QString path = settingsKeyPath(QStringLiteral("types ") + QLatin1String(QTest::currentDataTag()));
    writeFile(path, "[Settings]\nHowMany=" + stored + "\n");
    const IniSettingsStore store(path);
    QVERIFY_THROWS_EXCEPTION(DecodeError, store.readInteger(Section, QStringLiteral("HowMany"), 0));
    QVERIFY_THROWS_EXCEPTION(DecodeError, store.readText(Section, QStringLiteral("HowMany"), QString()));
}

void TestSettingsStore::garbageFile()
{
    const QString path = settingsKeyPath(QStringLiteral("garbage"));
    QByteArray junk;
    // 7919 is odd, so any 256 steps in a row give each byte value once, starting 0, 239, 222. The
    // 4096 bytes hold each value 16 times, line breaks and brackets included, and are the same on
    // every run.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) & 0xff));
    // After the junk come a section header without its closing bracket, a line with no name, and
    // an entry with no equals sign. Reads must still give the caller's default.
    writeFile(path, junk + "\n[Settings\n=\n[Settings]\nShowUpdate\n");

    IniSettingsStore store(path);
    QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
    QCOMPARE(store.readText(Section, QStringLiteral("CurrentURL"), QStringLiteral("d")), QStringLiteral("d"));
    // Writing still works and the value reads back.
    store.writeInteger(Section, QStringLiteral("ShowUpdate"), 0);
    QCOMPARE(IniSettingsStore(path).readInteger(Section, QStringLiteral("ShowUpdate"), 1), 0);
}

void TestSettingsStore::oversizedFileLeftAlone_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");
    QTest::newRow("1 GiB, sparse") << (qint64(1) << 30) << true;
    // One byte over the limit, the closest size that must be refused.
    QTest::newRow("one line just past the limit") << MaxSettingsFileBytes + 1 << false;
}

void TestSettingsStore::oversizedFileLeftAlone()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    const QString path = settingsKeyPath(QStringLiteral("oversized"));
    const QByteArray head = "[Settings]\nShowUpdate=0\nLanguage=German\n";
    // The sparse row writes only the 40-byte head and lets resize() extend it, which need not fill
    // the disk. The other row pads the head with size - 40 letters, so resize() changes nothing
    // there.
    writeFile(path, sparse ? head : head + QByteArray(size - head.size(), 'x'));
    QFile file(path);
    QVERIFY(file.resize(size));
    // Taken after resize(), which itself may change the time stamp.
    const QDateTime written = QFileInfo(path).lastModified();

    // Not parsed at all: the values in it are not taken either.
    IniSettingsStore store(path);
    // The head stores 0 and German, while the defaults passed are 1 and an empty text, so a parsed
    // value would show at once.
    QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
    QCOMPARE(store.readText(Section, QStringLiteral("Language"), QString()), QString());
    // Caught by hand because the error code and the message matter too, not only the type. QFAIL
    // leaves the function if nothing is thrown.
    try {
        store.writeInteger(Section, QStringLiteral("ShowUpdate"), 1);
        QFAIL("wrote into an oversized settings file");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), EFBIG);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot write the setting ShowUpdate to %1").arg(path));
    }
    QCOMPARE(QFileInfo(path).size(), size);
    // An unchanged time stamp also rules out a rewrite with the same content, which the size alone
    // would miss.
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QVERIFY(QFile::remove(path));
}

void TestSettingsStore::unwritableKey()
{
    // A folder where the file should be: no one, root included, can write it.
    const QString path = settingsKeyPath(QStringLiteral("blocked"));
    // Here constructing the store succeeds and reading gives the default; only the write throws.
    // In the second half openSettings() itself throws, since it has to create the folder.
    QVERIFY(QDir().mkpath(path));
    IniSettingsStore store(path);
    QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 1), 1);
    QVERIFY_THROWS_EXCEPTION(OsError, store.writeInteger(Section, QStringLiteral("ShowUpdate"), 0));

    // The key's folder cannot be made: opening fails.
    QVERIFY(QDir(m_root).removeRecursively());
    // With a plain file under the folder's name, no key path below it can be created.
    writeFile(m_root + QStringLiteral("/ServiceModules"), "a file, not a folder");
    QVERIFY_THROWS_EXCEPTION(OsError, openSettings(settingsKeyPath(QStringLiteral("anything"))));
    QVERIFY_THROWS_EXCEPTION(OsError, openSettings());
    QVERIFY_THROWS_EXCEPTION(OsError, turnUpdateNoticesOff());
    // No configuration folder at all.
    QVERIFY_THROWS_EXCEPTION(OsError, openSettings(QString()));
}

void TestSettingsStore::writesNeedOnlyTheirOwnFolder()
{
    // A temporary folder that takes nothing (a full disk, or none at all)
    // is no reason to lose a setting: the new file is made beside the old.
    const QByteArray tmp = qgetenv("TMPDIR");
    // filePath() only builds the name and creates nothing, so the folder really is missing during
    // both writes.
    qputenv("TMPDIR", QFile::encodeName(m_home.filePath(QStringLiteral("no-such-folder"))));
    Settings settings = openSettings();
    settings.write(Setting::Columns, 7);
    // The form that takes several names and texts in one call. The entries carry no section, yet
    // must be found by the typed reads below, so "3" comes back as the integer 3.
    settings.write(
        {{QStringLiteral("Rows"), QStringLiteral("3")}, {QStringLiteral("SquarePart"), QStringLiteral("1")}});
    // Put back before the checks, because a failing QCOMPARE returns at once and would leave the
    // variable changed for later tests.
    qputenv("TMPDIR", tmp);
    QCOMPARE(settings.read(Setting::Columns), 7);
    QCOMPARE(settings.read(Setting::Rows), 3);
    QCOMPARE(settings.read(Setting::SquarePart), 1);
    // Only the settings file may remain, with no temporary or lock file beside it, hidden ones
    // included.
    QCOMPARE(QDir(QFileInfo(settings.fileName()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QFileInfo(settings.fileName()).fileName()});
}

void TestSettingsStore::notARegularFile_data()
{
    QTest::addColumn<QString>("what"); // what stands at the settings path
    QTest::addColumn<bool>("writable");
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("a link to a FIFO") << QStringLiteral("link to fifo") << false;
    QTest::newRow("a link to a file of the user's") << QStringLiteral("link to own file") << true;
}

void TestSettingsStore::notARegularFile()
{
    // A FIFO would hold QSettings' read for ever; a link to one stands here
    // for a link to a device, which a write must never replace.
    QFETCH(QString, what);
    QFETCH(bool, writable);
    const QString path = settingsKeyPath(QStringLiteral("odd"));
    // Kept outside the key folder, so that the listing at the end finds just the entry under test.
    const QString target = m_root + QStringLiteral("/elsewhere/target");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()) && QDir().mkpath(QFileInfo(target).absolutePath()));
    if (what == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else {
        if (what == u"link to fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else
            writeFile(target, "[Settings]\nShowUpdate=0\n");
        QVERIFY(QFile::link(target, path));
    }
    IniSettingsStore store(path);
    // For a FIFO, getting the default 7 back also shows that the read did not block. The link to a
    // regular file is followed and gives its 0.
    QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 7), writable ? 0 : 7);
    if (writable) {
        store.writeInteger(Section, QStringLiteral("ShowUpdate"), 1);
        QCOMPARE(store.readInteger(Section, QStringLiteral("ShowUpdate"), 7), 1);
        // The write has to go through the link: the link stays and the file behind it changes.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readFile(target), QByteArray("[Settings]\nShowUpdate=1\n"));
    } else {
        QVERIFY_THROWS_EXCEPTION(OsError, store.writeInteger(Section, QStringLiteral("ShowUpdate"), 1));
        // lstat() does not follow links, so it needs the FIFO's own path: the settings path in one
        // row, the link's target in the other. It would notice a FIFO replaced by a regular file.
        const QString fifo = what == u"fifo" ? path : target;
        struct stat info { };
        QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    }
    // QDir::System is needed because QDir leaves FIFOs out of a listing without it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList {QFileInfo(path).fileName()});
}

void TestSettingsStore::updateNotices()
{
    // The program's own key, created on the way when it is missing.
    const QString key = appSettingsPath(appIdentity().title);
    turnUpdateNoticesOff();
    QVERIFY(readFile(key).contains("ShowUpdate=0"));
    // The default is the opposite of the expected value here and after turning notices on, so a
    // missing entry cannot pass.
    QCOMPARE(IniSettingsStore(key).readInteger(Section, QStringLiteral("ShowUpdate"), 1), 0);

    turnUpdateNoticesOn();
    QVERIFY(readFile(key).contains("ShowUpdate=1"));
    QCOMPARE(IniSettingsStore(key).readInteger(Section, QStringLiteral("ShowUpdate"), 0), 1);

    // Turned off and on faster than the file's time stamp moves: every read
    // sees the last write, not what an earlier read kept in memory.
    for (int round = 0; round < 20; ++round) {
        // Alternates 0 and 1, each one digit, so the file's size never changes and cannot give a
        // rewrite away. The default of -1 matches neither.
        const int value = round % 2;
        IniSettingsStore(key).writeInteger(Section, QStringLiteral("ShowUpdate"), value);
        QCOMPARE(IniSettingsStore(key).readInteger(Section, QStringLiteral("ShowUpdate"), -1), value);
    }
}

void TestSettingsStore::titlesSharingAKey()
{
    // Characters above 127 all count as "?", so these two titles share a key.
    QCOMPARE(
        appSettingsPath(QStringLiteral("Tambrix - Tilvarö")), appSettingsPath(QStringLiteral("Tambrix - Tilvarå")));
    // A plain o is below 128 and is kept, so the two titles differ in their last character, "o"
    // against "?", and get different keys.
    QVERIFY(
        appSettingsPath(QStringLiteral("Tambrix - Tilvaro")) != appSettingsPath(QStringLiteral("Tambrix - Tilvarö")));
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
