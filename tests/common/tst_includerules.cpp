// Who may include whom among the folders of src/: every `#include "x/..."`
// of every source file is checked against the table below, so a concern
// reaching into another it should not know fails here, not in review.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>

namespace {
// The folders each folder may include besides its own. `app` may include
// everything and nothing includes `app`.
const std::map<QString, std::set<QString>> &allowedIncludes()
{
    // Built on the first call and shared by reference from then on. An empty set, as for `game`,
    // leaves a folder only its own files. Permission does not pass through: `feedback` may include
    // `online`, and `online` may include `userdata`, yet `feedback` may not include `userdata`.
    // `app` has no row because the callers test for it by name.
    static const std::map<QString, std::set<QString>> table {
        {QStringLiteral("game"), {}},
        {QStringLiteral("common"), {}},
        {QStringLiteral("localization"), {QStringLiteral("common")}},
        {QStringLiteral("picture"), {QStringLiteral("common"), QStringLiteral("localization")}},
        {QStringLiteral("userdata"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("game"),
                QStringLiteral("picture")}},
        {QStringLiteral("board"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("game"),
                QStringLiteral("picture")}},
        {QStringLiteral("session"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("game"),
                QStringLiteral("picture"), QStringLiteral("userdata")}},
        {QStringLiteral("startup"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("userdata")}},
        {QStringLiteral("online"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("userdata")}},
        {QStringLiteral("feedback"),
            {QStringLiteral("common"), QStringLiteral("localization"), QStringLiteral("online")}},
        {QStringLiteral("about"), {QStringLiteral("common"), QStringLiteral("localization")}},
    };
    return table;
}

// Whether a file of folder `from` may include one of folder `to`.
bool mayInclude(const QString &from, const QString &to)
{
    // Settled before the lookup, so a folder needs no entry for itself in the table, and `app`
    // needs no row at all.
    if (from == to || from == QLatin1String("app"))
        return true;
    const auto rules = allowedIncludes().find(from);
    // A missing row permits nothing. `app` stands in no set, so `board` including `app` finds its
    // row, misses the entry and gets false.
    return rules != allowedIncludes().end() && rules->second.contains(to);
}

// `file` is relative to the scanned root; `included` holds either the include as written or the
// note that the folder has no rules.
struct Violation {
    QString file;
    QString included;
};

// Every include of ours in the source files under `root` that its folder
// may not make, and every source file outside a known folder.
QList<Violation> violationsUnder(const QString &root)
{
    // Captures the first path part, so `#  include "app/mainwindow.h"` yields `app`. An include in
    // angle brackets or without a slash never matches. The multiline option lets ^ match at each
    // line start, not just at the start of the text.
    static const QRegularExpression includeLine(
        QStringLiteral(R"(^\s*#\s*include\s*"([^"/]+)/[^"]+")"), QRegularExpression::MultilineOption);
    QList<Violation> found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // For `game/board.h` this is `game`. A file lying directly in the root yields its own
        // name, which has no row, so it is reported too.
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        // One entry stands for the whole file, whose includes are then not read.
        if (folder != QLatin1String("app") && !allowedIncludes().contains(folder)) {
            found.append({relative, QStringLiteral("(a folder with no rules)")});
            continue;
        }
        QFile file(path);
        // Stops the whole run: a file skipped here would count as having no violations.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = includeLine.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            // The match may begin with blank lines, as \s* also takes line breaks; trimming leaves
            // the bare directive for the report.
            if (!mayInclude(folder, match.captured(1)))
                found.append({relative, match.captured(0).trimmed()});
        }
    }
    return found;
}
} // namespace

// The first test tries the checker on small made-up trees, the second runs it on the real sources.
// Without the first, a pattern that matched nothing would let the second pass unnoticed.
class TestIncludeRules : public QObject {
    Q_OBJECT
private slots:
    void rulesSpotAForbiddenInclude_data();
    void rulesSpotAForbiddenInclude();
    void sourcesFollowTheRules();
};

void TestIncludeRules::rulesSpotAForbiddenInclude_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    // True means that the scan of a tree holding just this one file finds nothing.
    QTest::addColumn<bool>("allowed");
    QTest::newRow("game reaching for words") << "game"
                                             << "#include \"localization/languagetexts.h\"" << false;
    QTest::newRow("game on its own") << "game"
                                     << "#include \"game/board.h\"" << true;
    // The two blanks after the # are deliberate: the pattern has to accept them.
    QTest::newRow("anyone including app") << "board"
                                          << "#  include \"app/mainwindow.h\"" << false;
    QTest::newRow("the board drawing the game") << "board"
                                                << "#include \"game/game.h\"" << true;
    QTest::newRow("user data into windows") << "userdata"
                                            << "#include \"board/boardview.h\"" << false;
    QTest::newRow("app anything") << "app"
                                  << "#include \"feedback/feedbackwindow.h\"" << true;
    // Refused for the missing row of `misc`, whatever the file includes.
    QTest::newRow("a folder with no rules") << "misc"
                                            << "#include \"common/errors.h\"" << false;
}

void TestIncludeRules::rulesSpotAForbiddenInclude()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(bool, allowed);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(folder));
    QFile file(root.filePath(folder + QStringLiteral("/x.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The include stands on the second line, so it is found only if ^ matches at line starts. The
    // last line must be passed over in every row.
    file.write("// a file\n" + line.toUtf8() + "\n#include <QString>\n");
    // Flushes the text to disk before the scan opens the same file.
    file.close();
    QCOMPARE(violationsUnder(root.path()).isEmpty(), allowed);
}

void TestIncludeRules::sourcesFollowTheRules()
{
    const QString src = QStringLiteral(TILVARO_SOURCE_DIR "/src");
    // A wrong source path would give an empty scan, and an empty scan would pass.
    QVERIFY(QFileInfo(src + QStringLiteral("/game/game.h")).isFile());
    const QList<Violation> found = violationsUnder(src);
    // Lists everything before the check fails, so one run shows all the includes to mend.
    for (const Violation &v : found)
        qWarning("%s: %s", qPrintable(v.file), qPrintable(v.included));
    QVERIFY2(found.isEmpty(), "includes outside the rules, listed above");
}

QTEST_GUILESS_MAIN(TestIncludeRules)
#include "tst_includerules.moc"
