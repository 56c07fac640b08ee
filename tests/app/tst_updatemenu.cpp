// Help > Update Notifications and the update check behind it: the main
// window starts the check about a second after start, waits for it, then
// enables the menu item and opens the notice when a newer version exists.
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appglobals.h"
#include "common/windowhelpers.h"
#include "online/requestfields.h"
#include "online/updatechecker.h"
#include "online/updatenotice.h"
#include "startup/versioninfo.h"
#include "testserver.h"
#include "userdata/settingsstore.h"
#include "windowparts.h"

#include <QAction>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <limits>

namespace {
// A check target that can only reach this machine.
CheckTarget loopbackTarget(const QTemporaryDir &folder)
{
    CheckTarget target;
    target.endpoint = QStringLiteral("127.0.0.1:9/php/check2.php");
    target.today = QStringLiteral("14.12.26");
    target.machineIdPath = folder.filePath(QStringLiteral("no-machine-id"));
    return target;
}

// Keeps a timer active but never due, so only the test's own calls tick it.
void holdTimer(QTimer *timer)
{
    timer->setInterval(std::numeric_limits<int>::max());
}
} // namespace

class TestUpdateMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menuWaitsForTheCheck();
    void noticeWhenDue_data();
    void noticeWhenDue();
};

void TestUpdateMenu::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applySapphireKamri(*qApp);
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
}

void TestUpdateMenu::menuWaitsForTheCheck()
{
    // Notices off: nothing is sent, and a closed local port stands in for the server anyway.
    QTemporaryDir folder;
    MainWindow form(loopbackTarget(folder));
    holdTimer(part<QTimer>(form, "updateCheckTimer")); // the test gives the ticks
    QVERIFY(part<QAction>(form, "updateNotificationsAction")->isVisible());
    QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isEnabled());
    QVERIFY(part<QAction>(form, "updateNotificationsAction")->isChecked());

    // Notices turned off earlier: the check sends nothing and says so.
    const QString key = settingsKeyPath(md5Hex(appIdentity().title));
    QFile::remove(key);
    IniSettingsStore(key).writeText(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), QStringLiteral("0"));
    const auto *checker = form.findChild<UpdateChecker *>();
    QVERIFY(!checker);
    form.pollUpdateCheck(); // the first tick starts the check
    QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isEnabled());
    checker = form.findChild<UpdateChecker *>();
    QVERIFY(checker);
    QTRY_VERIFY(checker->isFinished());
    QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isEnabled()); // until the next tick sees it
    QVERIFY(!checker->result().showUpdates);

    form.pollUpdateCheck();
    QVERIFY(!part<QTimer>(form, "updateCheckTimer")->isActive());
    QVERIFY(part<QAction>(form, "updateNotificationsAction")->isEnabled());
    QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isChecked());
    QVERIFY(!form.findChild<UpdateNotice *>());

    const IniSettingsStore store(key);
    const auto stored = [&] { return store.readText(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), {}); };
    part<QAction>(form, "updateNotificationsAction")->trigger();
    QVERIFY(part<QAction>(form, "updateNotificationsAction")->isChecked());
    QCOMPARE(stored(), QStringLiteral("1"));
    part<QAction>(form, "updateNotificationsAction")->trigger();
    QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isChecked());
    QCOMPARE(stored(), QStringLiteral("0"));
}

void TestUpdateMenu::noticeWhenDue_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("showUpdate");

    QTest::newRow("newer version") << true << 1;
    QTest::newRow("nothing new") << false << 1;
    QTest::newRow("notices off") << false << 0;
}

void TestUpdateMenu::noticeWhenDue()
{
    QFETCH(bool, available);
    QFETCH(int, showUpdate);

    // A server without TLS: the secure attempt fails at once, the plain one gets the reply.
    TestServer server;
    server.setRefuseTls(true);
    ServerAnswer answer;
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
    holdTimer(part<QTimer>(form, "updateCheckTimer")); // the test gives the ticks
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.pollUpdateCheck(); // starts the check
    const auto *checker = form.findChild<UpdateChecker *>();
    QVERIFY(checker);
    QTRY_VERIFY(checker->isFinished());
    form.pollUpdateCheck();
    QVERIFY(!part<QTimer>(form, "updateCheckTimer")->isActive());
    QVERIFY(part<QAction>(form, "updateNotificationsAction")->isEnabled());
    QCOMPARE(part<QAction>(form, "updateNotificationsAction")->isChecked(), showUpdate != 0);
    UpdateNotice *notice = form.findChild<UpdateNotice *>();
    QCOMPARE(notice != nullptr, available);
    if (!notice)
        return;
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->downloadLink->text(), QStringLiteral("Click to download %1 2.0").arg(appIdentity().productName));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &form); // the keyboard stays with the game
}

QTEST_MAIN(TestUpdateMenu)
#include "tst_updatemenu.moc"
