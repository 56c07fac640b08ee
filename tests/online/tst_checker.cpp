// The update check against loopback servers with scripted replies, its
// settings in Qt's test locations, and the worker thread around it.
#include "common/appglobals.h"
#include "common/errors.h"
#include "online/checker.h"
#include "online/requestfields.h"
#include "online/settingsstore.h"
#include "testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {
const QString Section = QStringLiteral("Settings");
const QString Today = QStringLiteral("14.12.26");
const QString AnotherDay = QStringLiteral("13.12.26");
// Default handed to readText, so a key that was never written reads differently from one stored as
// an empty string. Several tests rest on that difference.
const QString Missing = QStringLiteral("<missing>");
const QByteArray CheckPath = "/php/check2.php";
// Ends in a newline, as a file holding one line does; the same bytes go to machineGuidFromId when
// the guid sent is compared.
const QByteArray MachineId = "0123456789abcdef0123456789abcdef\n";
const QString StoredUrl = QStringLiteral("https://tambrix.example/stored/");

QByteArray reply(const QByteArray &version, const QByteArray &url = "https://tambrix.example/dl/tilvaro.tar.gz")
{
    return "<version>" + version + "</version>\r\n<url>" + url + "</url>\r\n\r\n<result>1</result>\r\n";
}

ServerAnswer answer(const QByteArray &body)
{
    ServerAnswer a;
    a.body = body;
    return a;
}

// Creates the parent folder first, so it also works for a settings key whose folder init has
// removed. A failing QVERIFY here marks the test as failed but returns from this helper only; the
// caller goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

// Both servers live for the whole run, while the settings key, the globals and the request marks
// are renewed by init before each test and each data row. A test prepares settings and the
// scripted answer first, then calls runCheck on this thread, or starts a TChecker where the thread
// itself matters, and last compares the globals, the stored settings and the requests received.
// Settings written after the run has started would not be a sound basis for the comparison.
class TestChecker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void firstRunAsksAndStores();
    void noticeDecision_data();
    void noticeDecision();
    void requestSkipped_data();
    void requestSkipped();
    void runCounter_data();
    void runCounter();
    void plainFallbackMakesGood();
    void earlierErrorDiscardsReply_data();
    void earlierErrorDiscardsReply();
    void invalidReplies_data();
    void invalidReplies();
    void untaggedUrlStoredEmpty();
    void unguardedSettings_data();
    void unguardedSettings();
    void stalledServerKeepsEventLoopFree();
    void numericVersion_data();
    void numericVersion();
    void linkTarget_data();
    void linkTarget();

private:
    CheckTarget target(const TestServer &server) const;
    // Derived from the title at the moment of the call, so it follows the new title that init
    // sets. A path kept from an earlier test would point to another key.
    QString keyPath() const { return settingsKeyPath(md5Hex(appIdentity().title)); }
    void set(const char *name, const QString &value) const;
    QString setting(const char *name) const;
    // Requests that reached the check path since the test began.
    QList<ReceivedRequest> checks(const TestServer &server) const;

    QTemporaryDir m_folder;
    QString m_machineId;
    std::unique_ptr<TestServer> m_secure;
    std::unique_ptr<TestServer> m_plain; // speaks no TLS: https:// to it fails at once
    // Length of the server's request list when the current test began. The lists keep growing over
    // the whole run, so checks() cuts off this many entries.
    qsizetype m_secureSeen = 0;
    qsizetype m_plainSeen = 0;
    int m_run = 0;
};

