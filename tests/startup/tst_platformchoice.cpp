// The platform the game asks Qt for, from the environment it starts in.
#include "startup/platformchoice.h"

#include <QTest>

// Checks how the platform is chosen from four environment variables, mostly on values handed in as
// a PlatformEnvironment, so that rows do not depend on the machine. One test goes through the
// process's real environment instead, because choosePlatform reads and writes it. A last table
// asks whether a window system can be reached at all, where command line options count beside the
// variables.
Q_DECLARE_METATYPE(PlatformEnvironment)

class TestPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    void preferredPlatform_data();
    void preferredPlatform();
    void choosePlatformKeepsTheUsersChoice_data();
    void choosePlatformKeepsTheUsersChoice();
    void windowSystemWithinReach_data();
    void windowSystemWithinReach();
};

// QT_QPA_PLATFORM, XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY.
static PlatformEnvironment environment(
    const char *qpaPlatform, const char *sessionType, const char *waylandDisplay, const char *x11Display)
{
    // All four arguments have the same type, so a swapped pair would compile unnoticed and test
    // another environment.
    return {qpaPlatform, sessionType, waylandDisplay, x11Display};
}

void TestPlatformChoice::preferredPlatform_data()
{
    QTest::addColumn<PlatformEnvironment>("env");
    QTest::addColumn<QByteArray>("expected");

    // Qt tries the names in order, so X11 through XWayland comes first and Wayland is the
    // fallback.
    QTest::newRow("Wayland session with XWayland")
        << environment("", "wayland", "wayland-0", ":0") << QByteArray("xcb;wayland");
    // Either sign of Wayland is enough, the display name here or the session type in the next row,
    // as long as DISPLAY is set too.
    QTest::newRow("Wayland display, no session type")
        << environment("", "", "wayland-1", ":1") << QByteArray("xcb;wayland");
    QTest::newRow("Wayland session type, no display name")
        << environment("", "wayland", "", ":0") << QByteArray("xcb;wayland");
    // An empty result means no preference: what the user set, or Qt's own default, stands.
    QTest::newRow("user chose Wayland") << environment("wayland", "wayland", "wayland-0", ":0") << QByteArray();
    QTest::newRow("user chose offscreen") << environment("offscreen", "wayland", "wayland-0", ":0") << QByteArray();
    // Without DISPLAY there is no X server to prefer.
    QTest::newRow("Wayland without XWayland") << environment("", "wayland", "wayland-0", "") << QByteArray();
    QTest::newRow("X11 session") << environment("", "x11", "", ":0") << QByteArray();
    QTest::newRow("text console") << environment("", "tty", "", "") << QByteArray();
}

void TestPlatformChoice::preferredPlatform()
{
    QFETCH(PlatformEnvironment, env);
    QFETCH(QByteArray, expected);
    // The leading :: is needed: inside the class the plain name finds this test slot, not the
    // function under test.
    QCOMPARE(::preferredPlatform(env), expected);
}

// The same choice made from the real environment, where an empty
// QT_QPA_PLATFORM means no choice, as it does to Qt. No QGuiApplication
// exists in this test, so changing the variables is harmless.
void TestPlatformChoice::choosePlatformKeepsTheUsersChoice_data()
{
    // Keeps a variable that is absent apart from one that is present but empty, which a QByteArray
    // alone would not show.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unset") << false << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("empty") << true << QByteArray("") << QByteArray("xcb;wayland");
    QTest::newRow("wayland") << true << QByteArray("wayland") << QByteArray("wayland");
}

void TestPlatformChoice::choosePlatformKeepsTheUsersChoice()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, expected);
    // Both branches are needed, since choosePlatform leaves its choice in the variable: after the
    // first row it holds "xcb;wayland", which the next row would otherwise take for the user's.
    if (set)
        qputenv("QT_QPA_PLATFORM", qpaPlatform);
    else
        qunsetenv("QT_QPA_PLATFORM");
    // These three values describe a Wayland session with XWayland, where a preference exists, so
    // only QT_QPA_PLATFORM decides the outcome.
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    choosePlatform();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), expected);
}

void TestPlatformChoice::windowSystemWithinReach_data()
{
    QTest::addColumn<PlatformEnvironment>("env");
    QTest::addColumn<bool>("platformOption");
    QTest::addColumn<bool>("displayOption");
    QTest::addColumn<bool>("reached");
    QTest::newRow("a text console") << environment("", "tty", "", "") << false << false << false;
    // An X11 session type names no server to connect to, so it does not count without DISPLAY.
    QTest::newRow("an X11 session type alone") << environment("", "x11", "", "") << false << false << false;
    QTest::newRow("DISPLAY") << environment("", "", "", ":0") << false << false << true;
    QTest::newRow("WAYLAND_DISPLAY") << environment("", "", "wayland-0", "") << false << false << true;
    // The Wayland type does count alone, as Wayland clients fall back to a default socket name
    // when WAYLAND_DISPLAY is unset.
    QTest::newRow("a Wayland session") << environment("", "wayland", "", "") << false << false << true;
    QTest::newRow("QT_QPA_PLATFORM") << environment("offscreen", "", "", "") << false << false << true;
    // Either option is enough with an empty environment; its value is not looked at here, only
    // that it was given.
    QTest::newRow("-platform") << environment("", "", "", "") << true << false << true;
    QTest::newRow("-display") << environment("", "", "", "") << false << true << true;
}

void TestPlatformChoice::windowSystemWithinReach()
{
    QFETCH(PlatformEnvironment, env);
    QFETCH(bool, platformOption);
    QFETCH(bool, displayOption);
    QFETCH(bool, reached);
    QCOMPARE(reachesWindowSystem(env, platformOption, displayOption), reached);
}

// No application object is created, so no platform plugin is loaded before or after the variables
// change.
QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
