// Best results without any window: which record a win sets, the file's text
// form and what it refuses, and the file set aside when it can't be used.
#include "common/errors.h"
#include "testfiles.h"
#include "userdata/bestresults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {
// Builds tables of best results, passes them through the recording, text and file functions, and
// compares whole tables or whole texts with what is expected. A win goes into a table by
// recordResult, the table becomes text by bestResultsToText or a file by saveBestResults, and
// bestResultsFromText or loadBestResults has to bring back an equal table. The day of a win and
// the time of a load are passed in as the fixed values below, so no outcome depends on the clock.
// The tests share just these constants and the two helpers, and each builds its own tables.
const QDate Day1(2026, 12, 1);
const QDate Day2(2026, 12, 14);
// Falls on Day2. fileLoadAndSave expects it in the name of a file set aside, as 20261214-153012.
const QDateTime Now(QDate(2026, 12, 14), QTime(15, 30, 12));

// The flag stands for turned tiles and is part of the record's key: with true, the file's kind
// word becomes "swap+turned".
const RecordKind Swap {GameKind::Swap, false};
const RecordKind TurnedSwap {GameKind::Swap, true};
const RecordKind Slide {GameKind::Slide, false};
const RecordKind Shift {GameKind::Shift, false};

// Rows may come in any order; textForm relies on this to show that the writer does the sorting.
BestResults table(std::initializer_list<std::pair<const RecordKey, SizeBest>> rows)
{
    return BestResults(rows);
}

// Takes its values in the order of a line in the file: best(37, Day2, 22, Day1) is written as "37
// 2026-12-14 22 2026-12-01". Time and moves have a day each because different wins may have set
// them.
SizeBest best(int seconds, QDate timeDay, int moves, QDate movesDay)
{
    return SizeBest {BestRecord {seconds, timeDay}, BestRecord {moves, movesDay}};
}

} // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta types, so the types used as data
// columns are declared here.
Q_DECLARE_METATYPE(BestResults)
Q_DECLARE_METATYPE(BoardSize)
Q_DECLARE_METATYPE(RecordKind)
Q_DECLARE_METATYPE(Improvement)

class TestBestResults : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: recordResult_data fills a table first, then recordResult runs
    // once for each of its rows. Renaming one means renaming the other.
    void recordResult_data();
    void recordResult();
    void textForm();
    void readsFirstVersion();
    void textRejects_data();
    void textRejects();
    void fileLoadAndSave_data();
    void fileLoadAndSave();
    void texts();
};

