// Choosing the start-up language from the player's choice and the desktop's
// preferences, and finding and reading the installed language files.
#include "localization/languagesetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Writes one whole file. The checks in here return from this helper alone: a failed one marks the
// running test as failed, yet the caller goes on to its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

// Every slot that ends in _data fills the rows for the slot of the same name, which then runs once
// per row. The remaining slots build a temporary folder of their own, so no test reads the
// languages installed on the machine.
class TestLanguageSetup : public QObject {
    Q_OBJECT
private slots:
    void preferredLanguage_data();
    void preferredLanguage();
    void storedChoiceFirst_data();
    void storedChoiceFirst();
    void localeOfLanguage_data();
    void localeOfLanguage();
    void folderBesideProgramThenInstalled();
    void strayFilesAreNotLanguages();
    void catalogActivatesReadableLanguage();
};

// The preferences stand in the desktop's order and are tried from the front. With {sv-SE, de-DE},
// Swedish finds no installed language, so German from the second entry is the answer.
void TestLanguageSetup::preferredLanguage_data()
{
    QTest::addColumn<QStringList>("preferences");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");

    // English is missing from this list, yet several rows expect it: it needs no language file to
    // be chosen.
    const QStringList all {u"Arabic"_s, u"ChineseSimplified"_s, u"Dutch"_s, u"French"_s, u"German"_s, u"Italian"_s,
        u"Japanese"_s, u"Korean"_s, u"Polish"_s, u"PortugueseBrazil"_s, u"Russian"_s, u"Spanish"_s, u"Turkish"_s,
        u"Ukrainian"_s};
    QTest::newRow("German desktop") << QStringList {u"de-DE"_s, u"de"_s} << all << u"German"_s;
    QTest::newRow("Austrian German takes German") << QStringList {u"de-AT"_s} << all << u"German"_s;
    QTest::newRow("Canadian French") << QStringList {u"fr-CA"_s} << all << u"French"_s;
    QTest::newRow("Mexican Spanish") << QStringList {u"es-MX"_s} << all << u"Spanish"_s;
    QTest::newRow("Brazil") << QStringList {u"pt-BR"_s} << all << u"PortugueseBrazil"_s;
    // Another territory of the same language is better than English, so pt-PT accepts Brazil's
    // file when that is all there is.
    QTest::newRow("Portugal, only Brazil's installed") << QStringList {u"pt-PT"_s} << all << u"PortugueseBrazil"_s;
    // The exact territory wins when it is installed. It is appended at the end, behind
    // PortugueseBrazil, so taking the first Portuguese in the list would fail this row.
    QTest::newRow("Portugal, both installed")
        << QStringList {u"pt-PT"_s} << (all + QStringList {u"PortuguesePortugal"_s}) << u"PortuguesePortugal"_s;
    QTest::newRow("mainland Chinese") << QStringList {u"zh-CN"_s} << all << u"ChineseSimplified"_s;
    QTest::newRow("Singapore Chinese is simplified") << QStringList {u"zh-Hans-SG"_s} << all << u"ChineseSimplified"_s;
    // A differing script is no near match, unlike a differing territory: zh-TW must not end up
    // with ChineseSimplified and falls through to English.
    QTest::newRow("Taiwan's traditional script is not simplified") << QStringList {u"zh-TW"_s} << all << u"English"_s;
    QTest::newRow("Japanese") << QStringList {u"ja-JP"_s} << all << u"Japanese"_s;
    QTest::newRow("Korean") << QStringList {u"ko-KR"_s} << all << u"Korean"_s;
    QTest::newRow("Egyptian Arabic") << QStringList {u"ar-EG"_s} << all << u"Arabic"_s;
    QTest::newRow("Ukrainian") << QStringList {u"uk-UA"_s} << all << u"Ukrainian"_s;
    QTest::newRow("second preference when the first is missing")
        << QStringList {u"sv-SE"_s, u"de-DE"_s} << all << u"German"_s;
    // English counts as a match in its own right and ends the search, so the installed German
    // further down is not reached.
    QTest::newRow("English before an installed language")
        << QStringList {u"en-GB"_s, u"de-DE"_s} << all << u"English"_s;
    QTest::newRow("nothing installed") << QStringList {u"de-DE"_s} << QStringList() << u"English"_s;
    QTest::newRow("C locale") << QStringList {u"C"_s} << all << u"English"_s;
    QTest::newRow("no preferences") << QStringList() << all << u"English"_s;
}

