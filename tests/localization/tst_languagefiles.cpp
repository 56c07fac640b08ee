// The shipped language files against the texts the program shows. Every
// text the player can see goes through translateText() with the English
// text written at the call as one string literal; this test collects them
// from the sources by that one rule and holds each language file to the
// collection: nothing missing, nothing the program no longer shows, the same
// placeholders, a translation on every line and a credit.
#include "localization/languagetexts.h"
#include "localization/softwarecentretexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {
const QString SourceFolder = QStringLiteral(TILVARO_SOURCE_DIR "/src");
const QString LanguageFolder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
const QString CreditKey = u"INFO:Translated By"_s;

// The value of a C++ string literal's body, for the escapes the sources use.
QString unescape(const QString &body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar next = body[++i];
        out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('t') ? QChar(u'\t') : next;
    }
    return out;
}

struct Collected {
    std::map<QString, QString> texts; // English text -> first place it is shown
    QStringList notLiteral; // calls the rule can't read
};

Collected collectTexts()
{
    static const QRegularExpression literalCall(
        QStringLiteral("\\btranslateText\\(\\s*QStringLiteral\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)\\s*\\)"));
    static const QRegularExpression anyCall(QStringLiteral("\\btranslateText\\("));
    Collected collected;
    QDirIterator files(SourceFolder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        const QString name = QDir(SourceFolder).relativeFilePath(path);
        qsizetype literalCalls = 0;
        for (auto m = literalCall.globalMatch(source); m.hasNext();) {
            const auto match = m.next();
            const QString line = QString::number(source.left(match.capturedStart()).count(QLatin1Char('\n')) + 1);
            collected.texts.emplace(unescape(match.captured(1)), name + QLatin1Char(':') + line);
            ++literalCalls;
        }
        // The lookup's own declaration and definition are not calls.
        if (name.startsWith(u"localization/languagetexts."_s))
            continue;
        qsizetype calls = 0;
        for (auto m = anyCall.globalMatch(source); m.hasNext(); m.next())
            ++calls;
        if (calls != literalCalls)
            collected.notLiteral.append(name);
    }
    // The menu entry and the software-centre data are written in every
    // language from their templates' English texts.
    const auto collectTemplate = [&](const QString &name, QStringList (*texts)(const QString &)) {
        QFile file(QStringLiteral(TILVARO_SOURCE_DIR "/packaging/") + name);
        if (!file.open(QIODevice::ReadOnly)) {
            collected.notLiteral.append(name);
            return;
        }
        for (const QString &text : texts(QString::fromUtf8(file.readAll())))
            collected.texts.emplace(text, u"packaging/"_s + name);
    };
    collectTemplate(u"tilvaro.metainfo.xml.in"_s, metainfoTexts);
    collectTemplate(u"tilvaro.desktop.in"_s, desktopEntryTexts);
    return collected;
}

// "%1", "%2"..., "%s", "%d", "%n" in order of appearance, sorted: a
// translation may reorder them but must keep each.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|[sdn])"));
    QStringList found;
    for (auto m = placeholder.globalMatch(text); m.hasNext();)
        found.append(m.next().captured());
    found.sort();
    return found;
}
} // namespace

class TestLanguageFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCallIsReadable();
    void requiredLanguagesShip();
    void fileMatchesProgram_data();
    void fileMatchesProgram();

private:
    Collected m_collected;
};

void TestLanguageFiles::initTestCase()
{
    m_collected = collectTexts();
    // The rule finds texts from every window that shows some.
    for (const QString &known : {u"Restart Application?"_s, u"Click to download"_s, u"About %s"_s, u"Thank you!"_s,
             u"Picture Puzzle"_s, u"Put a cut-up picture back together"_s})
        QVERIFY2(m_collected.texts.count(known), qPrintable(known));
}

void TestLanguageFiles::everyCallIsReadable()
{
    QVERIFY2(m_collected.notLiteral.isEmpty(),
        qPrintable(u"translateText() called with something other than one QStringLiteral in: "_s
            + m_collected.notLiteral.join(u", "_s)));
}

void TestLanguageFiles::requiredLanguagesShip()
{
    const QStringList shipped = QDir(LanguageFolder).entryList({u"*.lang.txt"_s}, QDir::Files);
    for (const char *language : {"German", "French", "Spanish", "Italian", "PortugueseBrazil", "Dutch", "Polish",
             "Turkish", "Russian", "Ukrainian", "Japanese", "ChineseSimplified", "Korean", "Arabic"})
        QVERIFY2(shipped.contains(QLatin1String(language) + u".lang.txt"_s), language);
}

void TestLanguageFiles::fileMatchesProgram_data()
{
    QTest::addColumn<QString>("path");
    const QStringList shipped = QDir(LanguageFolder).entryList({u"*.lang.txt"_s}, QDir::Files, QDir::Name);
    for (const QString &file : shipped)
        QTest::newRow(qPrintable(file)) << QDir(LanguageFolder).filePath(file);
}

void TestLanguageFiles::fileMatchesProgram()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringDecoder strict(QStringDecoder::Utf8);
    (void)QString(strict(bytes));
    QVERIFY2(!strict.hasError(), "not valid UTF-8");

    QStringList problems;
    std::map<QString, QString> translations;
    for (const QString &line : parseLanguageFile(bytes)) {
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        // Keys never hold "}", so the first one ends the key.
        const qsizetype close = line.indexOf(QLatin1Char('}'));
        if (close < 0) {
            problems.append(u"no closing brace: "_s + line);
            continue;
        }
        const QString key = line.mid(1, close - 1);
        const QString translation = line.mid(close + 1);
        if (!translations.emplace(key, translation).second)
            problems.append(u"twice: "_s + key);
        if (translation.trimmed().isEmpty())
            problems.append(u"no translation: "_s + key);
        else if (key != CreditKey && placeholders(key) != placeholders(translation))
            problems.append(u"placeholders differ: "_s + key + u" -> "_s + translation);
    }
    for (const auto &[text, where] : m_collected.texts)
        if (!translations.count(text))
            problems.append(u"missing: "_s + text + u" (shown at "_s + where + u")"_s);
    for (const auto &entry : translations)
        if (entry.first != CreditKey && !m_collected.texts.count(entry.first))
            problems.append(u"no longer shown: "_s + entry.first);
    if (!translations.count(CreditKey))
        problems.append(u"no credit line"_s);
    else if (translations[CreditKey] == u"Tilvaro team"_s)
        problems.append(u"the credit is left in English"_s);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
}

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
