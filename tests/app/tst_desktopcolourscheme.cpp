// Following the desktop's light or dark choice: the GTK theme's name and
// settings file, and a settings portal of the test's own on a private bus,
// read at start and followed while running.
#include "app/desktopcolourscheme.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPalette>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Runs the scheme under test against a settings portal implemented here, both talking over a
// private D-Bus daemon in one process. initTestCase() must come first: it starts the daemon and
// reads the address every later connection uses. The portal tests then give the scheme and the
// portal a connection each, publish a FakePortal under the well-known name and compare the variant
// before and after its messages arrive. Those messages are handled on the test's own thread, so a
// test has to let events run before it sees a result. The theme name, settings file and palette
// tests call plain functions and need no bus.
Q_DECLARE_METATYPE(StyleVariant)

namespace {
// The settings portal as desktops have it: Read answers a variant inside a
// variant, and SettingChanged tells of a change.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The key is group, one space, key, as in "org.freedesktop.appearance color-scheme". A pair
    // that is absent here is answered with an error, which is how a row leaves a setting out.
    QVariantMap values; // "group key" -> value
    QDBusConnection bus;

    // A QDBusConnection is a handle, so this copy sends over the same connection the object is
    // registered on.
    explicit FakePortal(QDBusConnection connection)
        : bus(std::move(connection))
    {
    }

