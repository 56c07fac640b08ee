// The update notice window, and the main window's checker timer that starts
// the update check, waits for it and opens the notice.
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "online/newversion.h"
#include "online/requestfields.h"
#include "online/settingsstore.h"
#include "online/updatechecker.h"
#include "testserver.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Drives the update notice and the main window's check timer through real Qt events, with
// everything that could reach outside caught on this machine. Addresses the notice opens go to a
// recording URL handler, and the check talks to loopback only. Most notice tests share one path:
// init() resets the global countdown and the notice's inputs, openNotice() shows an owner and
// waits until the notice has grown open, then the test acts on its controls. The two main window
// tests hold the timer and call pollUpdateCheck() by hand, once to start the check and once more
// after it has finished.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

namespace {
// Each scheme gets the recording handler, including those the notice must refuse: a wrongly
// accepted file or script address is then recorded as a failure instead of being launched on the
// desktop.
const QStringList Schemes {"http", "https", "file", "ftp", "javascript", "mailto"};

// Press on the control's centre, move in two steps by `delta`, release.
void drag(QWidget *control, Qt::MouseButton button, QPoint delta)
{
    // Both points are taken before the first move. The control travels with its window, so mapping
    // again later would count the distance already moved twice.
    const QPoint local = control->rect().center();
    const QPoint global = control->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    for (const QPoint step : {delta / 2, delta}) {
        // A move event has no button of its own; the one held down goes in the buttons argument,
        // where a handler looks to see whether a drag is going on.
        QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
    // The reverse of the move: the button is named as the cause and is no longer among those held.
    QMouseEvent release(
        QEvent::MouseButtonRelease, local + delta, global + delta, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}
} // namespace

namespace {
// A check target that can only reach this machine.
CheckTarget loopbackTarget(const QTemporaryDir &folder)
{
    // The endpoint has no scheme; noticeWhenDue() keeps the rest and puts its own server's port
    // here. The machine id path names a file that is not created, so this computer's real id is
    // not read.
    CheckTarget target;
    target.endpoint = QStringLiteral("127.0.0.1:9/php/check2.php");
    target.today = QStringLiteral("14.12.26");
    target.machineIdPath = folder.filePath(QStringLiteral("no-machine-id"));
    return target;
}

// Keeps a timer active but never due, so only the test's own calls tick it.
void holdTimer(QTimer *timer)
{
    // That is 2147483647 ms, almost 25 days. Stopping the timer instead would make the later
    // isActive() checks pass without pollUpdateCheck() having stopped anything.
    timer->setInterval(std::numeric_limits<int>::max());
}
} // namespace

class TestNewVersion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void opensInTheCornerWithoutFocus();
    void closesItselfOnEleventhTick();
    void closeButtonHidesIt();
    void linkOpensSafeAddress_data();
    void linkOpensSafeAddress();
    void dragging_data();
    void dragging();
    void linkColourFollowsPointer();
    void menuWaitsForTheCheck();
    void noticeWhenDue_data();
    void noticeWhenDue();

private:
    // A notice over an active owner window, shown and fully open.
    TNewVer *openNotice();

    // Registered as the URL handler for the whole run, so it has to outlive the registration that
    // cleanupTestCase() removes.
    UrlSpy m_spy;
    // Made in init() and destroyed in cleanup(), which QtTest also calls after a failed test, so
    // no window is left to compete for activation in the next one.
    std::unique_ptr<QWidget> m_owner;
    // These two are what openNotice() passes to the notice. A test that wants other values sets
    // them before that call; init() puts the defaults back.
    QString m_latestVersion;
    QString m_downloadUrl;
};

void TestNewVersion::initTestCase()
{
    // Standard folders move to separate test locations. This has to come before a path is asked
    // for, since later tests delete and write settings files.
    QStandardPaths::setTestModeEnabled(true);
    // The game's own look: the link must read on the notice in it.
    applySapphireKamri(*qApp);
    for (const QString &scheme : Schemes)
        QDesktopServices::setUrlHandler(scheme, &m_spy, "open");
}

void TestNewVersion::init()
{
    {
        // Read, changed and written back whole, so that title and version keep their values; the
        // main window tests build the settings key and the server's reply from them.
        AppIdentity id = appIdentity();
        id.productName = QStringLiteral("Tilvaro");
        setAppIdentity(id);
    }
    m_latestVersion = QStringLiteral("2.0");
    m_downloadUrl = QStringLiteral("https://tambrix.example/dl/tilvaro-2.0.tar.gz");
    // The countdown is a global that ticks in one test would leave lowered for the next.
    CloseCountdown = 11;
    m_spy.opened.clear();
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("owner"));
    m_owner->resize(200, 100);
}

void TestNewVersion::cleanup()
{
    m_owner.reset();
}

