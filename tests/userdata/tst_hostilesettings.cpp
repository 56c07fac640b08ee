// A settings folder that takes no writes, read-only or full: every setting
// the game writes fails cleanly, the stored file stays whole, and the game
// plays on. Each case runs this program once more inside a private mount
// namespace (unshare) with a small tmpfs over the settings folder, so it
// works for root as for anybody.
#include "app/mainwindow.h"
#include "common/errors.h"
#include "modalcloser.h"
#include "online/updatechecker.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/languagestartup.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "userdata/settings.h"
#include "windowparts.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Set for the run inside the sandbox: the settings file as it was prepared.
constexpr const char *PreparedVariable = "TILVARO_SANDBOX_PREPARED";

const QByteArray PreparedSettings = "[Settings]\n"
                                    "Language=German\n"
                                    "Columns=5\n"
                                    "Rows=6\n"
                                    "PictureFolder=/\n"
                                    "ShowUpdate=1\n"
                                    "HowMany=3\n"
                                    "InstalledVersion=1.0\n"
                                    // Longer than a block of the disk.
                                    "CurrentURL="
    + QByteArray(6000, 'u') + "\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestHostileSettings : public QObject {
    Q_OBJECT
private slots:
    void writesFailAndLoseNothing_data();
    void writesFailAndLoseNothing();
    void inSandbox();
};

void TestHostileSettings::writesFailAndLoseNothing_data()
{
    QTest::addColumn<QString>("setup"); // shell lines run after the tmpfs is mounted at $1 with the file in it
    // Read-only at the mount point: an unprivileged user may not remount the
    // tmpfs itself read-only inside the namespace.
    QTest::newRow("read-only settings folder") << u"mount -o remount,ro,bind \"$1\""_s;
    QTest::newRow("full settings folder") << u"cat /dev/zero > \"$1/filler\" 2>/dev/null; true"_s;
    // Room for a small file (a lock file) and part of the settings: the
    // write fails part way.
    QTest::newRow("two blocks free in the settings folder")
        << u"head -c 8192 /dev/zero > \"$1/spare\" && { cat /dev/zero > \"$1/filler\" 2>/dev/null; rm \"$1/spare\"; }"_s;
}