void TestChecker::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Guards the recursive delete in init: if Qt's test locations were not in force, that delete
    // would hit the user's real configuration. A failure here keeps QtTest from running any test
    // function.
    QVERIFY(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).contains(QStringLiteral(".qttest")));
    QVERIFY(m_folder.isValid());
    m_machineId = m_folder.filePath(QStringLiteral("machine-id"));
    writeFile(m_machineId, MachineId);

    QString error;
    const TestCertificate tls = TestCertificate::generate(m_folder.path(), QStringLiteral("server"), &error);
    QVERIFY2(!tls.certificate.isNull(), qPrintable(error));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The certificate is made for this run and no system store knows it. Adding it to the default
    // configuration lets connections that use this configuration verify the server; without it the
    // secure attempts would fail in the handshake.
    conf.addCaCertificate(tls.certificate);
    QSslConfiguration::setDefaultConfiguration(conf);
    m_secure = std::make_unique<TestServer>(TestServer::Transport::Https, tls);
    m_plain = std::make_unique<TestServer>(TestServer::Transport::Http);
    m_plain->setRefuseTls(true);
    QVERIFY(m_secure->port() && m_plain->port());
}

// QtTest calls this before each data row too, not just once per test function, so rows cannot see
// each other's settings, globals or requests.
void TestChecker::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tambrix"))
        .removeRecursively();
    // A settings key of its own per test: QSettings caches the files it read.
    {
        // The identity is copied, changed in one field and set again, so the other fields keep
        // their values. The title must change before a test calls keyPath(), which hashes it.
        AppIdentity id = appIdentity();
        id.title = QStringLiteral("Tambrix - Tilvaro %1").arg(++m_run);
        setAppIdentity(id);
    }
    {
        AppIdentity id = appIdentity();
        id.productName = QStringLiteral("Tilvaro");
        setAppIdentity(id);
    }
    {
        AppIdentity id = appIdentity();
        // Lies below the 2.0 the servers offer by default, so a plain run leads to a notice. It
        // also undoes the version that a noticeDecision row may have set.
        id.version = QStringLiteral("1.0");
        setAppIdentity(id);
    }
    // These globals outlive a run. Without the reset, a check that stopped early could pass on the
    // values its predecessor left behind.
    SettingsStore.reset();
    CheckerDone = false;
    UpdateAvailable = false;
    ShowUpdateValue = 1;
    LatestVersion.clear();
    DownloadUrl.clear();
    clearErrorLog();
    // Taken before the test sends anything. With 3 requests already in the list the mark is 3, and
    // mid(3) later gives just the requests of this test.
    m_secureSeen = m_secure->requests().size();
    m_plainSeen = m_plain->requests().size();
    m_secure->setAnswer(CheckPath, answer(reply("2.0")));
    m_plain->setAnswer(CheckPath, answer(reply("2.0")));
}

void TestChecker::cleanupTestCase()
{
    m_plain.reset();
    m_secure.reset();
}

CheckTarget TestChecker::target(const TestServer &server) const
{
    CheckTarget t;
    t.endpoint = QStringLiteral("127.0.0.1:%1%2").arg(server.port()).arg(QString::fromLatin1(CheckPath));
    // A fixed day instead of the clock: the comparisons with the stored date give the same result
    // whenever the tests run, even across midnight.
    t.today = Today;
    t.machineIdPath = m_machineId;
    return t;
}

void TestChecker::set(const char *name, const QString &value) const
{
    // Goes through a store of its own and not through the global one, so that the check under test
    // still opens its settings by itself.
    IniSettingsStore(keyPath()).writeText(Section, QString::fromLatin1(name), value);
}

QString TestChecker::setting(const char *name) const
{
    return IniSettingsStore(keyPath()).readText(Section, QString::fromLatin1(name), Missing);
}

QList<ReceivedRequest> TestChecker::checks(const TestServer &server) const
{
    // The server is recognised by its address, and anything but m_secure gets the mark of m_plain.
    // Pass just these two; a server local to a test has no mark here.
    const qsizetype seen = &server == m_secure.get() ? m_secureSeen : m_plainSeen;
    return server.requests().mid(seen);
}

