// The language window's widget-free logic: flags, names, credits and the
// restart script, which is run with sh against hostile executable paths.
#include "common/errors.h"
#include "localization/languagechoice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// A failed check in here marks the running test as failed but returns only from this helper; the
// caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison tells
// which it was.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

// Many tests bear the name of the function they check. Inside the class the plain name means the
// test itself, so the calls need a leading :: to reach the global function.
class TestLanguageChoice : public QObject {
    Q_OBJECT
private slots:
    void flagIndex_data();
    void flagIndex();
    void flagPicturePath();
    void languageName_data();
    void languageName();
    void languageItemsSorted();
    void translatorCredit_data();
    void translatorCredit();
    void creditLines_data();
    void creditLines();
    void restartScriptPath();
    void shellQuote_data();
    void shellQuote();
    void restartScriptText();
    void scriptStartsHostilePathsExactly();
    void writeReplacesEarlierScript();
    void writeFailureCarriesSystemMessage();
};

// The place in the list is the expected index, so its order matters: English is 1, German 2 and so
// on up to Ukrainian, 27. Zero is the answer for every name that is not known.
void TestLanguageChoice::flagIndex_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("index");
    const char *items[] = {"English", "German", "French", "Turkish", "Albanian", "Arabic", "Bulgarian",
        "ChineseSimplified", "ChineseTraditional", "Czech", "Dutch", "Finnish", "Greek", "Hebrew", "Hungarian",
        "Italian", "Japanese", "Korean", "Persian", "Polish", "PortugueseBrazil", "PortuguesePortugal", "Russian",
        "Slovenian", "Spanish", "Swedish", "Ukrainian"};
    int index = 1;
    for (const char *item : items)
        QTest::newRow(item) << QString::fromLatin1(item) << index++;
    // Only the exact names count: letter case, spaces and picture names do not.
    QTest::newRow("lower-case english") << QStringLiteral("english") << 0;
    QTest::newRow("upper-case GERMAN") << QStringLiteral("GERMAN") << 0;
    QTest::newRow("trailing space") << QStringLiteral("English ") << 0;
    QTest::newRow("with a space") << QStringLiteral("Chinese Simplified") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("picture name de") << QStringLiteral("de") << 0;
    QTest::newRow("picture name us") << QStringLiteral("us") << 0;
    QTest::newRow("file name") << QStringLiteral("German.lang.txt") << 0;
}

void TestLanguageChoice::flagIndex()
{
    QFETCH(QString, item);
    QFETCH(int, index);
    QCOMPARE(::flagIndex(item), index);
}

void TestLanguageChoice::flagPicturePath()
{
    // The order has to match the indexes in flagIndex_data: German has index 2, and names[2] is
    // "de". Entry 0 is the picture for unknown names, and "us" at 28 belongs to none of the
    // languages listed there.
    const QStringList names = {u"xx"_s, u"flag"_s, u"de"_s, u"fr"_s, u"tr"_s, u"al"_s, u"sa"_s, u"bg"_s, u"cn"_s,
        u"tw"_s, u"cz"_s, u"nl"_s, u"fi"_s, u"gr"_s, u"il"_s, u"hu"_s, u"it"_s, u"jp"_s, u"kr"_s, u"ir"_s, u"pl"_s,
        u"br"_s, u"pt"_s, u"ru"_s, u"si"_s, u"es"_s, u"se"_s, u"ua"_s, u"us"_s};
    // Checked before the loop, so names[i] cannot run past the list when FlagCount changes.
    QCOMPARE(names.size(), FlagCount);
    for (int i = 0; i < FlagCount; ++i)
        QCOMPARE(::flagPicturePath(i), QStringLiteral(":/flags/%1.png").arg(names[i]));
    // An index just outside either end gets the picture of entry 0.
    QCOMPARE(::flagPicturePath(-1), QStringLiteral(":/flags/xx.png"));
    QCOMPARE(::flagPicturePath(FlagCount), QStringLiteral(":/flags/xx.png"));
}

