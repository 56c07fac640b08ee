// The language window's widget-free logic: flags, names, credits and the
// restart script, which is run with sh against hostile executable paths.
#include "common/errors.h"
#include "localization/languagechoice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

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
    const QStringList names = {"xx", "flag", "de", "fr", "tr", "al", "sa", "bg", "cn", "tw", "cz", "nl", "fi", "gr",
        "il", "hu", "it", "jp", "kr", "ir", "pl", "br", "pt", "ru", "si", "es", "se", "ua", "us"};
    QCOMPARE(names.size(), FlagCount);
    for (int i = 0; i < FlagCount; ++i)
        QCOMPARE(::flagPicturePath(i), QStringLiteral(":/flags/%1.png").arg(names[i]));
    QCOMPARE(::flagPicturePath(-1), QStringLiteral(":/flags/xx.png"));
    QCOMPARE(::flagPicturePath(FlagCount), QStringLiteral(":/flags/xx.png"));
}

void TestLanguageChoice::languageName_data()
{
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
    QCOMPARE(languageItems({}), QStringList({"English"}));
    const QStringList files = {"Turkish.lang.txt", "arabic.lang.txt", "Dutch.lang.txt", "junk", "English.lang.txt",
        "english.lang.txt", "German.lang.txt"};
    // Letter case does not decide the order, only ties; the built-in English
    // stays ahead of a listed one.
    QCOMPARE(languageItems(files),
        QStringList({"", "arabic", "Dutch", "English", "English", "english", "German", "Turkish"}));
}

void TestLanguageChoice::translatorCredit_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("credit");
    QTest::newRow("built-in") << QStringLiteral("English") << QStringLiteral("Tambrix");
    QTest::newRow("from the file") << QStringLiteral("German") << QStringLiteral("Anna Berg, Carl Dorn");
    QTest::newRow("no credit line") << QStringLiteral("French") << QStringLiteral("INFO:Translated By");
    QTest::newRow("empty credit line") << QStringLiteral("Dutch") << QString();
    QTest::newRow("missing file") << QStringLiteral("Italian") << QString();
    QTest::newRow("unreadable: a folder") << QStringLiteral("Greek") << QString();
    QTest::newRow("lower-case english reads a file") << QStringLiteral("english") << QString();
}

void TestLanguageChoice::translatorCredit()
{
    QFETCH(QString, item);
    QFETCH(QString, credit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("German.lang.txt"),
        "\xEF\xBB\xBF{OK}Gut\r\n{INFO:Translated By}Anna Berg, Carl Dorn\r\n{INFO:Translated By}Later\r\n");
    writeFile(dir.filePath("French.lang.txt"), "{OK}D'accord\n");
    writeFile(dir.filePath("Dutch.lang.txt"), "{INFO:Translated By}\n");
    QVERIFY(QDir(dir.path()).mkdir("Greek.lang.txt"));
    QCOMPARE(::translatorCredit(item, dir.path()), credit);
}

void TestLanguageChoice::creditLines_data()
{
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one name") << QStringLiteral("Tambrix") << QStringList({"Tambrix"});
    QTest::newRow("comma and space") << QStringLiteral("Anna Berg, Carl Dorn")
                                     << QStringList({"Anna Berg", "Carl Dorn"});
    QTest::newRow("white space trimmed") << QStringLiteral("  Anna ,\tCarl\t,Eva  ")
                                         << QStringList({"Anna", "Carl", "Eva"});
    QTest::newRow("empty pieces stay") << QStringLiteral("Anna,,Carl,") << QStringList({"Anna", "", "Carl", ""});
    QTest::newRow("only spaces") << QStringLiteral("   ") << QStringList({""});
    QTest::newRow("the key itself") << QStringLiteral("INFO:Translated By") << QStringList({"INFO:Translated By"});
}

void TestLanguageChoice::creditLines()
{
    QFETCH(QString, credit);
    QFETCH(QStringList, lines);
    QCOMPARE(::creditLines(credit), lines);
}