void TestChecker::firstRunAsksAndStores()
{
    const QByteArray url = "https://tambrix.example/dl/tilvaro-2.0.tar.gz";
    m_secure->setAnswer(CheckPath, answer(reply("2.0", url)));

    runCheck(target(*m_secure));

    QVERIFY(CheckerDone.load(std::memory_order_acquire));
    QVERIFY2(ErrorLog.isEmpty(), qPrintable(ErrorLog));
    const QList<ReceivedRequest> got = checks(*m_secure);
    QCOMPARE(got.size(), 1);
    // The secure request succeeded, so the plain fallback must not be tried as well.
    QVERIFY(checks(*m_plain).isEmpty());
    const QList<std::pair<QString, QString>> fields = QUrlQuery(QString::fromUtf8(got[0].body)).queryItems();
    QStringList names;
    for (const auto &f : fields)
        names << f.first;
    // Compares names and order together, as queryItems keeps the order of the body. A field added,
    // dropped or moved in the request fails here.
    QCOMPARE(names, QStringList({"cmd", "appname", "version", "os", "local", "guid", "howmany"}));
    const QUrlQuery query(QString::fromUtf8(got[0].body));
    QCOMPARE(query.queryItemValue(QStringLiteral("cmd")), QStringLiteral("check"));
    // QUrlQuery leaves a plus sign as it is, while the form encoding uses it for a space, hence
    // the replacement before the comparison with the title.
    QCOMPARE(
        query.queryItemValue(QStringLiteral("appname"), QUrl::FullyDecoded).replace('+', ' '), appIdentity().title);
    QCOMPARE(query.queryItemValue(QStringLiteral("version")), QStringLiteral("1.0"));
    QCOMPARE(query.queryItemValue(QStringLiteral("guid")), machineGuidFromId(MachineId));
    QCOMPARE(query.queryItemValue(QStringLiteral("howmany")), QStringLiteral("1"));

    QCOMPARE(setting("LastUpdateCheck"), Today);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("1"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("2.0"));
    // The address is stored scrambled, while DownloadUrl holds it in the clear. Tests that prepare
    // CurrentURL must therefore pass it through scrambleText.
    QCOMPARE(setting("CurrentURL"), scrambleText(QString::fromLatin1(url)));
    QCOMPARE(setting("HowMany"), QStringLiteral("1"));
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
    QCOMPARE(setting("ShowUpdate"), Missing); // only the menu writes it
    QVERIFY(UpdateAvailable);
    QCOMPARE(ShowUpdateValue, 1);
    QCOMPARE(LatestVersion, QStringLiteral("2.0"));
    QCOMPARE(DownloadUrl, QString::fromLatin1(url));
}

// A notice needs an offered version that is numeric and differs from the running one, and no more
// than four valid replies today, this one included. Difference is enough: 0.9 offered to a running
// 1.0 gives a notice too.
void TestChecker::noticeDecision_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<bool>("notice");

    QTest::newRow("same version") << "1.0" << QByteArray("1.0") << "" << 0 << 1 << false;
    QTest::newRow("lower version") << "1.0" << QByteArray("0.9") << "" << 0 << 1 << true;
    QTest::newRow("1.10 against 1.9") << "1.9" << QByteArray("1.10") << "" << 0 << 1 << true;
    QTest::newRow("beta mark") << "1.0" << QByteArray("2.0b") << "" << 0 << 1 << false;
    QTest::newRow("empty version") << "1.0" << QByteArray("") << "" << 0 << 1 << false;
    // Without its point this reads 99999999999, which is above the 32-bit limit of 2147483647, so
    // the version does not count as numeric and no notice follows.
    QTest::newRow("beyond 32 bits") << "1.0" << QByteArray("99999.999999") << "" << 0 << 1 << false;
    QTest::newRow("second reply today") << "1.0" << QByteArray("2.0") << Today << 1 << 2 << true;
    QTest::newRow("fourth reply today") << "1.0" << QByteArray("2.0") << Today << 3 << 4 << true;
    // The stored 4 becomes 5 and the notice stays away, although the request was made and the
    // reply stored. From a stored 5 on, requestSkipped shows that no request goes out that day.
    QTest::newRow("fifth reply today") << "1.0" << QByteArray("2.0") << Today << 4 << 5 << false;
    // The same stored 4 belongs to another day, so the count starts again at 1 and the notice
    // appears.
    QTest::newRow("first reply of a new day") << "1.0" << QByteArray("2.0") << AnotherDay << 4 << 1 << true;
}