void TestLanguageChoice::languageName_data()
{
    // The name is what stands before the first ".lang.txt", matched in exact letter case. The
    // suffix need not end the entry, so a backup copy still gives a name. Without the suffix, or
    // with nothing before it, the name is empty.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("German.lang.txt") << QStringLiteral("German");
    QTest::newRow("no suffix") << QStringLiteral("German") << QString();
    QTest::newRow("other suffix") << QStringLiteral("German.txt") << QString();
    QTest::newRow("suffix in capitals") << QStringLiteral("German.LANG.TXT") << QString();
    QTest::newRow("only the suffix") << QStringLiteral(".lang.txt") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("cut at the first") << QStringLiteral("a.lang.txt.lang.txt") << QStringLiteral("a");
    QTest::newRow("text after it") << QStringLiteral("Dutch.lang.txt.bak") << QStringLiteral("Dutch");
    QTest::newRow("spaces kept") << QStringLiteral(" Greek .lang.txt") << QStringLiteral(" Greek ");
}

void TestLanguageChoice::languageName()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    const QString got = languageNameFromFile(entry);
    QCOMPARE(got, name);
}

void TestLanguageChoice::languageItemsSorted()
{
    // English is built in and listed even when no file is found.
    QCOMPARE(languageItems({}), QStringList({u"English"_s}));
    // "junk" lacks the suffix, so its name is empty; it stays in the list all the same and sorts
    // first. With the built-in English added, seven files give eight items.
    const QStringList files = {u"Turkish.lang.txt"_s, u"arabic.lang.txt"_s, u"Dutch.lang.txt"_s, u"junk"_s,
        u"English.lang.txt"_s, u"english.lang.txt"_s, u"German.lang.txt"_s};
    // By the names the list shows ("Deutsch", "Nederlands", "Türkçe"; a name
    // the program has none for as it is). Letter case does not decide the
    // order, only ties; the built-in English stays ahead of a listed one.
    QCOMPARE(languageItems(files),
        QStringList(
            {u""_s, u"arabic"_s, u"German"_s, u"English"_s, u"English"_s, u"english"_s, u"Dutch"_s, u"Turkish"_s}));
    // Accents set no place; other scripts follow the Latin one.
    QCOMPARE(languageItems({u"Japanese.lang.txt"_s, u"Russian.lang.txt"_s, u"Czech.lang.txt"_s, u"Spanish.lang.txt"_s,
                 u"French.lang.txt"_s, u"Arabic.lang.txt"_s, u"Finnish.lang.txt"_s}),
        QStringList({u"Czech"_s, u"English"_s, u"Spanish"_s, u"French"_s, u"Finnish"_s, u"Russian"_s, u"Arabic"_s,
            u"Japanese"_s}));
}

void TestLanguageChoice::translatorCredit_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("credit");
    // The built-in language has its credit in the program; the test's folder has no English file
    // to take it from.
    QTest::newRow("built-in") << QStringLiteral("English") << QStringLiteral("Tambrix");
    QTest::newRow("from the file") << QStringLiteral("German") << QStringLiteral("Anna Berg, Carl Dorn");
    // A file without the line gives back the key itself, as an untranslated text would, while a
    // line with nothing after the key gives an empty credit.
    QTest::newRow("no credit line") << QStringLiteral("French") << QStringLiteral("INFO:Translated By");
    QTest::newRow("empty credit line") << QStringLiteral("Dutch") << QString();
    QTest::newRow("missing file") << QStringLiteral("Italian") << QString();
    QTest::newRow("unreadable: a folder") << QStringLiteral("Greek") << QString();
    // Only the exact name "English" is the built-in one. This spelling is looked up as a file, and
    // as there is none the credit is empty.
    QTest::newRow("lower-case english reads a file") << QStringLiteral("english") << QString();
}