    // Stores the value before sending the signal, so that a Read prompted by the signal already
    // finds the new value.
    void change(const QString &group, const QString &key, const QVariant &value)
    {
        values.insert(group + QLatin1Char(' ') + key, value);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The signal wraps the value in one variant, where Read() wraps it in two. The reader has
        // to cope with both depths.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public slots:
    // QtDBus fills in the trailing message parameter itself; callers send just the two strings. It
    // is needed here to answer with an error.
    QDBusVariant Read(const QString &group, const QString &key, const QDBusMessage &message)
    {
        const auto found = values.constFind(group + QLatin1Char(' ') + key);
        if (found == values.cend()) {
            // Without this, QtDBus would also send the returned value as a reply, and the caller
            // would get an empty variant instead of the error.
            message.setDelayedReply(true);
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

const QString Appearance = QStringLiteral("org.freedesktop.appearance");
// The group of the second source, "gtk-theme", which decides when the colour scheme is 0 or not
// there.
const QString Interface = QStringLiteral("org.gnome.desktop.interface");
} // namespace

// Qt Test runs the slots in the order they are declared, so moving a declaration changes what has
// already happened in the process when a test starts.
class TestDesktopColourScheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // First: nothing else in the process has used the bus's variant type yet.
    void portalChangeFollowed();
    void themeNames_data();
    void themeNames();
    void gtkSettings_data();
    void gtkSettings();
    void platformPaletteWithoutGtk();
    void portalReadAtStart_data();
    void portalReadAtStart();
    void noPortalKeepsTheFallback();

private:
    QDBusConnection connect(const QString &name);
    QProcess m_bus;
    QString m_address;
    int m_connections = 0;
};

void TestDesktopColourScheme::initTestCase()
{
    qRegisterMetaType<StyleVariant>();
    // A bus of the test's own, so that neither the desktop's portal nor
    // another test's answers.
    m_bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon could not be started");
    // The address may arrive in pieces, so the loop goes on until a whole line is there, for ten
    // seconds at most.
    const QDeadlineTimer deadline(10000);
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // GTK_THEME and the user's settings.ini would speak first.
    qunsetenv("GTK_THEME");
    // Test mode moves Qt's per-user folders to separate ones, which keeps the real settings.ini
    // out of sight.
    QStandardPaths::setTestModeEnabled(true);
}

void TestDesktopColourScheme::cleanupTestCase()
{
    // Asks the daemon to end, then waits so that the QProcess isn't destroyed while its child
    // still runs.
    m_bus.terminate();
    m_bus.waitForFinished();
}

// Qt hands back the existing connection when a name is used twice. The counter keeps them apart:
// the first two calls for "game" and "portal" give "game-1" and "portal-2", two separate peers on
// the bus.
QDBusConnection TestDesktopColourScheme::connect(const QString &name)
{
    return QDBusConnection::connectToBus(m_address, QStringLiteral("%1-%2").arg(name).arg(++m_connections));
}

void TestDesktopColourScheme::themeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Adwaita") << "Adwaita" << false;
    QTest::newRow("Adwaita-dark") << "Adwaita-dark" << true;
    QTest::newRow("GTK_THEME variant") << "Adwaita:dark" << true;
    QTest::newRow("Breeze-Dark") << "Breeze-Dark" << true;
    QTest::newRow("Yaru-blue-dark") << "Yaru-blue-dark" << true;
    // "dark" counts as a word of its own after "-" or ":", in either case of letters, not as the
    // start of a longer word.
    QTest::newRow("a word that only begins so") << "Darkling" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDesktopColourScheme::themeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QCOMPARE(gtkThemeNameIsDark(name), dark);
}

void TestDesktopColourScheme::gtkSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("variant"); // -1 none said
    QTest::newRow("dark theme") << QByteArray("[Settings]\ngtk-theme-name=Adwaita-dark\n") << int(StyleVariant::Dark);
    // The preference outweighs the light theme named in the same file, and spaces around "=" are
    // allowed.
    QTest::newRow("prefers dark") << QByteArray("[Settings]\ngtk-theme-name = Adwaita\n"
                                                "gtk-application-prefer-dark-theme = true\n")
                                  << int(StyleVariant::Dark);
    // Nothing is not the same as Light here: a light name in the file leaves the question open,
    // while a plain name in GTK_THEME settles it as Light, as platformPaletteWithoutGtk() checks.
    QTest::newRow("light theme says nothing") << QByteArray("[Settings]\ngtk-theme-name=Adwaita\n") << -1;
    QTest::newRow("another section") << QByteArray("[Other]\ngtk-theme-name=Adwaita-dark\n") << -1;
    QTest::newRow("commented out") << QByteArray("[Settings]\n#gtk-application-prefer-dark-theme=1\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestDesktopColourScheme::gtkSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, variant);
    const std::optional<StyleVariant> said = variantFromGtkSettings(ini);
    // Maps "nothing said" to -1, so that one int column can hold both outcomes.
    QCOMPARE(said ? int(*said) : -1, variant);
}

// Without GTK saying anything, a dark palette of Qt's platform theme (qt6ct)
// counts; GTK_THEME comes before it.
void TestDesktopColourScheme::platformPaletteWithoutGtk()
{
    // Dark means light text on a dark window: 0xee on 0x20 here, against black on 0xef below.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::WindowText, Qt::black);
    QCOMPARE(variantWithoutPortal(dark), StyleVariant::Dark);
    QCOMPARE(variantWithoutPortal(light), StyleVariant::Light);
    qputenv("GTK_THEME", "Adwaita:dark");
    QCOMPARE(variantWithoutPortal(light), StyleVariant::Dark);
    // A name without a dark part is still an answer: it makes the result Light although the
    // palette is dark.
    qputenv("GTK_THEME", "Adwaita");
    QCOMPARE(variantWithoutPortal(dark), StyleVariant::Light);
    // The environment belongs to the whole process, so the tests that follow need the variable
    // gone again.
    qunsetenv("GTK_THEME");
}

void TestDesktopColourScheme::portalReadAtStart_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<StyleVariant>("fallback");
    QTest::addColumn<StyleVariant>("expected");
    // The value stays a uint, as the portal sends it: 1 asks for dark, 2 for light, and 0 states
    // no preference.
    const auto scheme = [](uint value) { return QVariantMap {{Appearance + QStringLiteral(" color-scheme"), value}}; };
    QTest::newRow("prefers dark") << scheme(1) << StyleVariant::Light << StyleVariant::Dark;
    QTest::newRow("prefers light over a dark fallback") << scheme(2) << StyleVariant::Dark << StyleVariant::Light;
    QTest::newRow("no preference keeps the fallback") << scheme(0) << StyleVariant::Dark << StyleVariant::Dark;
    QVariantMap darkTheme = scheme(0);
    darkTheme.insert(Interface + QStringLiteral(" gtk-theme"), QStringLiteral("Adwaita-dark"));
    QTest::newRow("no preference, a dark GTK theme") << darkTheme << StyleVariant::Light << StyleVariant::Dark;
    // With no colour scheme stored, that Read fails with NotFound, and the theme name alone must
    // turn the Light fallback to Dark.
    QTest::newRow("only a dark GTK theme")
        << QVariantMap {{Interface + QStringLiteral(" gtk-theme"), QStringLiteral("Adwaita-dark")}}
        << StyleVariant::Light << StyleVariant::Dark;
}