void TestChecker::noticeDecision()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, offered);
    QFETCH(QString, lastDate);
    QFETCH(int, countBefore);
    QFETCH(int, countAfter);
    QFETCH(bool, notice);

    {
        AppIdentity id = appIdentity();
        id.version = running;
        setAppIdentity(id);
    }
    // An empty date leaves both keys unwritten, which is the state of a first check; the count
    // then goes from nothing to 1.
    if (!lastDate.isEmpty()) {
        set("LastUpdateCheck", lastDate);
        set("LastUpdateCheckCount", QString::number(countBefore));
    }
    m_secure->setAnswer(CheckPath, answer(reply(offered)));

    runCheck(target(*m_secure));

    QVERIFY2(ErrorLog.isEmpty(), qPrintable(ErrorLog));
    QCOMPARE(UpdateAvailable, notice);
    // The version is taken over even in the rows without a notice, so a filled LatestVersion does
    // not mean that an update is available.
    QCOMPARE(LatestVersion, QString::fromLatin1(offered));
    QCOMPARE(setting("CurrentVersion"), QString::fromLatin1(offered)); // stored whatever it says
    QCOMPARE(setting("LastUpdateCheck"), Today);
    QCOMPARE(setting("LastUpdateCheckCount"), QString::number(countAfter));
}

void TestChecker::requestSkipped_data()
{
    QTest::addColumn<QString>("showUpdate"); // empty: not stored
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("showUpdateValue");

    QTest::newRow("notices off") << "0"
                                 << "" << 0 << false << 0;
    QTest::newRow("five valid replies today") << "" << Today << 5 << false << 1;
    // One above the limit, which shows that the stored count is compared as a range and not for
    // equality with 5.
    QTest::newRow("six valid replies today") << "1" << Today << 6 << false << 1;
    QTest::newRow("five on another day") << "" << AnotherDay << 5 << true << 1;
    QTest::newRow("four today") << "" << Today << 4 << true << 1;
    // Text that is no number counts as 1, so notices stay on and the server is asked.
    QTest::newRow("ShowUpdate not a number") << "off"
                                             << "" << 0 << true << 1;
}

// The run counter goes from 3 to 4 whether or not the server is asked. InstalledVersion equals the
// running version here, as a different one would restart the counter at 1.
void TestChecker::requestSkipped()
{
    QFETCH(QString, showUpdate);
    QFETCH(QString, lastDate);
    QFETCH(int, count);
    QFETCH(bool, asks);
    QFETCH(int, showUpdateValue);

    if (!showUpdate.isEmpty())
        set("ShowUpdate", showUpdate);
    if (!lastDate.isEmpty()) {
        set("LastUpdateCheck", lastDate);
        set("LastUpdateCheckCount", QString::number(count));
    }
    set("HowMany", QStringLiteral("3"));
    set("InstalledVersion", QStringLiteral("1.0"));
    set("CurrentURL", scrambleText(StoredUrl));

    runCheck(target(*m_secure));

    QVERIFY(CheckerDone.load(std::memory_order_acquire));
    QCOMPARE(checks(*m_secure).size(), asks ? 1 : 0);
    QCOMPARE(ShowUpdateValue, showUpdateValue);
    QCOMPARE(setting("HowMany"), QStringLiteral("4"));
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
    // After a request the reply has replaced the address, date and version, so the comparisons
    // below hold just for the rows without a request.
    if (asks)
        return;
    QVERIFY(!UpdateAvailable);
    QCOMPARE(DownloadUrl, StoredUrl); // the notice would still know the last address
    QCOMPARE(setting("LastUpdateCheck"), lastDate.isEmpty() ? Missing : lastDate);
    QCOMPARE(setting("ShowUpdate"), showUpdate.isEmpty() ? Missing : showUpdate);
    QCOMPARE(setting("CurrentVersion"), Missing);
}