void TestHostileSettings::writesFailAndLoseNothing()
{
    QFETCH(QString, setup);
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    if (unshare.isEmpty())
        QFAIL("unshare (util-linux) is needed to give the test a settings folder of its own");

    QTemporaryDir root;
    const AppIdentity identity = withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), root);
    const QString settings = appSettingsPath(identity.title);
    const QString folder = QFileInfo(settings).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    const QString prepared = root.filePath(u"prepared.ini"_s);
    {
        QFile file(prepared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PreparedSettings);
    }

    // $1 the settings folder, $2 the prepared file, $3 its name there, $4 this program.
    const QString script = u"mount -t tmpfs -o size=16k tmpfs \"$1\" || { echo 'cannot mount a tmpfs' >&2; exit 97; }\n"
                           "cp \"$2\" \"$1/$3\" || exit 97\n"_s
        + setup
        + u" || { echo 'cannot make the folder hostile' >&2; exit 97; }\n"
          "exec \"$4\" inSandbox\n"_s;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // with the private HOME
    env.insert(QString::fromLatin1(PreparedVariable), prepared);
    env.insert(u"TILVARO_SANDBOX_DATA"_s, identity.dataFolder);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
        {u"-rm"_s, u"sh"_s, u"-c"_s, script, u"sh"_s, folder, prepared, QFileInfo(settings).fileName(),
            QCoreApplication::applicationFilePath()});
    QVERIFY2(child.waitForFinished(120000), "the run in the sandbox did not end");
    const QByteArray output = child.readAll();
    // 97: the mounts failed; no test output: unshare itself did.
    if ((child.exitStatus() == QProcess::NormalExit && child.exitCode() == 97)
        || !output.contains("Start testing of TestHostileSettings"))
        QFAIL(qPrintable(
            u"no sandbox: unshare -rm with a tmpfs mount is not allowed here\n"_s + QString::fromLocal8Bit(output)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // It ran the checks, and did not skip them.
    QVERIFY2(output.contains("PASS   : TestHostileSettings::inSandbox()"), output.constData());
    // The folder beneath the tmpfs never saw a write either.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestHostileSettings::inSandbox()
{
    const QString prepared = qEnvironmentVariable(PreparedVariable);
    if (prepared.isEmpty())
        QSKIP("runs only inside the sandbox that writesFailAndLoseNothing sets up");
    QStandardPaths::setTestModeEnabled(true);
    AppIdentity identity
        = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
    identity.dataFolder = qEnvironmentVariable("TILVARO_SANDBOX_DATA");
    setAppIdentity(identity);
    const QString settings = appSettingsPath(identity.title);
    const QByteArray before = readAll(prepared);
    QCOMPARE(readAll(settings), before);
    QFile probe(QFileInfo(settings).absolutePath() + u"/probe"_s);
    if (probe.open(QIODevice::WriteOnly) && probe.write(QByteArray(16384, 'x')) == 16384 && probe.flush())
        QFAIL("the settings folder still takes writes");
    // What the probe took of the last free blocks is free again.
    probe.remove();

    // Reads give what is stored, before the writes that fail and after.
    const auto checkStored = [&] {
        QCOMPARE(storedLanguageChoice(), u"German"_s);
        QCOMPARE(readRememberedBoardSize(), std::optional(BoardSize {5, 6}));
        QCOMPARE(readRememberedPictureFolder(), u"/"_s);
        QCOMPARE(IniSettingsStore(settings).readInteger(u"Settings"_s, u"ShowUpdate"_s, -1), 1);
    };
    checkStored();

    // Every write says so, the remembered choices too.
    QVERIFY_THROWS_EXCEPTION(OsError, storeLanguageChoice(u"French"_s));
    QVERIFY_THROWS_EXCEPTION(OsError, turnUpdateNoticesOff());
    QVERIFY_THROWS_EXCEPTION(OsError, writeRememberedBoardSize({7, 8}));
    QVERIFY_THROWS_EXCEPTION(OsError, writeRememberedPictureFolder(identity.dataFolder + u"picture.png"_s));
    checkStored();

    // The update check's run counter can't be kept: the run ends before it
    // asks any server, and says why in its log.
    CheckTarget target;
    target.endpoint = u"127.0.0.1:9/php/check2.php"_s;
    target.today = u"14.12.26"_s;
    const UpdateCheckResult result = runUpdateCheck(target, identity, settings);
    QVERIFY2(result.errorLog.contains(u"OsError Error:"_s), qPrintable(result.errorLog));
    QVERIFY(result.showUpdates);

    {
        // The game plays on: a new size deals, the toggle keeps its mark
        // and tells why it can't.
        ModalCloser closer;
        MainWindow window(std::nullopt);
        window.show();
        // What the start finds would clear the notice line.
        QVERIFY(waitForLoads(window));
        part<QSpinBox>(window, "columnsSpinBox")->setValue(7);
        part<QSpinBox>(window, "rowsSpinBox")->setValue(8);
        window.startGame();
        QCOMPARE(window.game().geometry().columns, 7);
        QCOMPARE(window.game().geometry().rows, 8);
        // The size that can't be remembered is told where it was chosen.
        QTRY_VERIFY2(
            part<QLabel>(window, "noticeLabel")->text().startsWith(u"Cannot write the setting Columns, Rows"_s),
            qPrintable(part<QLabel>(window, "noticeLabel")->text()));
        part<QAction>(window, "updateNotificationsAction")->setEnabled(true); // as a finished check leaves it
        QVERIFY(part<QAction>(window, "updateNotificationsAction")->isChecked());
        part<QAction>(window, "updateNotificationsAction")->trigger();
        QTRY_COMPARE(closer.seen.size(), 1);
        QVERIFY2(closer.seen.first().text.startsWith(u"Cannot write the setting ShowUpdate"_s),
            qPrintable(closer.seen.first().text));
        QVERIFY(part<QAction>(window, "updateNotificationsAction")->isChecked());
    }

    checkStored();
    QCOMPARE(readAll(settings), before);
    // No temporary file of a failed write is left behind.
    QStringList left = QDir(QFileInfo(settings).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &known : {QFileInfo(settings).fileName(), u"filler"_s, u"probe"_s})
        left.removeAll(known);
    QCOMPARE(left, QStringList());
}

QTEST_MAIN(TestHostileSettings)
#include "tst_hostilesettings.moc"
