// The text lookups and the language-file reader.
#include "common/errors.h"
#include "localization/languagetexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The slots share one piece of state, the catalog that setLanguageCatalog() replaces for the whole
// process. lookupListText(), parseLanguageFile() and readLanguageFile() are given their input
// directly and are tested without it.
class TestLanguageTexts : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void noLanguageAnswersEnglish();
    void translateText_data();
    void translateText();
    void lookupListText_data();
    void lookupListText();
    void parseLanguageFile_data();
    void parseLanguageFile();
    void readLanguageFile();
};

namespace {
// A language file's lines used by both lookups.
const QStringList German {
    QStringLiteral("{About %s}Über %s"),
    QStringLiteral("{Send}  Senden "),
    QStringLiteral("{Empty}"),
    QStringLiteral("{Twice}first"),
    QStringLiteral("{Twice}second"),
    QStringLiteral(" {Indented}eingerückt"),
    QStringLiteral("{yes}ja"),
    QStringLiteral("{ Padded }gepolstert"),
    QStringLiteral("{a}b}Klammer"),
    QStringLiteral("{Brace}"),
    QStringLiteral(""),
    QStringLiteral("no brace here"),
    QStringLiteral("{INFO:Translated By}Anna, Ben"),
};
} // namespace

// Qt Test calls this after each test function and after each data row, also when one fails, so a
// catalog set by one row can't reach the next.
void TestLanguageTexts::cleanup()
{
    setLanguageCatalog({});
}

void TestLanguageTexts::noLanguageAnswersEnglish()
{
    // The state the program runs in: nothing active, so the list is never read.
    const LanguageCatalog &start = languageCatalog();
    // This has to be read before the first setLanguageCatalog() call below, since it checks the
    // state the process starts with.
    QVERIFY(start.activeLanguage.isEmpty() && start.texts.isEmpty());
    QVERIFY(start.files.isEmpty() && start.currentLanguageName.isEmpty() && start.folder.isEmpty());
    LanguageCatalog catalog;
    // The texts are filled in but activeLanguage stays empty. The list does have a line for "About
    // %s", so getting the English back shows that the empty name alone turns translation off.
    catalog.texts = German;
    setLanguageCatalog(catalog);
    QCOMPARE(::translateText(QStringLiteral("About %s")), QStringLiteral("About %s"));
    QCOMPARE(::translateText(QStringLiteral("Send")), QStringLiteral("Send"));
    QCOMPARE(::translateText(QString()), QString());
    QCOMPARE(::translateText(QStringLiteral("Restart Application?")), QStringLiteral("Restart Application?"));
}

// The rows are looked up in the German list above, with a language active. Where no line matches,
// the English text itself must come back.
void TestLanguageTexts::translateText_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("shown");

    QTest::newRow("template") << "About %s" << QStringLiteral("Über %s");
    QTest::newRow("spaces after the brace kept") << "Send"
                                                 << "  Senden ";
    // The line "{Empty}" is found but has nothing after the brace. Here that gives the English
    // text, so the player never sees a blank; lookupListText() returns the empty string for the
    // same line.
    QTest::newRow("empty translation gives English") << "Empty"
                                                     << "Empty";
    QTest::newRow("first of two lines wins") << "Twice"
                                             << "first";
    // The line starts with a space, so its brace is not the first character and the line does not
    // count as an entry.
    QTest::newRow("indented line never matches") << "Indented"
                                                 << "Indented";
    QTest::newRow("case differs") << "Yes"
                                  << "Yes";
    QTest::newRow("spaces inside braces are key") << " Padded "
                                                  << "gepolstert";
    QTest::newRow("unpadded key misses padded line") << "Padded"
                                                     << "Padded";
    // The line is "{a}b}Klammer". It matches because the whole key in braces, "{a}b}", is compared
    // with the start of the line. Splitting at the first closing brace would give the key "a" and
    // the text "b}Klammer" instead.
    QTest::newRow("key holding a brace") << "a}b"
                                         << "Klammer";
    // "{Brace}" does begin with "{Bra", but the closing brace is part of the comparison, so a
    // shorter key can't match a longer one.
    QTest::newRow("prefix of a key") << "Bra"
                                     << "Bra";
    QTest::newRow("missing key") << "Close"
                                 << "Close";
    QTest::newRow("empty key") << ""
                               << "";
}

void TestLanguageTexts::translateText()
{
    QFETCH(QString, english);
    QFETCH(QString, shown);
    LanguageCatalog catalog;
    // The name only has to be non-empty for the lookup to use the list. No file is read, as the
    // lines are handed over in the catalog.
    catalog.activeLanguage = QStringLiteral("Deutsch");
    catalog.texts = German;
    setLanguageCatalog(catalog);
    QCOMPARE(::translateText(english), shown);
}