// The counter belongs to the installed version: 7 becomes 8 while the version stays, but 1 when
// the stored version is 0.9 and 1.0 runs. A count that is no number also ends as 1.
void TestChecker::runCounter_data()
{
    QTest::addColumn<QString>("installed"); // empty: first start
    QTest::addColumn<QString>("howMany");
    QTest::addColumn<QString>("after");

    QTest::newRow("first start") << ""
                                 << ""
                                 << "1";
    QTest::newRow("same version") << "1.0"
                                  << "7"
                                  << "8";
    QTest::newRow("after an update") << "0.9"
                                     << "7"
                                     << "1";
    QTest::newRow("count not a number") << "1.0"
                                        << "many"
                                        << "1";
}

// Notices are switched off, so no request is made and the counter is seen on its own. It must be
// kept up even then.
void TestChecker::runCounter()
{
    QFETCH(QString, installed);
    QFETCH(QString, howMany);
    QFETCH(QString, after);

    set("ShowUpdate", QStringLiteral("0"));
    if (!installed.isEmpty())
        set("InstalledVersion", installed);
    if (!howMany.isEmpty())
        set("HowMany", howMany);

    runCheck(target(*m_secure));

    QCOMPARE(setting("HowMany"), after);
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
}

void TestChecker::plainFallbackMakesGood()
{
    // The secure attempt fails, and so did the machine identifier before it:
    // the plain reply still counts, and the log is emptied.
    const QString garbled = m_folder.filePath(QStringLiteral("garbled-machine-id"));
    writeFile(garbled, "not a machine id\n");
    CheckTarget t = target(*m_plain);
    t.machineIdPath = garbled;

    runCheck(t);

    QVERIFY2(ErrorLog.isEmpty(), qPrintable(ErrorLog));
    QVERIFY(!ErrorFlag);
    // The requests alone would not show the secure attempt, because a refused handshake never
    // becomes a request. The connection count does.
    QVERIFY(m_plain->connections() >= 2); // the refused handshake, then the plain post
    const QList<ReceivedRequest> got = checks(*m_plain);
    QCOMPARE(got.size(), 1);
    // The check goes out although no identifier could be made. An absent field and an empty one
    // both read as an empty string here, so either would pass.
    QCOMPARE(QUrlQuery(QString::fromUtf8(got[0].body)).queryItemValue(QStringLiteral("guid")), QString());
    QVERIFY(UpdateAvailable);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("1"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("2.0"));
}

// An error logged before the request makes the run ignore a valid reply from the secure server.
// That is the counterpart of plainFallbackMakesGood, where success over plain HTTP empties the
// log.
void TestChecker::earlierErrorDiscardsReply_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("logged");

    QTest::newRow("machine id unreadable") << "machine id"
                                           << "Error: GUID generate problem!";
    QTest::newRow("settings folder blocked") << "settings"
                                             << "Error: Registry open problem!";
}