void TestLanguageChoice::translatorCredit()
{
    QFETCH(QString, item);
    QFETCH(QString, credit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Covers three things at once: a UTF-8 byte order mark before the first key, line ends with a
    // carriage return that must not reach the credit, and a key given twice, where the first line
    // wins.
    writeFile(dir.filePath(u"German.lang.txt"_s),
        "\xEF\xBB\xBF{OK}Gut\r\n{INFO:Translated By}Anna Berg, Carl Dorn\r\n{INFO:Translated By}Later\r\n");
    writeFile(dir.filePath(u"French.lang.txt"_s), "{OK}D'accord\n");
    writeFile(dir.filePath(u"Dutch.lang.txt"_s), "{INFO:Translated By}\n");
    // A folder with the file's name exists but cannot be read as a file, which must count as no
    // credit and not as an error.
    QVERIFY(QDir(dir.path()).mkdir(u"Greek.lang.txt"_s));
    QCOMPARE(::translatorCredit(item, dir.path()), credit);
}

void TestLanguageChoice::creditLines_data()
{
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one name") << QStringLiteral("Tambrix") << QStringList({u"Tambrix"_s});
    QTest::newRow("comma and space") << QStringLiteral("Anna Berg, Carl Dorn")
                                     << QStringList({u"Anna Berg"_s, u"Carl Dorn"_s});
    QTest::newRow("white space trimmed") << QStringLiteral("  Anna ,\tCarl\t,Eva  ")
                                         << QStringList({u"Anna"_s, u"Carl"_s, u"Eva"_s});
    // Three commas make four pieces, and the empty ones keep their place as empty lines.
    QTest::newRow("empty pieces stay") << QStringLiteral("Anna,,Carl,")
                                       << QStringList({u"Anna"_s, u""_s, u"Carl"_s, u""_s});
    // Only a credit with no characters at all gives no lines. Spaces still make one piece, which
    // trimming then empties.
    QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList({u""_s});
    QTest::newRow("the key itself") << QStringLiteral("INFO:Translated By") << QStringList({u"INFO:Translated By"_s});
}

void TestLanguageChoice::creditLines()
{
    QFETCH(QString, credit);
    QFETCH(QStringList, lines);
    QCOMPARE(::creditLines(credit), lines);
}

void TestLanguageChoice::restartScriptPath()
{
    // With or without a slash at the folder's end, exactly one slash comes before the file name.
    QCOMPARE(::restartScriptPath(u"/home/u/.local/share/Tambrix/Tilvaro/"_s),
        QStringLiteral("/home/u/.local/share/Tambrix/Tilvaro/start.bat"));
    QCOMPARE(::restartScriptPath(u"/opt/tilvaro"_s), QStringLiteral("/opt/tilvaro/start.bat"));
}

void TestLanguageChoice::shellQuote_data()
{
    // Bytes and not QString, because a path on Unix is a string of bytes that the shell must get
    // unchanged.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("plain") << QByteArray("/opt/tilvaro/tilvaro") << QByteArray("'/opt/tilvaro/tilvaro'");
    QTest::newRow("empty") << QByteArray() << QByteArray("''");
    QTest::newRow("specials untouched") << QByteArray("a $b `c` \"d\" \\e") << QByteArray("'a $b `c` \"d\" \\e'");
    // Nothing can be escaped inside single quotes. Each one in the text therefore closes the
    // quoting, adds an escaped quote and opens it again: it's becomes 'it', \' and 's' in a row,
    // which the shell joins to one word.
    QTest::newRow("single quote") << QByteArray("it's") << QByteArray("'it'\\''s'");
    QTest::newRow("only quotes") << QByteArray("''") << QByteArray("''\\'''\\'''");
}

void TestLanguageChoice::shellQuote()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, quoted);
    QCOMPARE(::shellQuote(bytes), quoted);
}

void TestLanguageChoice::restartScriptText()
{
    // The whole script is compared byte for byte, so a change to its wording has to be made here
    // too. With exec the program takes the shell's place, so no sh process waits behind it.
    QCOMPARE(::restartScriptText(u"/opt/My Games/tilvaro"_s),
        QByteArray("#!/bin/sh\n"
                   "# This file was created automatically to restart the program.\n"
                   "# It is safe to delete this file.\n"
                   "sleep 1\n"
                   "exec '/opt/My Games/tilvaro'\n"));
}