void TestNewVersion::cleanupTestCase()
{
    for (const QString &scheme : Schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// Returns null when the owner does not become active or the notice does not reach its final place.
// QVERIFY cannot be used here because it returns without a value, so the callers check the
// pointer.
TNewVer *TestNewVersion::openNotice()
{
    m_owner->show();
    m_owner->activateWindow();
    if (!QTest::qWaitForWindowActive(m_owner.get()))
        return nullptr;
    auto *notice = new TNewVer(m_latestVersion, m_downloadUrl, m_owner.get());
    // Visible alone is not enough: the notice is still growing then, and a click or drag would aim
    // at controls that are not yet in place.
    if (!QTest::qWaitFor([&] { return notice->isVisible() && notice->geometry() == TNewVer::HomeGeometry(); }))
        return nullptr;
    return notice;
}

void TestNewVersion::opensInTheCornerWithoutFocus()
{
    m_owner->show();
    m_owner->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
    // Built here rather than by openNotice(), because the hidden state can only be seen before the
    // event loop runs. The QPointer turns null if the notice is destroyed.
    QPointer<TNewVer> notice = new TNewVer(m_latestVersion, m_downloadUrl, m_owner.get());
    QVERIFY(notice->isHidden()); // created hidden, shown by its start timer
    QVERIFY(notice->isWindow());
    const Qt::WindowFlags flags = notice->windowFlags();
    // Window types share bits with each other, so the masked type is compared as a whole instead
    // of testing one flag.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar entry of its own
    QVERIFY(flags.testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));

    QTRY_VERIFY(notice->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at 0,
    // right() is 1919 and the left edge is 1919 + 1 - 5 - 320 = 1595; the notice then ends at
    // pixel 1914, leaving 5 free.
    const QRect home(screen.right() + 1 - 5 - 320, screen.top() + 5, 320, 68);
    QCOMPARE(TNewVer::HomeGeometry(), home);
    QTRY_COMPARE(notice->geometry(), home); // after growing open
    QCOMPARE(notice->Panel1->pos(), QPoint(0, 0));
    QCOMPARE(notice->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
    QCOMPARE(notice->Label2->text(), QStringLiteral("Click to download Tilvaro 2.0"));
    QVERIFY(!notice->Image1->pixmap().isNull());

    // Gives a late activation time to arrive; without the wait the check could pass before the
    // focus had been taken.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), m_owner.get());
    QVERIFY(!notice->isActiveWindow());
}

void TestNewVersion::closesItselfOnEleventhTick()
{
    QPointer<TNewVer> notice = openNotice();
    QVERIFY(notice);
    // Real ticks may already have run while the notice was opening, so the timer is stopped first
    // and the countdown then set back to 11.
    notice->TimerClose->stop(); // the test gives the ticks
    CloseCountdown = 11;
    // Ten ticks take the countdown from 11 to 1 with the notice still open; only the eleventh
    // closes it.
    for (int tick = 1; tick <= 10; ++tick)
        notice->TimerCloseTimer();
    QVERIFY(notice->isVisible());
    QCOMPARE(CloseCountdown, 1);

    // Started again so that finding it inactive after the last tick shows that TimerCloseTimer()
    // stopped it.
    notice->TimerClose->start();
    notice->TimerCloseTimer();
    QVERIFY(!notice->TimerClose->isActive());
    QTRY_VERIFY(notice->isHidden()); // after shrinking away
    QVERIFY(notice); // hidden, not destroyed
    QVERIFY(m_spy.opened.isEmpty());
}

void TestNewVersion::closeButtonHidesIt()
{
    QPointer<TNewVer> notice = openNotice();
    QVERIFY(notice);
    QTest::mouseClick(notice->Button1, Qt::LeftButton);
    // Checked without waiting: the button hides the notice at once, unlike the countdown, which
    // shrinks it first.
    QVERIFY(notice->isHidden());
    QVERIFY(notice);
    QVERIFY(m_spy.opened.isEmpty());
    // A later countdown end changes nothing visible.
    CloseCountdown = 1;
    // With the countdown at 1 this is the closing tick, here reaching a notice that is already
    // hidden. The wait after it leaves time for an animation to show it again, which must not
    // happen.
    notice->TimerCloseTimer();
    QTest::qWait(150);
    QVERIFY(notice->isHidden());
}

void TestNewVersion::linkOpensSafeAddress_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QUrl>("opened");

    // The address expected whenever the given one is empty or is not http or https.
    const QUrl home(QString::fromUtf8(BuildConfig::HomeUrl));
    QTest::newRow("download address") << "https://tambrix.example/dl/t-2.0.tar.gz"
                                      << QUrl("https://tambrix.example/dl/t-2.0.tar.gz");
    QTest::newRow("plain http address") << "http://tambrix.example/dl/" << QUrl("http://tambrix.example/dl/");
    QTest::newRow("empty: home page") << "" << home;
    QTest::newRow("local file: home page") << "file:///usr/bin/xterm" << home;
    QTest::newRow("bare path: home page") << "/usr/bin/xterm" << home;
    QTest::newRow("script: home page") << "javascript:alert(1)" << home;
}

void TestNewVersion::linkOpensSafeAddress()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QUrl, opened);

    m_downloadUrl = downloadUrl;
    QPointer<TNewVer> notice = openNotice();
    QVERIFY(notice);
    QTest::mouseClick(notice->Label2, Qt::LeftButton);
    // Comparing the whole list also proves that one click opens one address, not two.
    QCOMPARE(m_spy.opened, QList<QUrl> {opened});
    QVERIFY(notice->isHidden());
    QVERIFY(notice);
}