void TestChecker::earlierErrorDiscardsReply()
{
    QFETCH(QString, broken);
    QFETCH(QString, logged);

    CheckTarget t = target(*m_secure);
    if (broken == QLatin1String("machine id")) {
        t.machineIdPath = m_folder.filePath(QStringLiteral("garbled-machine-id"));
        writeFile(t.machineIdPath, "zz\n");
        set("LastUpdateCheck", AnotherDay);
        set("LastUpdateCheckCount", QStringLiteral("2"));
    } else {
        // A file where the settings folder belongs: the key cannot be created.
        writeFile(QFileInfo(keyPath()).absolutePath(), "in the way");
    }

    runCheck(t);

    QVERIFY(CheckerDone.load(std::memory_order_acquire));
    QCOMPARE(checks(*m_secure).size(), 1); // asked, but the answer is not used
    // Compared in full, not by its start: the discarded reply must add nothing to the message
    // logged earlier.
    QCOMPARE(ErrorLog, logged);
    QVERIFY(!UpdateAvailable);
    QVERIFY(LatestVersion.isEmpty());
    if (broken == QLatin1String("machine id")) {
        QCOMPARE(setting("LastUpdateCheck"), AnotherDay);
        QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("2"));
        QCOMPARE(setting("CurrentVersion"), Missing);
        // The run counter is saved in spite of the error; what stays untouched is the date, count
        // and version that belong to a reply.
        QCOMPARE(setting("HowMany"), QStringLiteral("1"));
    } else {
        // The settings cannot be read back in this row, so the test checks instead that the
        // blocking file was neither removed nor replaced by a folder.
        QVERIFY(QFileInfo(QFileInfo(keyPath()).absolutePath()).isFile());
    }
}

void TestChecker::invalidReplies_data()
{
    QTest::addColumn<QByteArray>("body"); // the secure server's answer
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("logged");

    QTest::newRow("ERROR") << QByteArray("ERROR: database down\r\n\r\n\r\n<result>1</result>") << true
                           << "INVALIDSERVERRESPONSE";
    // Two line ends leave an empty third piece and no fourth, so there is no result to read. The
    // parser must cope with the short list.
    QTest::newRow("three lines") << QByteArray("<version>2.0</version>\r\n<url>https://x/</url>\r\n") << true
                                 << "INVALIDSERVERRESPONSE";
    QTest::newRow("line 4 carries 2") << QByteArray(
        "<version>2.0</version>\n<url>https://x/</url>\n\n<result>2</result>")
                                      << true << "INVALIDSERVERRESPONSE";
    QTest::newRow("line 4 untagged") << QByteArray("<version>2.0</version>\n<url>https://x/</url>\n\n1") << true
                                     << "INVALIDSERVERRESPONSE";
    QTest::newRow("empty reply") << QByteArray() << true << "INVALIDSERVERRESPONSE";
    QTest::newRow("both requests fail") << QByteArray() << false << "HTTPS Response:\r";
}

// Stored values are set first so that any write shows: after a failed check the date, count,
// version and address must be the same as before it.
void TestChecker::invalidReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, reachable);
    QFETCH(QString, logged);

    set("LastUpdateCheck", AnotherDay);
    set("LastUpdateCheckCount", QStringLiteral("2"));
    set("CurrentVersion", QStringLiteral("1.5"));
    set("CurrentURL", scrambleText(StoredUrl));
    m_secure->setAnswer(CheckPath, answer(body));
    CheckTarget t = target(*m_secure);
    // Nothing listens on this port, so the secure and the plain attempt both fail, and the log
    // must hold a part for each, HTTPS first.
    if (!reachable)
        t.endpoint = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(TestServer::closedPort());

    runCheck(t);

    QVERIFY(CheckerDone.load(std::memory_order_acquire));
    QVERIFY2(ErrorLog.startsWith(logged), qPrintable(ErrorLog));
    if (!reachable)
        QVERIFY2(ErrorLog.contains(QLatin1String("\r\rHTTP Response:\r")), qPrintable(ErrorLog));
    QVERIFY(!UpdateAvailable);
    QVERIFY(LatestVersion.isEmpty());
    // Comes from the settings, unscrambled, and not from the reply. The last known address thus
    // survives a failed check.
    QCOMPARE(DownloadUrl, StoredUrl);
    QCOMPARE(setting("LastUpdateCheck"), AnotherDay);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("2"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("1.5"));
    QCOMPARE(setting("CurrentURL"), scrambleText(StoredUrl));
}