// This lookup takes its lines as an argument, so the rows need no catalog and no active language.
void TestLanguageTexts::lookupListText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");

    QTest::newRow("credit") << "INFO:Translated By" << German << "Anna, Ben";
    QTest::newRow("empty translation stays empty") << "Empty" << German << "";
    QTest::newRow("missing key gives the key") << "Close" << German << "Close";
    // A missing credit comes back as the key itself, not as an empty string, so a caller that
    // wants to know whether there is one has to compare the result with the key.
    QTest::newRow("missing credit") << "INFO:Translated By" << QStringList {u"{Send}Senden"_s} << "INFO:Translated By";
    QTest::newRow("empty list") << "Send" << QStringList {} << "Send";
    QTest::newRow("first of two lines wins") << "Twice" << German << "first";
    QTest::newRow("case differs") << "YES" << German << "YES";
    QTest::newRow("indented line never matches") << "Indented" << German << "Indented";
}

void TestLanguageTexts::lookupListText()
{
    QFETCH(QString, key);
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QCOMPARE(::lookupListText(key, lines), text);
}

// Expected lines carry no line ending, and an ending after the last line does not add an empty
// one.
void TestLanguageTexts::parseLanguageFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << QByteArray("{A}a\r\n{B}b\r\n") << QStringList {u"{A}a"_s, u"{B}b"_s};
    QTest::newRow("LF") << QByteArray("{A}a\n{B}b") << QStringList {u"{A}a"_s, u"{B}b"_s};
    QTest::newRow("CR") << QByteArray("{A}a\r{B}b\r") << QStringList {u"{A}a"_s, u"{B}b"_s};
    // Read in order: CR LF ends A, the lone LF makes a blank line, the first CR ends B, the CR LF
    // after it makes the second blank line, and C runs to the end of the file. Taking CR and LF as
    // separate endings would add blank lines.
    QTest::newRow("mixed, blank lines kept")
        << QByteArray("{A}a\r\n\n{B}b\r\r\n{C}c") << QStringList {u"{A}a"_s, u""_s, u"{B}b"_s, u""_s, u"{C}c"_s};
    QTest::newRow("byte-order mark skipped")
        << QByteArray("\xef\xbb\xbf{Send}Senden\r\n") << QStringList {u"{Send}Senden"_s};
    QTest::newRow("only a byte-order mark") << QByteArray("\xef\xbb\xbf") << QStringList {};
    QTest::newRow("nothing trimmed") << QByteArray(" {A} a \t\r\n") << QStringList {u" {A} a \t"_s};
    // The literal is split after \x9c because b and e are hex digits and would otherwise be read
    // as part of the escape. The literal in the invalid UTF-8 row is split before its "a" for the
    // same reason.
    QTest::newRow("UTF-8 text") << QByteArray("{About %s}\xc3\x9c"
                                              "ber %s")
                                << QStringList {QStringLiteral("{About %s}Über %s")};
    // Each of the two bad bytes becomes one U+FFFD, and the valid "a" after them survives.
    QTest::newRow("invalid UTF-8 replaced") << QByteArray(
        "{A}\xff\xfe"
        "a") << QStringList {QStringLiteral("{A}") + QChar(0xfffd) + QChar(0xfffd) + u'a'};
    // The byte 0xC3 opens a two-byte sequence that never gets its second byte. It must still show
    // up as U+FFFD and not vanish because the input ended.
    QTest::newRow("sequence cut off at the end replaced")
        << QByteArray("{A}a\r\n{B}\xc3") << QStringList {u"{A}a"_s, QStringLiteral("{B}") + QChar(0xfffd)};
    QTest::newRow("empty file") << QByteArray() << QStringList {};
    // The length 6 is given explicitly, since a QByteArray made from the bare literal would stop
    // at the NUL. The NUL is ordinary text within the line and does not end it.
    QTest::newRow("NUL inside a line") << QByteArray("{A}a\0b", 6) << QStringList {QString::fromLatin1("{A}a\0b", 6)};
}

void TestLanguageTexts::parseLanguageFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(::parseLanguageFile(bytes), lines);
}

void TestLanguageTexts::readLanguageFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Deutsch.lang.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xef\xbb\xbf{INFO:Translated By}Anna, Ben\r\n{Send}Senden\r\n");
    // Closing writes out the buffered bytes, which must be in the file before readLanguageFile()
    // opens it by its path.
    file.close();

    const QStringList lines = ::readLanguageFile(path);
    QCOMPARE(lines.size(), 2);
    // The credit is on the first line, right after the byte-order mark, so it is found only if
    // reading from disk drops the mark as well.
    QCOMPARE(::lookupListText(QStringLiteral("INFO:Translated By"), lines), QStringLiteral("Anna, Ben"));

    // A file that can't be opened is an exception and not an empty list, so it can be told apart
    // from an empty file. That holds for a missing file and for a missing folder.
    QVERIFY_THROWS_EXCEPTION(OsError, ::readLanguageFile(dir.filePath(QStringLiteral("Missing.lang.txt"))));
    QVERIFY_THROWS_EXCEPTION(OsError, ::readLanguageFile(dir.path() + QStringLiteral("/no/such/folder/x.lang.txt")));
}

QTEST_GUILESS_MAIN(TestLanguageTexts)
#include "tst_languagetexts.moc"