void TestNewVersion::dragging_data()
{
    // Holds object names, which dragging() looks up with findChild(), so they must match the names
    // set in the notice.
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");

    QTest::newRow("by the image") << "Image1" << Qt::LeftButton << true;
    QTest::newRow("by the title") << "Label1" << Qt::LeftButton << true;
    QTest::newRow("by the panel") << "Panel1" << Qt::LeftButton << true;
    QTest::newRow("by the button's panel") << "Panel3" << Qt::LeftButton << true;
    // The middle button drags like the left one; the right button does not, even on a control that
    // is a handle.
    QTest::newRow("middle button") << "Image1" << Qt::MiddleButton << true;
    QTest::newRow("right button") << "Image1" << Qt::RightButton << false;
    QTest::newRow("right button on the title") << "Label1" << Qt::RightButton << false;
    QTest::newRow("text panel") << "Panel2" << Qt::LeftButton << false;
    QTest::newRow("link") << "Label2" << Qt::LeftButton << false;
    QTest::newRow("close button") << "Button1" << Qt::LeftButton << false;
}

void TestNewVersion::dragging()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    QPointer<TNewVer> notice = openNotice();
    QVERIFY(notice);
    QWidget *target = notice->findChild<QWidget *>(control);
    QVERIFY(target);
    const QPoint before = notice->pos();
    // Left and down, because the notice sits in the top right corner and has room only that way.
    // The two parts differ in size and sign, so swapped or mirrored axes would show.
    const QPoint delta(-37, 23);
    drag(target, button, delta);
    // Retried because a window system may apply a move later than it was asked for.
    QTRY_COMPARE(notice->pos(), moves ? before + delta : before);
    QVERIFY(!notice->dragging);
    // Released off the link (and off the button): no click.
    QVERIFY(m_spy.opened.isEmpty());
    QVERIFY(notice->isVisible());
}

void TestNewVersion::linkColourFollowsPointer()
{
    QPointer<TNewVer> notice = openNotice();
    QVERIFY(notice);
    const QPalette palette = notice->palette();
    const QColor background = palette.color(QPalette::Window);
    const QColor normal = palette.color(QPalette::WindowText);
    const QColor hover = TNewVer::LinkHoverColour(palette);
    QVERIFY(hover != normal);
    QCOMPARE(background, palette.color(QPalette::Button)); // the button face
    // 4.5 to 1 is the smallest contrast WCAG level AA accepts for normal text. The measured ratio
    // is printed on failure.
    QVERIFY2(contrastRatio(hover, background) >= 4.5, qPrintable(QString::number(contrastRatio(hover, background))));
    QVERIFY2(contrastRatio(normal, background) >= 4.5, qPrintable(QString::number(contrastRatio(normal, background))));

    // The real pointer is moved and the timer's slot called directly, so the result does not
    // depend on enter and leave events or on when the timer is due.
    QCursor::setPos(notice->Label2->mapToGlobal(notice->Label2->rect().center()));
    notice->TimerLinkTimer();
    QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), hover);
    // Near the top of the screen the upper part of this offset may be cut off, but 50 pixels to
    // the left is already off the link.
    QCursor::setPos(notice->mapToGlobal(QPoint(-50, -50)));
    notice->TimerLinkTimer();
    QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), normal);
    // The timer does it by itself within 100 ms.
    QCursor::setPos(notice->Label2->mapToGlobal(QPoint(3, 3)));
    // Three timer periods, to allow for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(notice->Label2->palette().color(QPalette::WindowText), hover, 300);
}