void TestChecker::untaggedUrlStoredEmpty()
{
    set("CurrentURL", scrambleText(StoredUrl));
    m_secure->setAnswer(CheckPath, answer(reply("2.0").replace("<url>", "").replace("</url>", "")));

    runCheck(target(*m_secure));

    QVERIFY(UpdateAvailable);
    QCOMPARE(DownloadUrl, QString());
    // Missing would come back if the key had been removed, so this proves that an empty text has
    // replaced the stored address.
    QCOMPARE(setting("CurrentURL"), QString());
    // The notice then opens the home page.
    QCOMPARE(downloadLinkTarget(DownloadUrl, QStringLiteral("https://home.example/")),
        QUrl(QStringLiteral("https://home.example/")));
}

void TestChecker::unguardedSettings_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("raw"); // as written in the file: a list, not text
    QTest::addColumn<bool>("done");

    // QSettings reads an unquoted comma in an INI value as a list, so this is no plain text. For
    // HowMany that ends the run before any request; for LastUpdateCheck it passes as an empty
    // date, and the count starts at 1.
    QTest::newRow("HowMany unreadable: the run stops") << QByteArray("HowMany") << QByteArray("1, 2") << false;
    QTest::newRow("LastUpdateCheck unreadable: read as empty")
        << QByteArray("LastUpdateCheck") << QByteArray("1, 2") << true;
}

void TestChecker::unguardedSettings()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, raw);
    QFETCH(bool, done);

    // Written by hand, since set() can store only text. InstalledVersion 0.9 serves as a marker: a
    // run that gets through changes it to 1.0, a run that stops leaves it.
    writeFile(keyPath(), "[Settings]\n" + name + "=" + raw + "\nInstalledVersion=0.9\n");
    QPointer<TChecker> worker = new TChecker(target(*m_secure));
    worker->start();
    // The QPointer turns null when the worker is deleted. The macro keeps processing events while
    // it waits, and the worker must go even when its run stopped early.
    QTRY_VERIFY2_WITH_TIMEOUT(worker.isNull(), "the worker must free itself when it ends", 15000);

    // Stays false when the run stops at HowMany, so code that waits for this flag cannot rely on
    // it after such a stop.
    QCOMPARE(CheckerDone.load(std::memory_order_acquire), done);
    QCOMPARE(checks(*m_secure).size(), done ? 1 : 0);
    QCOMPARE(setting("InstalledVersion"), done ? QStringLiteral("1.0") : QStringLiteral("0.9"));
    if (done)
        QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("1"));
}

