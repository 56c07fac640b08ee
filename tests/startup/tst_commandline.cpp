// What the command line asks for.
#include "startup/commandline.h"

#include <QTest>

// Feeds lists of raw arguments to readCommandLine and checks the three things it gives back: the
// action, the picture and the problem. Each row of the table names one call, and one short body
// judges them all, so a new rule needs a row and no new code. The arguments are plain byte arrays,
// so Qt's own options can be tried here without any of them taking effect.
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
    // The bytes 0xFF and 0xFE occur in no UTF-8 text, so the name must come through as bytes; a
    // trip through QString would lose it.
    QTest::newRow("a name that is no UTF-8")
        << QList<QByteArray> {"/p/\xff\xfe.jpg"} << A::Play << QByteArray("/p/\xff\xfe.jpg");
    QTest::newRow("--help") << QList<QByteArray> {"--help"} << A::Help << QByteArray();
    QTest::newRow("-h after a picture") << QList<QByteArray> {"a.png", "-h"} << A::Help << QByteArray();
    QTest::newRow("--version") << QList<QByteArray> {"--version"} << A::Version << QByteArray();
    // The unknown -x comes first, so reading must go on past it before refusing.
    QTest::newRow("help wins over an unknown option") << QList<QByteArray> {"-x", "--help"} << A::Help << QByteArray();
    QTest::newRow("an unknown option") << QList<QByteArray> {"--fullscreen"} << A::Refuse << QByteArray();
    QTest::newRow("two pictures") << QList<QByteArray> {"a.png", "b.png"} << A::Refuse << QByteArray();
    QTest::newRow("an empty name") << QList<QByteArray> {""} << A::Refuse << QByteArray();
    QTest::newRow("-- lets a picture start with a dash")
        << QList<QByteArray> {"--", "-x.png"} << A::Play << QByteArray("-x.png");
    QTest::newRow("--help after -- is a picture's name")
        << QList<QByteArray> {"--", "--help"} << A::Play << QByteArray("--help");
    // Qt's options are Qt's: read before the application object takes them,
    // they are neither refused nor a picture, and neither is their value.
    QTest::newRow("Qt's option with its value")
        << QList<QByteArray> {"-platform", "offscreen", "sky.png"} << A::Play << QByteArray("sky.png");
    QTest::newRow("Qt's option written with two dashes")
        << QList<QByteArray> {"sky.png", "--style", "Fusion"} << A::Play << QByteArray("sky.png");
    QTest::newRow("Qt's option with =") << QList<QByteArray> {"-style=Fusion"} << A::Play << QByteArray();
    QTest::newRow("Qt's option alone") << QList<QByteArray> {"-reverse", "a.png"} << A::Play << QByteArray("a.png");
    // Alone, -x would be refused; here it is swallowed as the title, which leaves nothing to open.
    QTest::newRow("Qt's value that looks like an option")
        << QList<QByteArray> {"-qwindowtitle", "-x"} << A::Play << QByteArray();
    QTest::newRow("Qt's option without its value") << QList<QByteArray> {"-platform"} << A::Play << QByteArray();
    QTest::newRow("an unknown option beside Qt's")
        << QList<QByteArray> {"-platform", "xcb", "--bogus"} << A::Refuse << QByteArray();
    // Only whole names count as Qt's: -plat is refused, and x is not reported as a picture.
    QTest::newRow("a prefix of Qt's option") << QList<QByteArray> {"-plat", "x"} << A::Refuse << QByteArray();
    QTest::newRow("Qt's option after -- is a picture's name")
        << QList<QByteArray> {"--", "-reverse"} << A::Play << QByteArray("-reverse");
}

void TestCommandLine::readsWhatIsAsked()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QByteArray, picture);
    const CommandLine line = readCommandLine(arguments);
    QCOMPARE(line.action, action);
    // No picture and an empty name look alike here; the row with the empty name is told apart by
    // its Refuse.
    QCOMPARE(line.picture.value_or(QByteArray()), picture);
    // A problem text comes with Refuse and with no other action.
    QCOMPARE(line.problem.isEmpty(), action != CommandLine::Action::Refuse);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