// Each row is a table, one win and what should come of it. The win is on Day2 and the records
// already held are from Day1, so in "after" a Day2 marks a record that was replaced or added and a
// Day1 one that was kept.
void TestBestResults::recordResult_data()
{
    QTest::addColumn<BestResults>("before");
    QTest::addColumn<RecordKind>("kind");
    QTest::addColumn<BoardSize>("size");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("moves");
    QTest::addColumn<Improvement>("improvement");
    QTest::addColumn<BestResults>("after");
    const BoardSize four {4, 4};
    const RecordKey swapFour {Swap, four};
    const BestResults held = table({{swapFour, best(30, Day1, 12, Day1)}});
    QTest::newRow("first win of a size sets both")
        << BestResults() << Swap << four << 30 << 12 << Improvement {true, true}
        << table({{swapFour, best(30, Day2, 12, Day2)}});
    // The two records are judged apart: 25 seconds beat 30 and take the new day, while 14 moves do
    // not beat 12, which stay with Day1. Improvement names the time first, then the moves.
    QTest::newRow("faster with more moves") << held << Swap << four << 25 << 14 << Improvement {true, false}
                                            << table({{swapFour, best(25, Day2, 12, Day1)}});
    QTest::newRow("fewer moves, slower") << held << Swap << four << 31 << 11 << Improvement {false, true}
                                         << table({{swapFour, best(30, Day1, 11, Day2)}});
    QTest::newRow("both beaten") << held << Swap << four << 29 << 11 << Improvement {true, true}
                                 << table({{swapFour, best(29, Day2, 11, Day2)}});
    // Only a strictly smaller count is an improvement; an equal one must not even move the day.
    QTest::newRow("a tie keeps the earlier day") << held << Swap << four << 30 << 12 << Improvement {} << held;
    // Huge counts must still compare as worse than 30 and 12, so nothing changes here. What is
    // stored for such counts shows in the next row.
    QTest::newRow("counts past what the file holds are recorded at its limit")
        << held << Swap << four << 1500000000 << std::numeric_limits<int>::max() << Improvement {false, false} << held;
    // With nothing held, both counts are improvements, but each is stored as BestResultsMaxValue.
    // Without that cap the reader could refuse the line, and recordResult's round trip through the
    // text would fail.
    QTest::newRow("a first win past the limit")
        << BestResults() << Swap << four << 1500000000 << std::numeric_limits<int>::max() << Improvement {true, true}
        << table({{swapFour, best(BestResultsMaxValue, Day2, BestResultsMaxValue, Day2)}});
    // 99 seconds and 99 moves are worse than what 4 × 4 holds, yet they are records, since 4 × 5
    // had none.
    QTest::newRow("another size leaves this one alone")
        << held << Swap << BoardSize {4, 5} << 99 << 99 << Improvement {true, true}
        << table({{swapFour, best(30, Day1, 12, Day1)}, {RecordKey {Swap, {4, 5}}, best(99, Day2, 99, Day2)}});
    // Each kind keeps records of its own: a slower win of another kind of
    // the same size is that kind's first.
    QTest::newRow("Slide beside Swap") << held << Slide << four << 99 << 99 << Improvement {true, true}
                                       << table({{swapFour, best(30, Day1, 12, Day1)},
                                              {RecordKey {Slide, four}, best(99, Day2, 99, Day2)}});
    QTest::newRow("turned tiles beside plain Swap")
        << held << TurnedSwap << four << 99 << 99 << Improvement {true, true}
        << table({{swapFour, best(30, Day1, 12, Day1)}, {RecordKey {TurnedSwap, four}, best(99, Day2, 99, Day2)}});
    // 10 seconds and 10 moves would beat Swap's 30 and 12 as well, so a lookup by size alone would
    // show up here as a changed Swap record.
    QTest::newRow("a better Shift leaves Swap alone")
        << table({{swapFour, best(30, Day1, 12, Day1)}, {RecordKey {Shift, four}, best(50, Day1, 40, Day1)}}) << Shift
        << four << 10 << 10 << Improvement {true, true}
        << table({{swapFour, best(30, Day1, 12, Day1)}, {RecordKey {Shift, four}, best(10, Day2, 10, Day2)}});
}

void TestBestResults::recordResult()
{
    QFETCH(BestResults, before);
    QFETCH(RecordKind, kind);
    QFETCH(BoardSize, size);
    QFETCH(int, seconds);
    QFETCH(int, moves);
    QFETCH(Improvement, improvement);
    QFETCH(BestResults, after);
    // The :: is needed because this slot has the same name and would hide the free function. The
    // call changes "before" in place, so the next line compares the updated table.
    QVERIFY(::recordResult(before, kind, size, seconds, moves, Day2) == improvement);
    QVERIFY(before == after);
    // Whatever was recorded, the file's reader takes it back.
    QVERIFY(bestResultsFromText(bestResultsToText(before)) == before);
}

void TestBestResults::textForm()
{
    // Given out of order on purpose. Swap's 4 × 10 and 10 × 2 tell sorting by number from sorting
    // by text, which would put "10" ahead of "4". The 0 seconds and 0 moves show that zero is a
    // valid count.
    const BestResults results = table(
        {{RecordKey {Shift, {10, 2}}, best(3725, Day1, 40, Day2)}, {RecordKey {Swap, {4, 4}}, best(37, Day2, 22, Day1)},
            {RecordKey {Swap, {4, 10}}, best(0, Day1, 0, Day1)}, {RecordKey {Slide, {4, 4}}, best(95, Day1, 130, Day1)},
            {RecordKey {TurnedSwap, {3, 3}}, best(51, Day2, 16, Day2)},
            {RecordKey {Swap, {10, 2}}, best(60, Day2, 30, Day2)}});
    const QString text = bestResultsToText(results);
    // Kinds in the menu's order, then sizes in order of columns and rows:
    // the file reads the same way however the records came in.
    QCOMPARE(text,
        QStringLiteral("Tilvaro best results 2\n"
                       "swap 4 4 37 2026-12-14 22 2026-12-01\n"
                       "swap 4 10 0 2026-12-01 0 2026-12-01\n"
                       "swap 10 2 60 2026-12-14 30 2026-12-14\n"
                       "swap+turned 3 3 51 2026-12-14 16 2026-12-14\n"
                       "slide 4 4 95 2026-12-01 130 2026-12-01\n"
                       "shift 10 2 3725 2026-12-01 40 2026-12-14\n"));
    QVERIFY(bestResultsFromText(text) == results);
    // Written elsewhere with other line ends, and a table still empty.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QVERIFY(bestResultsFromText(crlf) == results);
    // The heading alone is a valid empty table, with or without its line end. That differs from a
    // refusal, which gives an empty optional and would not equal BestResults().
    QVERIFY(bestResultsFromText(QStringLiteral("Tilvaro best results 2\n")) == BestResults());
    QVERIFY(bestResultsFromText(QStringLiteral("Tilvaro best results 2")) == BestResults());
    // What a person's editor leaves at the end.
    QVERIFY(bestResultsFromText(text + QStringLiteral("\n")) == results);
    // Blank lines, even one holding a space, are accepted after the last record. Ahead of a record
    // they are refused, as the "blank line" row of textRejects_data shows.
    QVERIFY(bestResultsFromText(crlf + QStringLiteral("\r\n \r\n")) == results);
}

