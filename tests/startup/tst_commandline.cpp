// What the command line asks for.
#include "startup/commandline.h"

#include <QTest>

// Runs readCommandLine() over a table of argument lists and checks the action, the picture and
// whether a problem is reported. Qt Test calls the slot ending in _data first, then the test slot
// once for each row it added. Declaring the metatype lets the action be stored in a table column.
Q_DECLARE_METATYPE(CommandLine::Action)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void readsWhatIsAsked_data();
    void readsWhatIsAsked();
};

void TestCommandLine::readsWhatIsAsked_data()
{
    using A = CommandLine::Action;
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<A>("action");
    QTest::addColumn<QByteArray>("picture"); // empty: none

    QTest::newRow("nothing") << QList<QByteArray> {} << A::Play << QByteArray();
    QTest::newRow("a picture") << QList<QByteArray> {"sky.png"} << A::Play << QByteArray("sky.png");
    // Names stay bytes: 0xff never occurs in UTF-8, so decoding and encoding again would alter
    // this one.
    QTest::newRow("a name that is no UTF-8")
        << QList<QByteArray> {"/p/\xff\xfe.jpg"} << A::Play << QByteArray("/p/\xff\xfe.jpg");
    QTest::newRow("--help") << QList<QByteArray> {"--help"} << A::Help << QByteArray();
    QTest::newRow("-h after a picture") << QList<QByteArray> {"a.png", "-h"} << A::Help << QByteArray();
    QTest::newRow("--version") << QList<QByteArray> {"--version"} << A::Version << QByteArray();
    // The unknown option comes first, so refusing on sight of it would fail this row.
    QTest::newRow("help wins over an unknown option") << QList<QByteArray> {"-x", "--help"} << A::Help << QByteArray();
    QTest::newRow("an unknown option") << QList<QByteArray> {"--fullscreen"} << A::Refuse << QByteArray();
    QTest::newRow("two pictures") << QList<QByteArray> {"a.png", "b.png"} << A::Refuse << QByteArray();
    QTest::newRow("an empty name") << QList<QByteArray> {""} << A::Refuse << QByteArray();
    QTest::newRow("-- lets a picture start with a dash")
        << QList<QByteArray> {"--", "-x.png"} << A::Play << QByteArray("-x.png");
    QTest::newRow("--help after -- is a picture's name")
        << QList<QByteArray> {"--", "--help"} << A::Play << QByteArray("--help");
}

void TestCommandLine::readsWhatIsAsked()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QByteArray, picture);
    const CommandLine line = readCommandLine(arguments);
    QCOMPARE(line.action, action);
    // A missing picture and an empty one compare equal here; only the action tells "an empty name"
    // (Refuse) from "nothing" (Play).
    QCOMPARE(line.picture.value_or(QByteArray()), picture);
    // Refuse must come with a problem, the other actions without one.
    QCOMPARE(line.problem.isEmpty(), action != CommandLine::Action::Refuse);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