void TestLanguageSetup::preferredLanguage()
{
    QFETCH(QStringList, preferences);
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QCOMPARE(languageForPreferences(preferences, installed), chosen);
}

// The desktop is de-DE in every row, with German and Japanese installed. German as the result
// therefore means the stored choice was passed over.
void TestLanguageSetup::storedChoiceFirst_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("none: the desktop's") << QString() << u"German"_s;
    QTest::newRow("an installed language") << u"Japanese"_s << u"Japanese"_s;
    // English is not among the installed languages passed in, so a plain lookup in that list would
    // wrongly drop this choice.
    QTest::newRow("English on a German desktop") << u"English"_s << u"English"_s;
    QTest::newRow("no longer installed: the desktop's") << u"Klingon"_s << u"German"_s;
    // The stored value may be a file name as well as a language name; the ".lang.txt" ending is
    // taken off before the comparison.
    QTest::newRow("the language's file") << u"Japanese.lang.txt"_s << u"Japanese"_s;
    QTest::newRow("English's file") << u"English.lang.txt"_s << u"English"_s;
}

void TestLanguageSetup::storedChoiceFirst()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QCOMPARE(startupLanguage(stored, {u"de-DE"_s}, {u"German"_s, u"Japanese"_s}), chosen);
}

void TestLanguageSetup::localeOfLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("German") << u"German"_s << u"de_DE"_s << false;
    QTest::newRow("Brazil") << u"PortugueseBrazil"_s << u"pt_BR"_s << false;
    QTest::newRow("Simplified Chinese") << u"ChineseSimplified"_s << u"zh_CN"_s << false;
    QTest::newRow("Arabic") << u"Arabic"_s << u"ar_SA"_s << true;
    QTest::newRow("Hebrew") << u"Hebrew"_s << u"he_IL"_s << true;
    // A name without a known locale gives the C locale, which reads left to right.
    QTest::newRow("unknown") << u"Klingon"_s << u"C"_s << false;
}

void TestLanguageSetup::localeOfLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the function under test.
    const QLocale found = ::localeOfLanguage(language);
    QCOMPARE(found.name(), locale);
    QCOMPARE(found.textDirection() == Qt::RightToLeft, rightToLeft);
}

// The three steps build on one another: no folder at all, then the installed one, then one beside
// the program as well. Each adds a folder without removing the earlier one, so the last step shows
// which of the two is preferred.
void TestLanguageSetup::folderBesideProgramThenInstalled()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = root.filePath(u"libexec/tilvaro"_s);
    QVERIFY(QDir().mkpath(program));
    // Counted from the program's folder: libexec/tilvaro, two levels up, then
    // share/tilvaro/languages directly under the root.
    const QString relative = u"../../share/tilvaro/languages"_s;
    QCOMPARE(findLanguageFolder(program, relative), QString());

    QVERIFY(QDir().mkpath(root.filePath(u"share/tilvaro/languages"_s)));
    // Paths are compared as text, so the result must come back with its ".." parts resolved.
    QCOMPARE(findLanguageFolder(program, relative), QDir::cleanPath(root.filePath(u"share/tilvaro/languages"_s)));

    // A build folder's own languages win over an installed copy.
    QVERIFY(QDir().mkpath(program + u"/languages"_s));
    QCOMPARE(findLanguageFolder(program, relative), program + u"/languages"_s);
}