void TestChecker::stalledServerKeepsEventLoopFree()
{
    // A 5 ms timer on this thread: the longest gap between its ticks, less
    // the interval, is how long the event loop was held up.
    constexpr int TickMs = 5;
    // Measures for watchMs how late the timer ticks. With ticks at 5, 10 and 42 ms the longest gap
    // is 32, and less the interval of 5 the delay is 27 ms. A gap shorter than the interval gives
    // 0, not a negative value.
    const auto longestDelay = [this](int watchMs) {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        connect(&tick, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start(TickMs);
        // Runs the event loop for the whole time; a plain sleep would stop the ticks it is meant
        // to measure.
        QTest::qWait(watchMs);
        return std::max<qint64>(0, longest - TickMs);
    };
    // Taken before the worker exists, to show in the log what the machine itself contributes. The
    // limit below does not depend on it.
    const qint64 idle = longestDelay(1000);

    TestServer stalled(TestServer::Transport::Http);
    ServerAnswer never;
    never.mode = ServerAnswer::Mode::Stall;
    stalled.setAnswer(CheckPath, never);
    QPointer<TChecker> worker = new TChecker(target(stalled));
    worker->start();
    // Without this wait the measurement could begin before the worker has connected, and would
    // then say nothing about a stalled exchange.
    QTRY_VERIFY(stalled.connections() >= 1); // the worker now waits for the handshake

    const qint64 delay = longestDelay(3000);
    qInfo("longest event-loop delay while the worker waits on a stalled server: %lld ms over 3 s (idle: %lld ms)",
        delay, idle);
    // Proves that the worker was waiting during the whole measurement; had the run ended early, a
    // small delay would mean nothing.
    QVERIFY(!CheckerDone.load(std::memory_order_acquire)); // still waiting
    QVERIFY2(delay < 200, qPrintable(QString::number(delay)));

    // Quitting ends the wait at once: the run finishes without a reply.
    QElapsedTimer stopping;
    stopping.start();
    worker->StopForExit();
    qInfo("the stalled run ended %lld ms after the stop", stopping.elapsed());
    // Checked without another wait: StopForExit must not return before the thread has ended.
    QVERIFY(worker->isFinished());
    // A run cut short by the stop still reports itself done, unlike one that stops at an
    // unreadable HowMany. The log shows the failed secure attempt, and no date is stored, as no
    // valid reply came.
    QVERIFY(CheckerDone.load(std::memory_order_acquire));
    QVERIFY2(ErrorLog.startsWith(QLatin1String("HTTPS Response:\r")), qPrintable(ErrorLog));
    QVERIFY(!UpdateAvailable);
    QCOMPARE(setting("LastUpdateCheck"), Missing);
    QTRY_VERIFY(worker.isNull());
}

void TestChecker::numericVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("numeric");

    QTest::newRow("2.0") << "2.0" << true;
    QTest::newRow("1.10") << "1.10" << true;
    QTest::newRow("no points") << "3" << true;
    QTest::newRow("largest 32-bit") << "2147.483647" << true;
    QTest::newRow("one above") << "2147.483648" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("points only") << ".." << false;
    QTest::newRow("beta mark") << "2.0b" << false;
    QTest::newRow("leading space") << " 2.0" << false;
    QTest::newRow("hexadecimal") << "0x20" << false;
}

void TestChecker::numericVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, numeric);
    QCOMPARE(isNumericVersion(version), numeric);
}

// The address comes from a server reply, so just http and https with a host are opened; anything
// else falls back to the home page.
void TestChecker::linkTarget_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QString>("opened");

    const QString home = QStringLiteral("https://home.example/");
    QTest::newRow("https") << "https://tambrix.example/dl/t.tar.gz"
                           << "https://tambrix.example/dl/t.tar.gz";
    QTest::newRow("http") << "http://tambrix.example/dl/"
                          << "http://tambrix.example/dl/";
    // QUrl turns the scheme into lower case when it parses, so the expected address differs from
    // the input in spelling.
    QTest::newRow("capital scheme") << "HTTPS://tambrix.example/"
                                    << "https://tambrix.example/";
    QTest::newRow("empty") << "" << home;
    QTest::newRow("local path") << "/usr/bin/xterm" << home;
    QTest::newRow("file URL") << "file:///etc/passwd" << home;
    QTest::newRow("script") << "javascript:alert(1)" << home;
    QTest::newRow("other scheme") << "ftp://tambrix.example/t.tar.gz" << home;
    // Three slashes leave the host empty. The scheme alone would pass, so the host needs a check
    // of its own.
    QTest::newRow("no host") << "http:///etc/passwd" << home;
    QTest::newRow("not a URL") << "http://exa mple/" << home;
}

void TestChecker::linkTarget()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QString, opened);
    QCOMPARE(downloadLinkTarget(downloadUrl, QStringLiteral("https://home.example/")), QUrl(opened));
}

// Creates a QCoreApplication, which is enough for the timers, sockets and events used here, so the
// tests run without a display.
QTEST_GUILESS_MAIN(TestChecker)
#include "tst_checker.moc"