void TestBestResults::readsFirstVersion()
{
    // Written before there were kinds: every record is plain Swap's, and
    // the next save writes them in today's form.
    const QString old = QStringLiteral("Tilvaro best results 1\n"
                                       "4 4 37 2026-12-14 22 2026-12-01\n"
                                       "10 2 3725 2026-12-01 40 2026-12-14\n");
    const BestResults expected = table({{RecordKey {Swap, {4, 4}}, best(37, Day2, 22, Day1)},
        {RecordKey {Swap, {10, 2}}, best(3725, Day1, 40, Day2)}});
    const std::optional<BestResults> read = bestResultsFromText(old);
    // QVERIFY leaves the function when the read failed, so the optional may be dereferenced below.
    QVERIFY(read == expected);
    QCOMPARE(bestResultsToText(*read),
        QStringLiteral("Tilvaro best results 2\n"
                       "swap 4 4 37 2026-12-14 22 2026-12-01\n"
                       "swap 10 2 3725 2026-12-01 40 2026-12-14\n"));
    // A first-version line has no kind, and a kind word is no size.
    QString error;
    QVERIFY(
        !bestResultsFromText(QStringLiteral("Tilvaro best results 1\nswap 4 4 37 2026-12-14 22 2026-12-01\n"), &error));
    QVERIFY2(error.contains(QStringLiteral("line 2")), qPrintable(error));
    // This line has six fields, just as many as a first-version record, so counting them is not
    // enough: the 37 stands where a day belongs.
    QVERIFY(!bestResultsFromText(QStringLiteral("Tilvaro best results 1\n4 4 4 37 2026-12-14 22\n"), &error));
}