// Puts two plain language files and a link to one of them among entries that must be skipped: a
// wrong ending, a hidden file, a dangling link, a folder and an oversized file.
void TestLanguageSetup::strayFilesAreNotLanguages()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    writeFile(folder.filePath(u"German.lang.txt"_s), "{OK}OK\n");
    writeFile(folder.filePath(u"notes.txt"_s), "not a language");
    writeFile(folder.filePath(u".Hidden.lang.txt"_s), "{OK}OK\n");
    // A link to a readable language file counts as a language under the link's own name, while the
    // dangling one below does not.
    QVERIFY(QFile::link(folder.filePath(u"German.lang.txt"_s), folder.filePath(u"Linked.lang.txt"_s)));
    QVERIFY(QFile::link(folder.filePath(u"gone"_s), folder.filePath(u"Broken.lang.txt"_s)));
    QVERIFY(QDir().mkpath(folder.filePath(u"Folder.lang.txt"_s)));
    // A 1 GiB file (sparse, so the test writes nothing) is neither listed nor read.
    QFile huge(folder.filePath(u"Huge.lang.txt"_s));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(1) << 30));
    huge.close();
    // Binary bytes are a language all the same: they decode to U+FFFD and
    // match no text, so every text stays English.
    writeFile(folder.filePath(u"Binary.lang.txt"_s), QByteArray("\xff\xfe\x00\x01{OK}\xc3", 9));

    const QStringList files = installedLanguageFiles(folder.path());
    // The order is part of the check: the names come back sorted, not in the order the files were
    // made.
    QCOMPARE(files, QStringList({u"Binary.lang.txt"_s, u"German.lang.txt"_s, u"Linked.lang.txt"_s}));
    // An empty folder name is what findLanguageFolder() returns when it finds nothing, so it must
    // give an empty list and not the files of the current folder.
    QCOMPARE(installedLanguageFiles(QString()), QStringList());
    QCOMPARE(installedLanguageFiles(folder.filePath(u"missing"_s)), QStringList());

    // Named all the same (a stored choice), the huge file stays unread.
    const LanguageCatalog catalog
        = makeLanguageCatalog(folder.path(), files + QStringList {u"Huge.lang.txt"_s}, u"Huge"_s);
    QVERIFY(catalog.activeLanguage.isEmpty());
    QVERIFY(catalog.texts.isEmpty());
}

void TestLanguageSetup::catalogActivatesReadableLanguage()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Starts with a UTF-8 byte order mark and ends its lines with CR LF. The texts expected below
    // hold neither, and the last line break adds no empty entry.
    writeFile(folder.filePath(u"German.lang.txt"_s), "\xef\xbb\xbf{OK}Gut\r\n{INFO:Translated By}Tilvaro team\r\n");
    const QStringList files {u"German.lang.txt"_s, u"Missing.lang.txt"_s};

    const LanguageCatalog german = makeLanguageCatalog(folder.path(), files, u"German"_s);
    QCOMPARE(german.activeLanguage, u"German"_s);
    QCOMPARE(german.currentLanguageName, u"German"_s);
    QCOMPARE(german.texts, QStringList({u"{OK}Gut"_s, u"{INFO:Translated By}Tilvaro team"_s}));
    // The list is passed through whole, including Missing.lang.txt, which has no file behind it.
    QCOMPARE(german.files, files);
    QCOMPARE(german.folder, folder.path());

    // Four ways to stay in English: asked for by name, nothing asked for, listed but without a
    // file, and not listed at all. In each, activeLanguage is empty while currentLanguageName
    // still says English.
    for (const QString &language : {u"English"_s, QString(), u"Missing"_s, u"French"_s}) {
        const LanguageCatalog english = makeLanguageCatalog(folder.path(), files, language);
        QVERIFY2(english.activeLanguage.isEmpty(), qPrintable(language));
        QCOMPARE(english.currentLanguageName, u"English"_s);
        QCOMPARE(english.files, files); // still offered in the window
    }
}

// No widget is made here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLanguageSetup)
#include "tst_languagesetup.moc"