void TestDesktopColourScheme::portalReadAtStart()
{
    QFETCH(QVariantMap, settings);
    QFETCH(StyleVariant, fallback);
    QFETCH(StyleVariant, expected);
    QDBusConnection portalBus = connect(QStringLiteral("portal"));
    FakePortal portal(portalBus);
    portal.values = settings;
    // The values are set before the object and the name are published, so the first Read can't
    // meet a half-filled portal.
    QVERIFY(portalBus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // Runs on an early return from a failed check too. Qt keeps named connections open after the
    // handle is gone, so the service name would stay taken and the next row couldn't register it.
    // Declared after the portal, it also runs before the portal is destroyed.
    const auto leave = qScopeGuard([&] {
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    });

    DesktopColourScheme scheme(connect(QStringLiteral("game")), fallback);
    // Asked, not waited for: until the answer the fallback holds.
    QCOMPARE(scheme.variant(), fallback);
    // A changed variant can be waited for by its signal. An unchanged one sends none, so the other
    // branch needs a different sign that the answers came.
    if (expected != fallback) {
        // Events haven't run since the scheme was made, so the spy can't have missed the change.
        QSignalSpy changed(&scheme, &DesktopColourScheme::variantChanged);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<StyleVariant>(), expected);
    } else {
        // Both answers are in once a call made after them is answered.
        QDBusConnection probe = connect(QStringLiteral("probe"));
        QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"));
        probe.call(ping);
        QCoreApplication::processEvents();
    }
    QCOMPARE(scheme.variant(), expected);
}

// The desktop switching to its dark style and back while the game runs.
// The game listens before the portal is there, as at a login where the
// game starts first.
void TestDesktopColourScheme::portalChangeFollowed()
{
    DesktopColourScheme scheme(connect(QStringLiteral("game")), StyleVariant::Light);
    QSignalSpy changed(&scheme, &DesktopColourScheme::variantChanged);

    QDBusConnection portalBus = connect(QStringLiteral("portal"));
    FakePortal portal(portalBus);
    // Starts at "no preference", so a Read made when the portal appears gives no change of its own
    // and the first one counted is the signal's.
    portal.values.insert(Appearance + QStringLiteral(" color-scheme"), 0u);
    QVERIFY(portalBus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    const auto leave = qScopeGuard([&] {
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    });
    portal.change(Appearance, QStringLiteral("color-scheme"), 1u);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(scheme.variant(), StyleVariant::Dark);
    // Another setting of the portal changes nothing.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("clock-format"), QStringLiteral("24h"));
    // The bus keeps one sender's messages in order. Had the clock format caused a change, it would
    // have been recorded before this one and taken index 1, where Light is expected.
    portal.change(Appearance, QStringLiteral("color-scheme"), 2u);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<StyleVariant>(), StyleVariant::Light);
}

// A bus without a portal (or no bus at all): the fallback stays, and no
// call blocks the thread.
void TestDesktopColourScheme::noPortalKeepsTheFallback()
{
    QElapsedTimer elapsed;
    elapsed.start();
    DesktopColourScheme scheme(connect(QStringLiteral("game")), StyleVariant::Dark);
    // No connection was ever opened under this name, so the handle is a disconnected one. Names
    // from connect() end in a number and can't clash with it.
    DesktopColourScheme noBus(QDBusConnection(QStringLiteral("none")), StyleVariant::Light);
    // The limit covers both constructors together, with the connection to the bus included.
    QVERIFY(elapsed.elapsed() < 500);
    QSignalSpy changed(&scheme, &DesktopColourScheme::variantChanged);
    // The bus's error answer comes at once; by a round trip after it, it is in.
    QDBusConnection probe = connect(QStringLiteral("probe"));
    // GetId is answered by the bus daemon itself, so this round trip works with no portal present.
    probe.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    // The blocking call doesn't run this thread's events; answers queued for the scheme are
    // delivered here, before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(scheme.variant(), StyleVariant::Dark);
    QCOMPARE(noBus.variant(), StyleVariant::Light);
}

QTEST_MAIN(TestDesktopColourScheme)
#include "tst_desktopcolourscheme.moc"