// "why" is a part of the message, not all of it. Trouble with the heading is told about the file
// or its version, trouble with a record by its line number.
void TestBestResults::textRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    const QString head = QStringLiteral("Tilvaro best results 2\n");
    QTest::newRow("empty") << QString() << "not a best results file";
    QTest::newRow("somebody else's file") << QStringLiteral("[Desktop Entry]\nName=x\n") << "not a best results file";
    QTest::newRow("no version") << QStringLiteral("Tilvaro best results\n") << "not a best results file";
    QTest::newRow("version not a number") << QStringLiteral("Tilvaro best results one\n") << "not a best results file";
    QTest::newRow("a later version") << QStringLiteral("Tilvaro best results 3\nswap 4 4 1 2026-12-01 1 2026-12-01 x\n")
                                     << "format version 3 is not known";
    // Not reported as an unknown version, unlike 3: a number below the first version means the
    // file is not one of ours.
    QTest::newRow("version 0") << QStringLiteral("Tilvaro best results 0\n") << "not a best results file";
    QTest::newRow("field missing") << head + QStringLiteral("swap 4 4 37 2026-12-14 22\n") << "line 2";
    QTest::newRow("field extra") << head + QStringLiteral("swap 4 4 37 2026-12-14 22 2026-12-14 9\n") << "line 2";
    QTest::newRow("no kind") << head + QStringLiteral("4 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("unknown kind") << head + QStringLiteral("spin 4 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("kind in capitals") << head + QStringLiteral("Swap 4 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("turned alone") << head + QStringLiteral("+turned 4 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    // The suffix is accepted once and only after a kind, so taking off every "+turned" before
    // looking up the word would be wrong.
    QTest::newRow("turned twice") << head + QStringLiteral("swap+turned+turned 4 4 37 2026-12-14 22 2026-12-14\n")
                                  << "line 2";
    QTest::newRow("blank line") << head + QStringLiteral("\nswap 4 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    // Just past the edge: textForm reads back 10 columns, so 11 is the first count too many. In
    // the next row 1 is likewise just below the 2 rows that are accepted.
    QTest::newRow("columns out of range")
        << head + QStringLiteral("swap 11 4 37 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("rows out of range") << head + QStringLiteral("slide 4 1 37 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("negative seconds") << head + QStringLiteral("swap 4 4 -3 2026-12-14 22 2026-12-14\n") << "line 2";
    QTest::newRow("signed moves") << head + QStringLiteral("swap 4 4 3 2026-12-14 +22 2026-12-14\n") << "line 2";
    // 99999999999 is more than the 2147483647 an int can hold; it must be refused, not wrapped or
    // cut to fit.
    QTest::newRow("count beyond an int") << head + QStringLiteral("shift 4 4 99999999999 2026-12-14 2 2026-12-14\n")
                                         << "line 2";
    QTest::newRow("no such day") << head + QStringLiteral("swap 4 4 37 2026-02-30 22 2026-12-14\n") << "line 2";
    // A real day, but months and days need two digits, as in 2026-02-03.
    QTest::newRow("day without its zeros") << head + QStringLiteral("swap 4 4 37 2026-2-3 22 2026-12-14\n") << "line 2";
    // Only a space parts fields. The tab leaves "37" and the day joined as one field, so the line
    // has six instead of seven.
    QTest::newRow("tab between fields") << head + QStringLiteral("swap 4 4 37\t2026-12-14 22 2026-12-14\n") << "line 2";
    // Both lines are valid by themselves, and the second holds better counts, but the reader does
    // not choose between them. The message names the line that repeats the size, not the first
    // one.
    QTest::newRow("size twice") << head + QStringLiteral("slide 4 4 37 2026-12-14 22 2026-12-14\n")
            + QStringLiteral("slide 4 4 30 2026-12-14 20 2026-12-14\n")
                                << "line 3 repeats the size 4 × 4 of slide";
    // The file has no kind words, yet the message says "swap", the kind its records are read as.
    QTest::newRow("size twice in a first version file") << QStringLiteral("Tilvaro best results 1\n")
            + QStringLiteral("4 4 37 2026-12-14 22 2026-12-14\n") + QStringLiteral("4 4 30 2026-12-14 20 2026-12-14\n")
                                                        << "line 3 repeats the size 4 × 4 of swap";
}

void TestBestResults::textRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, why);
    QString error;
    // A refusal is an empty optional, with the reason written to "error".
    QVERIFY(!bestResultsFromText(text, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestBestResults::fileLoadAndSave_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>" for no file
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<BestResults>("loaded");
    const BestResults one = table({{RecordKey {Swap, {3, 3}}, best(12, Day1, 5, Day1)},
        {RecordKey {TurnedSwap, {3, 3}}, best(14, Day1, 6, Day1)},
        {RecordKey {Slide, {3, 3}}, best(40, Day1, 30, Day1)}, {RecordKey {Shift, {3, 3}}, best(20, Day1, 12, Day1)}});
    QTest::newRow("no file yet") << QByteArray("<missing>") << false << BestResults();
    QTest::newRow("a good file") << bestResultsToText(one).toUtf8() << false << one;
    QTest::newRow("a file of the first version")
        << QByteArray("Tilvaro best results 1\n3 3 12 2026-12-01 5 2026-12-01\n") << false
        << table({{RecordKey {Swap, {3, 3}}, best(12, Day1, 5, Day1)}});
    // Cut off in the middle of a day, as a file written only in part would be.
    QTest::newRow("damaged") << QByteArray("Tilvaro best results 1\n3 3 12 2026-12-") << true << BestResults();
    QTest::newRow("damaged, with kinds") << QByteArray("Tilvaro best results 2\nslide 3 3 12 2026-12-") << true
                                         << BestResults();
    // The byte 0xff cannot occur in UTF-8. The space after it also ends the hex escape, which
    // would otherwise take in the digits that follow.
    QTest::newRow("not UTF-8") << QByteArray("Tilvaro best results 1\n3 3 \xff 2026-12-01 5 2026-12-01\n") << true
                               << BestResults();
    // Set aside rather than overwritten by the next save, so its records stay on the disk.
    QTest::newRow("of a later version") << QByteArray("Tilvaro best results 7\n") << true << BestResults();
    // All 71680 bytes must be found again under the new name: what is too large to read is still
    // kept whole.
    QTest::newRow("far too large to be ours") << QByteArray(70 * 1024, 'x') << true << BestResults();
    // A marker like "<missing>": the test makes a folder at the file's path, which cannot be read
    // or replaced as a file.
    QTest::newRow("a folder") << QByteArray("<folder>") << true << BestResults();
}

void TestBestResults::fileLoadAndSave()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, setAside);
    QFETCH(BestResults, loaded);
    QTemporaryDir dir;
    const QString path = bestResultsPath(dir.path() + QLatin1Char('/'));
    QCOMPARE(path, dir.filePath(QStringLiteral("best-results.txt")));
    if (content == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (content != "<missing>")
        write(path, content);
    // An earlier file set aside in the same second keeps its name.
    const QString earlier = path + QStringLiteral(".damaged-20261214-153012");
    // Made for every row, also where nothing is set aside, so it is one of the entries counted at
    // the end: this file and the results make 2, a file set aside makes 3.
    write(earlier, "earlier");

    LoadedBestResults result = loadBestResults(path, Now);
    QVERIFY(result.results == loaded);
    QCOMPARE(contentOf(earlier), QByteArray("earlier"));
    if (setAside) {
        // The plain name for this second is taken by the earlier file, so the next free one ends
        // in "-2".
        QCOMPARE(result.setAsidePath, earlier + QStringLiteral("-2"));
        if (content == "<folder>")
            QVERIFY(QFileInfo(result.setAsidePath).isDir());
        else
            QCOMPARE(contentOf(result.setAsidePath), content);
        // Moved, not copied: the path has to be free for the save below, above all where a folder
        // stood.
        QVERIFY(!QFile::exists(path));
    } else {
        QVERIFY(result.setAsidePath.isEmpty());
        QCOMPARE(contentOf(path), content);
    }

    // Play goes on: the next win is written as a whole new file.
    ::recordResult(result.results, Slide, BoardSize {2, 3}, 7, 3, Day2);
    // No row loads a Slide record of 2 × 3, so the win above adds one every time and the saved
    // file differs from the one loaded.
    saveBestResults(path, result.results);
    QCOMPARE(contentOf(path), bestResultsToText(result.results).toUtf8());
    // No temporary file left.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), setAside ? 3 : 2);
    QVERIFY(loadBestResults(path, Now).results == result.results);
}

void TestBestResults::texts()
{
    QCOMPARE(boardSizeText(BoardSize {7, 3}), QStringLiteral("7 × 3"));
    QCOMPARE(newBestText(BoardSize {4, 4}, Improvement {true, false}), QStringLiteral("New best time for 4 × 4!"));
    QCOMPARE(
        newBestText(BoardSize {4, 4}, Improvement {false, true}), QStringLiteral("New best: fewest moves for 4 × 4!"));
    QCOMPARE(newBestText(BoardSize {10, 2}, Improvement {true, true}),
        QStringLiteral("New best time and fewest moves for 10 × 2!"));
    // A win that beats nothing gives no message at all.
    QCOMPARE(newBestText(BoardSize {4, 4}, Improvement {}), QString());
    QCOMPARE(recordKindText(Swap), QStringLiteral("Swap"));
    QCOMPARE(recordKindText(TurnedSwap), QStringLiteral("Swap, Turned Tiles"));
    QCOMPARE(recordKindText(Slide), QStringLiteral("Slide"));
    QCOMPARE(recordKindText(Shift), QStringLiteral("Shift"));
    // Minutes get a leading zero only once there are hours: 725 seconds are 12:05, while 3729 are
    // 1 hour, 2 minutes and 9 seconds, written 1:02:09.
    QCOMPARE(bestTimeText(0), QStringLiteral("0:00"));
    QCOMPARE(bestTimeText(37), QStringLiteral("0:37"));
    QCOMPARE(bestTimeText(725), QStringLiteral("12:05"));
    QCOMPARE(bestTimeText(3729), QStringLiteral("1:02:09"));
    // In the running language's digits, as the status line and the count
    // boxes write them.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    QCOMPARE(bestTimeText(3729), QStringLiteral("\u0661:\u0660\u0662:\u0660\u0669"));
    QCOMPARE(boardSizeText(BoardSize {7, 3}), QStringLiteral("\u0667 × \u0663"));
    // The default locale belongs to the whole process, so it is put back to keep these digits out
    // of whatever is formatted later.
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(TestBestResults)
#include "tst_bestresults.moc"
