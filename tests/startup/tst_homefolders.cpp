// Per-user files land under an absolute home, whatever HOME and the XDG
// variables hold.
#include "common/appidentity.h"
#include "startup/homefolders.h"
#include "userdata/settings.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Checks that per-user paths stay absolute when HOME or the XDG variables are unset, empty or
// relative. These variables belong to the whole process, so initTestCase() saves them together
// with the working folder, the tests overwrite what they need, and cleanup() puts everything back.
// usableHomeFolder() is tested on plain arguments, while settleHomeFolders() works on the real
// environment and is judged by what QStandardPaths answers afterwards and by where a settings file
// lands. The home folder in the account database is the expected fallback.
constexpr const char *Variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

// A value that stands for "unset" in the tables.
const QByteArray Unset = QByteArrayLiteral("<unset>");

// An empty value is not Unset: it leaves the variable present with an empty string, which the
// tables test as a case of its own.
void setVariable(const char *name, const QByteArray &value)
{
    if (value == Unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

class TestHomeFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void usableHome_data();
    void usableHome();
    void settledFoldersAreAbsolute_data();
    void settledFoldersAreAbsolute();
    void nothingLandsInTheWorkingFolder_data();
    void nothingLandsInTheWorkingFolder();

private:
    // Variable name to the value it had before the first test, or Unset if it was not there.
    QHash<QByteArray, QByteArray> m_saved;
    QByteArray m_accountHome;
    QString m_workingFolder;
};

void TestHomeFolders::initTestCase()
{
    // The marker keeps "not set" apart from "set but empty", so cleanup() can restore either state
    // exactly.
    for (const char *name : Variables)
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : Unset);
    const passwd *entry = ::getpwuid(::getuid());
    // Evaluated left to right, so a missing entry or a null folder is never dereferenced. A
    // failure here keeps the test functions from running, as they would have nothing to compare
    // with.
    QVERIFY2(entry && entry->pw_dir && entry->pw_dir[0] == '/', "this account has no absolute home folder");
    // Copies the text, because getpwuid() returns static storage that a later call may overwrite.
    m_accountHome = entry->pw_dir;
    m_workingFolder = QDir::currentPath();
}

// QtTest calls this after every test function and every data row, also after a failed one, so no
// row sees the variables of the row before.
void TestHomeFolders::cleanup()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        setVariable(it.key().constData(), it.value());
    QStandardPaths::setTestModeEnabled(false);
    // The temporary working folder is already deleted when its test function has returned, so the
    // process has to move back to one that exists.
    QDir::setCurrent(m_workingFolder);
}

void TestHomeFolders::usableHome_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("absolute HOME kept") << "/home/ann"_ba
                                        << "/home/pw"_ba
                                        << "/home/ann"_ba;
    QTest::newRow("root folder kept") << "/"_ba
                                      << "/home/pw"_ba
                                      << "/"_ba;
    QTest::newRow("empty: the account's") << QByteArray() << "/home/pw"_ba
                                          << "/home/pw"_ba;
    QTest::newRow("relative: the account's") << "ann"_ba
                                             << "/home/pw"_ba
                                             << "/home/pw"_ba;
    QTest::newRow("dot: the account's") << "."_ba
                                        << "/home/pw"_ba
                                        << "/home/pw"_ba;
    // Expanding a tilde is the shell's work; taken as a path, "~" is a relative name like "ann".
    QTest::newRow("tilde is no path") << "~"_ba
                                      << "/home/pw"_ba
                                      << "/home/pw"_ba;
    // The account's folder has to pass the same test as HOME: "pw" is relative too, so the answer
    // is empty rather than a relative path.
    QTest::newRow("no absolute home anywhere") << "ann"_ba
                                               << "pw"_ba << QByteArray();
    QTest::newRow("nothing at all") << QByteArray() << QByteArray() << QByteArray();
}

void TestHomeFolders::usableHome()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, expected);
    QCOMPARE(usableHomeFolder(home, account), expected);
}

void TestHomeFolders::settledFoldersAreAbsolute_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<bool>("accountHome"); // HOME becomes the account's
    QTest::newRow("HOME unset") << Unset << Unset << Unset << true;
    QTest::newRow("HOME empty") << QByteArray() << Unset << Unset << true;
    QTest::newRow("HOME relative") << "somewhere"_ba << Unset << Unset << true;
    QTest::newRow("XDG folders relative") << "/home/ann"_ba
                                          << "cfg"_ba
                                          << "./data"_ba << false;
    QTest::newRow("XDG folders empty") << "/home/ann"_ba << QByteArray() << QByteArray() << false;
    QTest::newRow("all absolute, all kept") << "/home/ann"_ba
                                            << "/cfg"_ba
                                            << "/data"_ba << false;
}

void TestHomeFolders::settledFoldersAreAbsolute()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, dataHome);
    QFETCH(bool, accountHome);
    // The variables must be in place before settleHomeFolders() runs, since it takes no arguments
    // and works from the environment.
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", configHome);
    setVariable("XDG_DATA_HOME", dataHome);

    settleHomeFolders();
    const QByteArray settledHome = accountHome ? m_accountHome : home;
    QCOMPARE(qgetenv("HOME"), settledHome);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An absolute XDG value is expected unchanged; anything else leads to the default below the
    // settled home. The Unset marker and an empty value do not start with a slash, so they take
    // the second branch as "cfg" does.
    const auto expect = [&](const QByteArray &xdg, const char *below) {
        return xdg.startsWith('/') ? QString::fromLocal8Bit(xdg)
                                   : QDir::cleanPath(QString::fromLocal8Bit(settledHome + below));
    };
    // Both sides are cleaned, so a doubled or trailing slash makes no difference.
    QCOMPARE(QDir::cleanPath(config), expect(configHome, "/.config"));
    QCOMPARE(QDir::cleanPath(data), expect(dataHome, "/.local/share"));
}

void TestHomeFolders::nothingLandsInTheWorkingFolder_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("HOME unset") << Unset;
    QTest::newRow("HOME empty") << QByteArray();
    QTest::newRow("HOME relative") << "home"_ba;
}

void TestHomeFolders::nothingLandsInTheWorkingFolder()
{
    QFETCH(QByteArray, home);
    QTemporaryDir working;
    // Relative paths resolve against the working folder, so an empty one of our own shows any file
    // that goes astray.
    QVERIFY(QDir::setCurrent(working.path()));
    setVariable("HOME", home);
    settleHomeFolders();
    // Test mode keeps the writes below <home>/.qttest, away from real settings.
    QStandardPaths::setTestModeEnabled(true);
    AppIdentity identity;
    identity.title = u"Tambrix - Tilvaro"_s;
    setAppIdentity(identity);

    const QString settings = appSettingsPath(identity.title);
    QVERIFY2(settings.startsWith(QString::fromLocal8Bit(m_accountHome)), qPrintable(settings));
    turnUpdateNoticesOff();
    QVERIFY(QFile::exists(settings));
    // This file lies below the real account's home, not in the temporary folder, so nothing else
    // would delete it.
    QVERIFY(QFile::remove(settings));
    // Had HOME stayed "home", a folder of that name could turn up here.
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestHomeFolders)
#include "tst_homefolders.moc"