// Each fake executable records the path it was started by; a path that the
// shell split, expanded or ran parts of would record something else, fail
// to start, or leave a "pwned" file behind.
void TestLanguageChoice::scriptStartsHostilePathsExactly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each name is a legal file name that means something else to a shell when unquoted or badly
    // quoted: a variable, a command, the end of a quotation, a second line or a pattern.
    const QStringList names = {
        u"with space"_s,
        u"dollar $HOME and ${PATH}"_s,
        u"subshell $(touch pwned)"_s,
        u"backquote `touch pwned`"_s,
        u"it's a quote"_s,
        u"'; touch pwned; '"_s,
        u"double \"quote\""_s,
        u"back\\slash\\"_s,
        u"new\nline; touch pwned"_s,
        u"tab\tand;semi&amp|pipe>redirect"_s,
        u"glob * ? [a]"_s,
        u"-starts with a dash"_s,
        u"T\u00fcrk\u00e7e \u00fcnl\u00fc"_s,
    };
    const QString marks = dir.filePath(u"marks"_s);
    QVERIFY(QDir().mkpath(marks));

    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < names.size(); ++i) {
        // The script has the same file name every time, so each run needs its own folder, or the
        // scripts would overwrite one another. The index names the folder and the mark alike.
        const QString folder = dir.filePath(QString::number(i));
        QVERIFY(QDir().mkpath(folder));
        const QString exe = folder + u'/' + names[i];
        const QByteArray mark = QFile::encodeName(marks + u'/' + QString::number(i));
        // The kernel starts a #! script with its path as $0, so the mark records the path that
        // exec really used. The printf format adds no newline and leaves backslashes alone, which
        // keeps the bytes exact.
        writeFile(exe, "#!/bin/sh\nprintf '%s' \"$0\" > " + ::shellQuote(mark) + "\n");
        // exec refuses a file without the execute permission.
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString script = ::restartScriptPath(folder);
        writeRestartScript(script, ::restartScriptText(exe));
        // Started the way the game starts it, all at once to share the wait.
        auto run = std::make_unique<QProcess>();
        // A stray "touch pwned" uses a relative path, so its file would land in this folder, where
        // the check below looks for it.
        run->setWorkingDirectory(folder);
        // The script is handed to sh as an argument, so it needs no execute permission and its
        // .bat ending plays no part.
        run->start(u"/bin/sh"_s, {script});
        runs.push_back(std::move(run));
    }
    // All are finished before any is judged, so none is left running.
    for (auto &run : runs)
        run->waitForFinished(10000);
    for (int i = 0; i < names.size(); ++i) {
        QProcess &run = *runs[std::size_t(i)];
        // A process that never started is not running either, so this alone proves little; the
        // mark compared below shows that the program ran.
        QVERIFY2(run.state() == QProcess::NotRunning, qPrintable(names[i]));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
            qPrintable(names[i] + u": "_s + QString::fromLocal8Bit(run.readAllStandardError())));
        const QString exe = dir.filePath(QString::number(i)) + u'/' + names[i];
        // Compared as encoded bytes, since the mark holds what the shell wrote. If no mark was
        // left, readFile gives its marker text and the comparison fails.
        QCOMPARE(readFile(marks + u'/' + QString::number(i)), QFile::encodeName(exe));
        QVERIFY2(!QFile::exists(dir.filePath(QString::number(i)) + u"/pwned"_s), qPrintable(names[i]));
    }
}

void TestLanguageChoice::writeReplacesEarlierScript()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = ::restartScriptPath(dir.path());
    // The old content is longer than the new script, so any tail left behind by a write without
    // truncation would show in the comparison.
    writeFile(path, QByteArray(4096, 'x'));
    const QByteArray text = ::restartScriptText(u"/opt/tilvaro/tilvaro"_s);
    writeRestartScript(path, text);
    QCOMPARE(readFile(path), text);
}

void TestLanguageChoice::writeFailureCarriesSystemMessage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A data folder that is a file cannot hold the script, whoever runs this.
    writeFile(dir.filePath(u"notafolder"_s), "x");
    const QString path = ::restartScriptPath(dir.filePath(u"notafolder"_s));
    // The path leads through a plain file, so creating the script fails with ENOTDIR. The error
    // has to carry that code as well as a message made of the file's path and the system's own
    // text. If nothing is thrown, QFAIL ends the test.
    try {
        writeRestartScript(path, "text");
        QFAIL("no error");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), ENOTDIR);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot create file \"%1\". Not a directory").arg(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

// Everything here works without widgets, so the tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_languagechoice.moc"