void TestLanguageChoice::restartScriptPath()
{
    QCOMPARE(::restartScriptPath("/home/u/.local/share/Tambrix/Tilvaro/"),
        QStringLiteral("/home/u/.local/share/Tambrix/Tilvaro/start.bat"));
    QCOMPARE(::restartScriptPath("/opt/tilvaro"), QStringLiteral("/opt/tilvaro/start.bat"));
}

void TestLanguageChoice::shellQuote_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("plain") << QByteArray("/opt/tilvaro/tilvaro") << QByteArray("'/opt/tilvaro/tilvaro'");
    QTest::newRow("empty") << QByteArray() << QByteArray("''");
    QTest::newRow("specials untouched") << QByteArray("a $b `c` \"d\" \\e") << QByteArray("'a $b `c` \"d\" \\e'");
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
    QCOMPARE(::restartScriptText("/opt/My Games/tilvaro"),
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
    const QStringList names = {
        "with space",
        "dollar $HOME and ${PATH}",
        "subshell $(touch pwned)",
        "backquote `touch pwned`",
        "it's a quote",
        "'; touch pwned; '",
        "double \"quote\"",
        "back\\slash\\",
        "new\nline; touch pwned",
        "tab\tand;semi&amp|pipe>redirect",
        "glob * ? [a]",
        "-starts with a dash",
        "T\u00fcrk\u00e7e \u00fcnl\u00fc",
    };
    const QString marks = dir.filePath("marks");
    QVERIFY(QDir().mkpath(marks));

    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < names.size(); ++i) {
        const QString folder = dir.filePath(QString::number(i));
        QVERIFY(QDir().mkpath(folder));
        const QString exe = folder + '/' + names[i];
        const QByteArray mark = QFile::encodeName(marks + '/' + QString::number(i));
        writeFile(exe, "#!/bin/sh\nprintf '%s' \"$0\" > " + ::shellQuote(mark) + "\n");
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString script = ::restartScriptPath(folder);
        writeRestartScript(script, ::restartScriptText(exe));
        // Started the way the game starts it, all at once to share the wait.
        auto run = std::make_unique<QProcess>();
        run->setWorkingDirectory(folder);
        run->start("/bin/sh", {script});
        runs.push_back(std::move(run));
    }
    // All are finished before any is judged, so none is left running.
    for (auto &run : runs)
        run->waitForFinished(10000);
    for (int i = 0; i < names.size(); ++i) {
        QProcess &run = *runs[std::size_t(i)];
        QVERIFY2(run.state() == QProcess::NotRunning, qPrintable(names[i]));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
            qPrintable(names[i] + ": " + QString::fromLocal8Bit(run.readAllStandardError())));
        const QString exe = dir.filePath(QString::number(i)) + '/' + names[i];
        QCOMPARE(readFile(marks + '/' + QString::number(i)), QFile::encodeName(exe));
        QVERIFY2(!QFile::exists(dir.filePath(QString::number(i)) + "/pwned"), qPrintable(names[i]));
    }
}

void TestLanguageChoice::writeReplacesEarlierScript()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = ::restartScriptPath(dir.path());
    writeFile(path, QByteArray(4096, 'x'));
    const QByteArray text = ::restartScriptText("/opt/tilvaro/tilvaro");
    writeRestartScript(path, text);
    QCOMPARE(readFile(path), text);
}

void TestLanguageChoice::writeFailureCarriesSystemMessage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A data folder that is a file cannot hold the script, whoever runs this.
    writeFile(dir.filePath("notafolder"), "x");
    const QString path = ::restartScriptPath(dir.filePath("notafolder"));
    try {
        writeRestartScript(path, "text");
        QFAIL("no error");
    } catch (const OsError &e) {
        QCOMPARE(e.code(), ENOTDIR);
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot create file \"%1\". Not a directory").arg(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_languagechoice.moc"