void TestNewVersion::menuWaitsForTheCheck()
{
    // Notices off: nothing is sent, and a closed local port stands in for the server anyway.
    QTemporaryDir folder;
    MainWindow form(loopbackTarget(folder));
    // Without this a real tick could start the check early, or enable the menu entry between two
    // of the assertions below.
    holdTimer(form.updateCheckTimer); // the test gives the ticks
    QVERIFY(form.updateNotificationsAction->isVisible());
    QVERIFY(!form.updateNotificationsAction->isEnabled());
    QVERIFY(form.updateNotificationsAction->isChecked());

    // Notices turned off earlier: the check sends nothing and says so.
    const QString key = settingsKeyPath(md5Hex(appIdentity().title));
    // The same file serves noticeWhenDue() and earlier runs, so old values are removed first. The
    // check starts only with the first pollUpdateCheck(), so a setting stored now is still in
    // time.
    QFile::remove(key);
    IniSettingsStore(key).writeText(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), QStringLiteral("0"));
    const auto *checker = form.findChild<UpdateChecker *>();
    QVERIFY(!checker);
    form.pollUpdateCheck(); // the first tick starts the check
    QVERIFY(!form.updateNotificationsAction->isEnabled());
    checker = form.findChild<UpdateChecker *>();
    QVERIFY(checker);
    // Waiting runs the event loop, which lets the check finish, but the held timer does not fire.
    // That makes the state between finishing and the next tick visible.
    QTRY_VERIFY(checker->isFinished());
    QVERIFY(!form.updateNotificationsAction->isEnabled()); // until the next tick sees it
    QVERIFY(!checker->result().showUpdates);

    // The tick that sees the finished check stops the timer, enables the entry and copies the
    // stored choice to its check mark; no notice is made.
    form.pollUpdateCheck();
    QVERIFY(!form.updateCheckTimer->isActive());
    QVERIFY(form.updateNotificationsAction->isEnabled());
    QVERIFY(!form.updateNotificationsAction->isChecked());
    QVERIFY(!form.findChild<TNewVer *>());

    const IniSettingsStore store(key);
    // Reads anew on each call, to see what the window has written since. A missing value gives an
    // empty text, which matches neither 1 nor 0.
    const auto stored = [&] { return store.readText(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), {}); };
    // trigger() acts like a click and does nothing on a disabled action, so the entry had to be
    // enabled by the tick above.
    form.updateNotificationsAction->trigger();
    QVERIFY(form.updateNotificationsAction->isChecked());
    QCOMPARE(stored(), QStringLiteral("1"));
    form.updateNotificationsAction->trigger();
    QVERIFY(!form.updateNotificationsAction->isChecked());
    QCOMPARE(stored(), QStringLiteral("0"));
}

void TestNewVersion::noticeWhenDue_data()
{
    // Decides both the version the server reports and whether a notice is expected. When false,
    // the server repeats the running version.
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("showUpdate");

    QTest::newRow("newer version") << true << 1;
    QTest::newRow("nothing new") << false << 1;
    QTest::newRow("notices off") << false << 0;
}

void TestNewVersion::noticeWhenDue()
{
    QFETCH(bool, available);
    QFETCH(int, showUpdate);

    // A server without TLS: the secure attempt fails at once, the plain one gets the reply.
    TestServer server;
    server.setRefuseTls(true);
    ServerAnswer answer;
    // Four lines: version, url, a blank one and the result. The blank line matters, since the
    // result has to stand on the fourth line for the reply to count as valid.
    answer.body = "<version>" + (available ? QByteArray("2.0") : appIdentity().version.toLatin1())
        + "</version>\r\n<url>https://tambrix.example/dl/</url>\r\n\r\n<result>1</result>\r\n";
    server.setAnswer("/php/check2.php", answer);
    const QString key = settingsKeyPath(md5Hex(appIdentity().title));
    QFile::remove(key);
    IniSettingsStore(key).writeText(
        QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), QString::number(showUpdate));
    QTemporaryDir folder;
    CheckTarget target = loopbackTarget(folder);
    target.endpoint = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(server.port());

    MainWindow form(target);
    holdTimer(form.updateCheckTimer); // the test gives the ticks
    form.show();
    // The window must be active before the notice appears, or the last check could not tell
    // whether the notice took the focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.pollUpdateCheck(); // starts the check
    const auto *checker = form.findChild<UpdateChecker *>();
    QVERIFY(checker);
    QTRY_VERIFY(checker->isFinished());
    form.pollUpdateCheck();
    QVERIFY(!form.updateCheckTimer->isActive());
    QVERIFY(form.updateNotificationsAction->isEnabled());
    QCOMPARE(form.updateNotificationsAction->isChecked(), showUpdate != 0);
    TNewVer *notice = form.findChild<TNewVer *>();
    // Looked up without waiting, since the notice is created during the second pollUpdateCheck();
    // it becomes visible a little later, so that is retried below.
    QCOMPARE(notice != nullptr, available);
    if (!notice)
        return;
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->Label2->text(), QStringLiteral("Click to download %1 2.0").arg(appIdentity().productName));
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &form); // the keyboard stays with the game
}

// Creates a QApplication, which the widgets need, and runs the slots in the order they are
// declared.
QTEST_MAIN(TestNewVersion)
#include "tst_newversion.moc"
