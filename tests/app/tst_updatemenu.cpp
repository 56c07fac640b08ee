// Help > Update Notifications and the update check behind it: the main
// window starts the check about a second after start, waits for its word,
// then enables the menu item and opens the notice when a newer version
// exists. The tests wait as the player does.
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appidentity.h"
#include "common/windowhelpers.h"
#include "online/requestfields.h"
#include "online/updatechecker.h"
#include "online/updatenotice.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "testserver.h"
#include "userdata/settingsstore.h"
#include "windowparts.h"

#include <QAction>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
} // namespace

class TestUpdateMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menuWaitsForTheCheck();
    void noticeWhenDue_data();
    void noticeWhenDue();

private:
    QTemporaryDir m_folders;
};

void TestUpdateMenu::initTestCase()
{
    // Settings and data of this test's own: the tests that run beside it
    // share the program's title, and so the settings file name.
    QVERIFY(m_folders.isValid());
    applySapphireKamri(*qApp);
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_folders));
}

void TestUpdateMenu::menuWaitsForTheCheck()
{
    // A server that never answers, given up on after a short time.
    TestServer stalled(TestServer::Transport::Http);
    ServerAnswer never;
    never.mode = ServerAnswer::Mode::Stall;
    stalled.setAnswer("/php/check2.php", never);
    const QString key = settingsKeyPath(md5Hex(appIdentity().title));
    QFile::remove(key);
    QTemporaryDir folder;
    CheckTarget target = loopbackTarget(folder);
    target.endpoint = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(stalled.port());
    target.timeoutMs = 500;

    MainWindow form(target);
    auto *action = part<QAction>(form, "updateNotificationsAction");
    const auto *timer = part<QTimer>(form, "updateCheckTimer");
    QVERIFY(action->isVisible());
    QVERIFY(!action->isEnabled());
    QVERIFY(action->isChecked());
    QVERIFY(timer->isActive());
    QVERIFY(!form.findChild<UpdateChecker *>()); // not before about a second

    // Under way: the item waits.
    QTRY_VERIFY(stalled.connections() >= 1);
    const auto *checker = form.findChild<UpdateChecker *>();
    QVERIFY(checker);
    QVERIFY(!checker->isFinished());
    QVERIFY(!action->isEnabled());
    // Over, without a reply: the item is there to use, the mark as stored.
    QTRY_VERIFY_WITH_TIMEOUT(action->isEnabled(), 10000);
    QVERIFY(checker->isFinished());
    QVERIFY(!checker->result().errorLog.isEmpty());
    QVERIFY(!timer->isActive());
    QVERIFY(action->isChecked());
    QVERIFY(!form.findChild<UpdateNotice *>());

    const IniSettingsStore store(key);
    const auto stored = [&] { return store.readText(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), {}); };
    action->trigger();
    QVERIFY(!action->isChecked());
    QCOMPARE(stored(), QStringLiteral("0"));
    action->trigger();
    QVERIFY(action->isChecked());
    QCOMPARE(stored(), QStringLiteral("1"));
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
    auto *action = part<QAction>(form, "updateNotificationsAction");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_VERIFY(action->isEnabled());
    QVERIFY(!part<QTimer>(form, "updateCheckTimer")->isActive());
    QCOMPARE(action->isChecked(), showUpdate != 0);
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
