// The update check against loopback servers with scripted replies, its
// settings in Qt's test locations, the checker that runs it in the
// background and reports by a signal, and a program that quits while its
// check is held up.
#include "common/appidentity.h"
#include "common/errors.h"
#include "eventloopwatch.h"
#include "online/httppost.h"
#include "online/requestfields.h"
#include "online/scrambledaddress.h"
#include "online/updatechecker.h"
#include "privatefolders.h"
#include "testserver.h"
#include "userdata/settingsstore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <optional>

// Lets badServerGivesUpInTime keep a scripted server reply in a test column. As a specialization
// of a Qt template it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ServerAnswer)

namespace {
const QString Section = QStringLiteral("Settings");
// The day is handed to the check through CheckTarget, so the daily count can be tested without
// touching the clock and a run over midnight changes nothing.
const QString Today = QStringLiteral("14.12.26");
const QString AnotherDay = QStringLiteral("13.12.26");
// Given as the default when reading a setting. A key that was never written then reads differently
// from one that holds an empty text.
const QString Missing = QStringLiteral("<missing>");
const QByteArray CheckPath = "/php/check2.php";
const QByteArray MachineId = "0123456789abcdef0123456789abcdef\n";
const QString StoredUrl = QStringLiteral("https://tambrix.example/stored/");
// Each request's bound in the tests that run into it; the program's own is
// CheckTimeoutMs.
constexpr int ShortTimeoutMs = 1000;
// The longest the event loop of the thread that holds the checker may be
// kept waiting.
constexpr double MaxStallMs = 50;

// Builds a valid reply of four lines: the tagged version, the tagged address, an empty line, and
// the result 1. The tests for invalid replies break one of these parts at a time.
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

// Starts the check and waits for its word, as the main window does: what
// `finished` carried, or nothing when it did not come once within the time.
std::optional<UpdateCheckResult> startAndWait(UpdateChecker &checker, int timeoutMs)
{
    // Set up before start(), so that the signal can't come before anybody is counting.
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.start();
    // Three things must hold: the signal came within the time, it came once, and the checker
    // counts itself as finished by then.
    if (!finished.wait(timeoutMs) || finished.size() != 1 || !checker.isFinished())
        return std::nullopt;
    return finished.at(0).at(0).value<UpdateCheckResult>();
}

// Creates the folders on the way and replaces an existing file. QVERIFY in here leaves only this
// function: a failure marks the test as failed, but the caller goes on with its next line.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

// Most tests call the check directly on this thread through run(), then compare its result, the
// settings it wrote and the requests the servers saw. Those about signals, stopping and time
// limits go through UpdateChecker.
class TestUpdateChecker : public QObject {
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
    void runCounterUnkept_data();
    void runCounterUnkept();
    void checkerWorksOnCopies();
    void stopEndsWaitWithoutResult();
    void badServerGivesUpInTime_data();
    void badServerGivesUpInTime();
    void quitWhileChecking_data();
    void quitWhileChecking();
    void numericVersion_data();
    void numericVersion();
    void linkTarget_data();
    void linkTarget();

private:
    CheckTarget target(const TestServer &server) const;
    // A run on this thread with the program's identity and settings.
    UpdateCheckResult run(const CheckTarget &target) const { return runUpdateCheck(target, appIdentity(), keyPath()); }
    // Follows the current program title, so the path changes as soon as a test sets another
    // identity.
    QString keyPath() const { return appSettingsPath(appIdentity().title); }
    void set(const char *name, const QString &value) const;
    QString setting(const char *name) const;
    // Requests that reached the check path since the test began.
    QList<ReceivedRequest> checks(const TestServer &server) const;

    QTemporaryDir m_folder;
    QString m_machineId;
    std::unique_ptr<TestServer> m_secure;
    std::unique_ptr<TestServer> m_plain; // speaks no TLS: https:// to it fails at once
    // The servers live through all the tests and keep their request lists, so init() notes how
    // long each list was and checks() returns what came after.
    qsizetype m_secureSeen = 0;
    qsizetype m_plainSeen = 0;
    int m_run = 0;
};

void TestUpdateChecker::initTestCase()
{
    // Other tests that run beside this one use the same program title, and
    // so the same settings file name.
    QVERIFY(m_folder.isValid());
    // Has to come before anything touches the settings, since init() deletes a whole settings
    // folder.
    usePrivateSettings(m_folder);
    // A guard for that deletion: if the redirection to Qt's test location did not take effect, the
    // program stops here and no real settings are removed.
    QVERIFY(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).contains(QStringLiteral(".qttest")));
    m_machineId = m_folder.filePath(QStringLiteral("machine-id"));
    writeFile(m_machineId, MachineId);

    QString error;
    // The pair is one server with TLS, whose certificate this process trusts from now on, and one
    // without. If it can't be made, the secure pointer is empty and error says why.
    ServerPair servers = ServerPair::startTrusted(m_folder.path(), &error);
    QVERIFY2(servers.secure, qPrintable(error));
    m_secure = std::move(servers.secure);
    m_plain = std::move(servers.plain);
    QVERIFY(m_secure->port() && m_plain->port());
}

// QTest calls this before each data row, not just before each test function, so a row never sees
// settings, answers or request counts of another.
void TestUpdateChecker::init()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tambrix"))
        .removeRecursively();
    // A settings key of its own per test: QSettings caches the files it read.
    AppIdentity id;
    // The number goes into the title and with it into the settings path: the first row uses
    // "Tambrix - Tilvaro 1", the next one 2. A file cached under an earlier name can't be read
    // back by mistake.
    id.title = QStringLiteral("Tambrix - Tilvaro %1").arg(++m_run);
    id.productName = QStringLiteral("Tilvaro");
    id.version = QStringLiteral("1.0");
    setAppIdentity(id);
    m_secureSeen = m_secure->requests().size();
    m_plainSeen = m_plain->requests().size();
    // Tests replace this answer, so the ordinary one, offering 2.0 to a program that says it is
    // 1.0, is put back each time.
    m_secure->setAnswer(CheckPath, answer(reply("2.0")));
    m_plain->setAnswer(CheckPath, answer(reply("2.0")));
}

void TestUpdateChecker::cleanupTestCase()
{
    m_plain.reset();
    m_secure.reset();
}

// The endpoint carries no scheme, only address, port and path, because the check tries https first
// and then plain http at the same place. The time limit stays at its default unless a test changes
// it.
CheckTarget TestUpdateChecker::target(const TestServer &server) const
{
    CheckTarget t;
    t.endpoint = QStringLiteral("127.0.0.1:%1%2").arg(server.port()).arg(QString::fromLatin1(CheckPath));
    t.today = Today;
    t.machineIdPath = m_machineId;
    return t;
}

void TestUpdateChecker::set(const char *name, const QString &value) const
{
    IniSettingsStore(keyPath()).writeText(Section, QString::fromLatin1(name), value);
}

QString TestUpdateChecker::setting(const char *name) const
{
    return IniSettingsStore(keyPath()).readText(Section, QString::fromLatin1(name), Missing);
}

QList<ReceivedRequest> TestUpdateChecker::checks(const TestServer &server) const
{
    // Any server that isn't m_secure is counted from m_plain's mark, so only these two may be
    // passed in. Servers a test makes for itself have no mark.
    const qsizetype seen = &server == m_secure.get() ? m_secureSeen : m_plainSeen;
    return server.requests().mid(seen);
}

// Follows a first run from end to end: one request with its fields in order, the settings written
// from the reply, and the result given back to the caller.
void TestUpdateChecker::firstRunAsksAndStores()
{
    const QByteArray url = "https://tambrix.example/dl/tilvaro-2.0.tar.gz";
    m_secure->setAnswer(CheckPath, answer(reply("2.0", url)));

    const UpdateCheckResult r = run(target(*m_secure));

    QVERIFY2(r.errorLog.isEmpty(), qPrintable(r.errorLog));
    const QList<ReceivedRequest> got = checks(*m_secure);
    QCOMPARE(got.size(), 1);
    // The plain server is asked only when the secure attempt fails, so after a good reply it must
    // have seen nothing.
    QVERIFY(checks(*m_plain).isEmpty());
    const QList<std::pair<QString, QString>> fields = QUrlQuery(QString::fromUtf8(got[0].body)).queryItems();
    QStringList names;
    for (const auto &f : fields)
        names << f.first;
    // A list and not a set, so the order of the fields is checked as well.
    QCOMPARE(names,
        QStringList({QStringLiteral("cmd"), QStringLiteral("appname"), QStringLiteral("version"), QStringLiteral("os"),
            QStringLiteral("local"), QStringLiteral("guid"), QStringLiteral("howmany")}));
    const QUrlQuery query(QString::fromUtf8(got[0].body));
    QCOMPARE(query.queryItemValue(QStringLiteral("cmd")), QStringLiteral("check"));
    // QUrlQuery decodes percent escapes but leaves "+" as it is, while the form writes spaces as
    // plus. The replacement is unambiguous since the title has no plus of its own.
    QCOMPARE(
        query.queryItemValue(QStringLiteral("appname"), QUrl::FullyDecoded).replace(u'+', u' '), appIdentity().title);
    QCOMPARE(query.queryItemValue(QStringLiteral("version")), QStringLiteral("1.0"));
    QCOMPARE(query.queryItemValue(QStringLiteral("guid")), machineGuidFromId(MachineId));
    // The run counter goes up before the request is sent, so the first run already reports 1.
    QCOMPARE(query.queryItemValue(QStringLiteral("howmany")), QStringLiteral("1"));

    QCOMPARE(setting("LastUpdateCheck"), Today);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("1"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("2.0"));
    // The address is stored scrambled while the result below carries it in plain text.
    QCOMPARE(setting("CurrentURL"), scrambleText(QString::fromLatin1(url)));
    QCOMPARE(setting("HowMany"), QStringLiteral("1"));
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
    QCOMPARE(setting("ShowUpdate"), Missing); // only the menu writes it
    QVERIFY(r.updateAvailable);
    QVERIFY(r.showUpdates);
    QCOMPARE(r.latestVersion, QStringLiteral("2.0"));
    QCOMPARE(r.downloadUrl, QString::fromLatin1(url));
}

// A notice needs three things: the offered version is numeric, it differs from the running one,
// and today's count of valid replies, this one included, is at most four.
void TestUpdateChecker::noticeDecision_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<bool>("notice");

    QTest::newRow("same version") << "1.0" << QByteArray("1.0") << "" << 0 << 1 << false;
    // The test is for a difference and not for a higher number: a server that offers 0.9 to a
    // running 1.0 still causes a notice.
    QTest::newRow("lower version") << "1.0" << QByteArray("0.9") << "" << 0 << 1 << true;
    QTest::newRow("1.10 against 1.9") << "1.9" << QByteArray("1.10") << "" << 0 << 1 << true;
    QTest::newRow("beta mark") << "1.0" << QByteArray("2.0b") << "" << 0 << 1 << false;
    QTest::newRow("empty version") << "1.0" << QByteArray("") << "" << 0 << 1 << false;
    // Without its point the version reads 99999999999, which is above 2147483647, so it doesn't
    // count as numeric and can't cause a notice.
    QTest::newRow("beyond 32 bits") << "1.0" << QByteArray("99999.999999") << "" << 0 << 1 << false;
    QTest::newRow("second reply today") << "1.0" << QByteArray("2.0") << Today << 1 << 2 << true;
    QTest::newRow("fourth reply today") << "1.0" << QByteArray("2.0") << Today << 3 << 4 << true;
    // The stored 4 becomes 5 with this reply, and the notice stops although the version is new.
    // The reply itself is still taken in and stored.
    QTest::newRow("fifth reply today") << "1.0" << QByteArray("2.0") << Today << 4 << 5 << false;
    // The old count of 4 belongs to another day, so it isn't raised to 5 but starts again at 1.
    QTest::newRow("first reply of a new day") << "1.0" << QByteArray("2.0") << AnotherDay << 4 << 1 << true;
}

void TestUpdateChecker::noticeDecision()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, offered);
    QFETCH(QString, lastDate);
    QFETCH(int, countBefore);
    QFETCH(int, countAfter);
    QFETCH(bool, notice);

    // Only the version changes. The title stays, so keyPath() still leads to the file init() chose
    // for this row.
    AppIdentity id = appIdentity();
    id.version = running;
    setAppIdentity(id);
    // An empty date stands for a program that never checked before; neither key is written then.
    if (!lastDate.isEmpty()) {
        set("LastUpdateCheck", lastDate);
        set("LastUpdateCheckCount", QString::number(countBefore));
    }
    m_secure->setAnswer(CheckPath, answer(reply(offered)));

    const UpdateCheckResult r = run(target(*m_secure));

    QVERIFY2(r.errorLog.isEmpty(), qPrintable(r.errorLog));
    QCOMPARE(r.updateAvailable, notice);
    QCOMPARE(r.latestVersion, QString::fromLatin1(offered));
    QCOMPARE(setting("CurrentVersion"), QString::fromLatin1(offered)); // stored whatever it says
    QCOMPARE(setting("LastUpdateCheck"), Today);
    QCOMPARE(setting("LastUpdateCheckCount"), QString::number(countAfter));
}

// Two things keep the check from asking: a stored ShowUpdate of 0, or five or more valid replies
// on the same day. A ShowUpdate that isn't a number counts as switched on.
void TestUpdateChecker::requestSkipped_data()
{
    QTest::addColumn<QString>("showUpdate"); // empty: not stored
    QTest::addColumn<QString>("lastDate");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("showUpdates");

    QTest::newRow("notices off") << "0"
                                 << "" << 0 << false << false;
    QTest::newRow("five valid replies today") << "" << Today << 5 << false << true;
    QTest::newRow("six valid replies today") << "1" << Today << 6 << false << true;
    QTest::newRow("five on another day") << "" << AnotherDay << 5 << true << true;
    QTest::newRow("four today") << "" << Today << 4 << true << true;
    QTest::newRow("ShowUpdate not a number") << "off"
                                             << "" << 0 << true << true;
}

void TestUpdateChecker::requestSkipped()
{
    QFETCH(QString, showUpdate);
    QFETCH(QString, lastDate);
    QFETCH(int, count);
    QFETCH(bool, asks);
    QFETCH(bool, showUpdates);

    if (!showUpdate.isEmpty())
        set("ShowUpdate", showUpdate);
    if (!lastDate.isEmpty()) {
        set("LastUpdateCheck", lastDate);
        set("LastUpdateCheckCount", QString::number(count));
    }
    set("HowMany", QStringLiteral("3"));
    set("InstalledVersion", QStringLiteral("1.0"));
    set("CurrentURL", scrambleText(StoredUrl));

    const UpdateCheckResult r = run(target(*m_secure));

    QCOMPARE(checks(*m_secure).size(), asks ? 1 : 0);
    QCOMPARE(r.showUpdates, showUpdates);
    // The counter of program starts rises from 3 to 4 in every row, whether or not a request is
    // sent.
    QCOMPARE(setting("HowMany"), QStringLiteral("4"));
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
    // What follows holds for skipped requests only; a run that asked has replaced these settings
    // with the server's reply.
    if (asks)
        return;
    QVERIFY(!r.updateAvailable);
    QCOMPARE(r.downloadUrl, StoredUrl); // the notice would still know the last address
    // A skipped check must leave the date alone. Writing today's date without a reply would spoil
    // the count of valid replies for the day.
    QCOMPARE(setting("LastUpdateCheck"), lastDate.isEmpty() ? Missing : lastDate);
    QCOMPARE(setting("ShowUpdate"), showUpdate.isEmpty() ? Missing : showUpdate);
    QCOMPARE(setting("CurrentVersion"), Missing);
}

// The counter goes on while the installed version equals the running 1.0. A first start, a
// different version or an unreadable count sets it to 1.
void TestUpdateChecker::runCounter_data()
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

void TestUpdateChecker::runCounter()
{
    QFETCH(QString, installed);
    QFETCH(QString, howMany);
    QFETCH(QString, after);

    set("ShowUpdate", QStringLiteral("0"));
    // Notices are switched off above, so no request is made and only the counting is tested. Empty
    // columns leave their key unwritten, as on a fresh installation.
    if (!installed.isEmpty())
        set("InstalledVersion", installed);
    if (!howMany.isEmpty())
        set("HowMany", howMany);

    run(target(*m_secure));

    QCOMPARE(setting("HowMany"), after);
    QCOMPARE(setting("InstalledVersion"), QStringLiteral("1.0"));
}

// Shows that a reply to the plain attempt wipes out the earlier errors of the same run. Compare
// earlierErrorDiscardsReply, where the secure attempt succeeds and an earlier error still counts.
void TestUpdateChecker::plainFallbackMakesGood()
{
    // The secure attempt fails, and so did the machine identifier before it:
    // the plain reply still counts, and the log is emptied.
    const QString garbled = m_folder.filePath(QStringLiteral("garbled-machine-id"));
    writeFile(garbled, "not a machine id\n");
    // The check is pointed at the server without TLS, so its https attempt must fail and its http
    // attempt then reaches the same port.
    CheckTarget t = target(*m_plain);
    t.machineIdPath = garbled;

    const UpdateCheckResult r = run(t);

    QVERIFY2(r.errorLog.isEmpty(), qPrintable(r.errorLog));
    QVERIFY(m_plain->connections() >= 2); // the refused handshake, then the plain post
    const QList<ReceivedRequest> got = checks(*m_plain);
    // Two connections but one request: the failed handshake never got as far as sending the form.
    QCOMPARE(got.size(), 1);
    // With an unusable identifier the field goes out without a value, and the request is still
    // made.
    QCOMPARE(QUrlQuery(QString::fromUtf8(got[0].body)).queryItemValue(QStringLiteral("guid")), QString());
    QVERIFY(r.updateAvailable);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("1"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("2.0"));
}

void TestUpdateChecker::earlierErrorDiscardsReply_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("logged");

    QTest::newRow("machine id unreadable") << "machine id"
                                           << "Error: GUID generate problem!";
    QTest::newRow("settings folder blocked") << "settings"
                                             << "Error: Registry open problem!";
}

// Breaks something the run needs before it asks. The request goes out all the same, but once the
// log holds an entry, the reply to the secure attempt is neither stored nor reported.
void TestUpdateChecker::earlierErrorDiscardsReply()
{
    QFETCH(QString, broken);
    QFETCH(QString, logged);

    CheckTarget t = target(*m_secure);
    if (broken == QLatin1String("machine id")) {
        // Puts unusable text where the identifier is read, and a date with a count that a used
        // reply would change.
        t.machineIdPath = m_folder.filePath(QStringLiteral("garbled-machine-id"));
        writeFile(t.machineIdPath, "zz\n");
        set("LastUpdateCheck", AnotherDay);
        set("LastUpdateCheckCount", QStringLiteral("2"));
    } else {
        // A file where the settings folder belongs: the key cannot be created.
        writeFile(QFileInfo(keyPath()).absolutePath(), "in the way");
    }

    const UpdateCheckResult r = run(t);

    QCOMPARE(checks(*m_secure).size(), 1); // asked, but the answer is not used
    QCOMPARE(r.errorLog, logged);
    QVERIFY(!r.updateAvailable);
    QVERIFY(r.latestVersion.isEmpty());
    // The keys that a reply would write keep their old values or stay missing. HowMany is there,
    // because it is counted before the request.
    if (broken == QLatin1String("machine id")) {
        QCOMPARE(setting("LastUpdateCheck"), AnotherDay);
        QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("2"));
        QCOMPARE(setting("CurrentVersion"), Missing);
        QCOMPARE(setting("HowMany"), QStringLiteral("1"));
    } else {
        // The file in the way must still be a file: the run may not delete or replace it to make
        // room for its folder.
        QVERIFY(QFileInfo(QFileInfo(keyPath()).absolutePath()).isFile());
    }
}

void TestUpdateChecker::invalidReplies_data()
{
    QTest::addColumn<QByteArray>("body"); // the secure server's answer
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("logged");

    // The fourth line is a correct result, so this reply is turned down for its beginning and not
    // for what comes last.
    QTest::newRow("ERROR") << QByteArray("ERROR: database down\r\n\r\n\r\n<result>1</result>") << true
                           << "INVALIDSERVERRESPONSE";
    // The text ends with a line break and so splits into three parts, the last one empty. There is
    // no fourth line to hold the result.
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

// Starts from the settings of an earlier successful check and makes sure that a bad reply, or
// none, changes none of them.
void TestUpdateChecker::invalidReplies()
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
    if (!reachable)
        t.endpoint = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(TestServer::closedPort());

    const UpdateCheckResult r = run(t);

    QVERIFY2(r.errorLog.startsWith(logged), qPrintable(r.errorLog));
    // When both attempts fail, the log holds both messages, the secure one first, each under its
    // own heading and set apart by two carriage returns.
    if (!reachable)
        QVERIFY2(r.errorLog.contains(QLatin1String("\r\rHTTP Response:\r")), qPrintable(r.errorLog));
    QVERIFY(!r.updateAvailable);
    QVERIFY(r.latestVersion.isEmpty());
    // The caller still gets the address stored earlier, descrambled, although this run brought
    // none.
    QCOMPARE(r.downloadUrl, StoredUrl);
    QCOMPARE(setting("LastUpdateCheck"), AnotherDay);
    QCOMPARE(setting("LastUpdateCheckCount"), QStringLiteral("2"));
    QCOMPARE(setting("CurrentVersion"), QStringLiteral("1.5"));
    QCOMPARE(setting("CurrentURL"), scrambleText(StoredUrl));
}

void TestUpdateChecker::untaggedUrlStoredEmpty()
{
    set("CurrentURL", scrambleText(StoredUrl));
    // Removes the tags but keeps the address on the second line. The result line is untouched, so
    // the reply as a whole stays valid.
    m_secure->setAnswer(CheckPath, answer(reply("2.0").replace("<url>", "").replace("</url>", "")));

    const UpdateCheckResult r = run(target(*m_secure));

    QVERIFY(r.updateAvailable);
    // The stored address isn't kept as a substitute: an untagged one counts as empty and
    // overwrites it.
    QCOMPARE(r.downloadUrl, QString());
    QCOMPARE(setting("CurrentURL"), QString());
    // The notice then opens the home page.
    QCOMPARE(downloadLinkTarget(r.downloadUrl, QStringLiteral("https://home.example/")),
        QUrl(QStringLiteral("https://home.example/")));
}

// An unreadable or unwritable run counter ends the run before it asks, and the log names the kind
// of error. An unreadable date is milder: it is read as empty and the check goes on.
void TestUpdateChecker::runCounterUnkept_data()
{
    QTest::addColumn<QByteArray>("file"); // the settings file; empty: a folder stands in its place
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("logged"); // how the log begins

    const QByteArray url = scrambleText(StoredUrl).toLatin1();
    // QSettings reads "1, 2" as a list, not a text value.
    QTest::newRow("HowMany unreadable: ends before asking")
        << QByteArray("[Settings]\nHowMany=1, 2\nInstalledVersion=0.9\nCurrentURL=" + url + "\n") << false
        << "DecodeError Error:\r";
    QTest::newRow("HowMany unwritable: ends before asking") << QByteArray() << false << "OsError Error:\r";
    QTest::newRow("LastUpdateCheck unreadable: read as empty")
        << QByteArray("[Settings]\nLastUpdateCheck=1, 2\nInstalledVersion=0.9\nCurrentURL=" + url + "\n") << true << "";
}

void TestUpdateChecker::runCounterUnkept()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, asks);
    QFETCH(QString, logged);

    // A folder at the path of the settings file makes every attempt to write it fail, whichever
    // user runs the test.
    if (file.isEmpty())
        QVERIFY(QDir().mkpath(keyPath()));
    else
        writeFile(keyPath(), file);
    UpdateChecker checker(target(*m_secure));
    // A run that ends early still finishes and says what it knows.
    const std::optional<UpdateCheckResult> finished = startAndWait(checker, 15000);
    QVERIFY(finished);
    const UpdateCheckResult &r = *finished;
    QVERIFY2(logged.isEmpty() ? r.errorLog.isEmpty() : r.errorLog.startsWith(logged), qPrintable(r.errorLog));
    QCOMPARE(checks(*m_secure).size(), asks ? 1 : 0);
    // Where the run got as far as asking, the ordinary 2.0 reply leads to a notice; where it ended
    // early, there is none.
    QCOMPARE(r.updateAvailable, asks);
    QVERIFY(r.showUpdates);
    if (file.isEmpty())
        return;
    // A run that ended early left the 0.9 from the file in place; one that went on has replaced it
    // with the running version.
    QCOMPARE(setting("InstalledVersion"), asks ? QStringLiteral("1.0") : QStringLiteral("0.9"));
    QCOMPARE(setting("LastUpdateCheckCount"), asks ? QStringLiteral("1") : Missing);
    if (!asks)
        QCOMPARE(r.downloadUrl, StoredUrl);
}

void TestUpdateChecker::checkerWorksOnCopies()
{
    // Kept for the comparisons below, because appIdentity() and keyPath() give the new values once
    // the identity has changed.
    const AppIdentity created = appIdentity();
    const QString createdKey = keyPath();
    UpdateChecker checker(target(*m_secure));
    // Before start() the checker already has a result that can be read, with nothing in it.
    QVERIFY(!checker.isFinished());
    QVERIFY(!checker.result().updateAvailable);
    QCOMPARE(checker.result().latestVersion, QString());

    // The program's identity changes after the checker was made: the run
    // still goes by what it copied then.
    AppIdentity later = created;
    later.title = QStringLiteral("Tambrix - Renamed");
    later.version = QStringLiteral("9.9");
    setAppIdentity(later);
    checker.start();
    // The checker was started just above and startAndWait starts it again. The single request and
    // the single signal show that the second call begins no second run.
    const std::optional<UpdateCheckResult> finished = startAndWait(checker, 15000); // once only
    QVERIFY(finished);
    const UpdateCheckResult &r = *finished;
    QVERIFY2(r.errorLog.isEmpty(), qPrintable(r.errorLog));
    QVERIFY(r.updateAvailable);
    QCOMPARE(r.latestVersion, QStringLiteral("2.0"));
    const QList<ReceivedRequest> got = checks(*m_secure);
    QCOMPARE(got.size(), 1);
    const QUrlQuery query(QString::fromUtf8(got[0].body));
    QCOMPARE(query.queryItemValue(QStringLiteral("appname"), QUrl::FullyDecoded).replace(u'+', u' '), created.title);
    QCOMPARE(query.queryItemValue(QStringLiteral("version")), created.version);
    // The count was written under the title the checker was made with, while the file belonging to
    // the new title, checked next, never came to be.
    QCOMPARE(IniSettingsStore(createdKey).readText(Section, QStringLiteral("HowMany"), Missing), QStringLiteral("1"));
    QVERIFY(!QFile::exists(keyPath()));
}

void TestUpdateChecker::stopEndsWaitWithoutResult()
{
    // A server of its own and without TLS: it accepts the connection and then stays silent, so the
    // https attempt hangs in its handshake.
    TestServer stalled(TestServer::Transport::Http);
    ServerAnswer never;
    never.mode = ServerAnswer::Mode::Stall;
    stalled.setAnswer(CheckPath, never);
    UpdateChecker checker(target(stalled));
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.start();
    // QTRY_VERIFY keeps the event loop turning while it waits, which a plain loop around the
    // condition wouldn't do.
    QTRY_VERIFY(stalled.connections() >= 1); // the run now waits for the handshake
    QVERIFY(!checker.isFinished()); // and this thread is free meanwhile

    // Ends the wait at once: the run ends without a reply, and without a word.
    QVERIFY(checker.stop());
    // Gives a signal that might already be queued the time to arrive, so that a count of 0 means
    // it was never sent.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!checker.isFinished());
    QCOMPARE(setting("LastUpdateCheck"), Missing);
    // The start was counted before the request and stays counted, although the check was stopped.
    QCOMPARE(setting("HowMany"), QStringLiteral("1"));
}

// Servers that keep a client busy, flood it or drop it. Apart from the one that closes at once,
// they differ in whether the trouble comes over TLS or in plain, as each attempt reads its reply
// on a path of its own.
void TestUpdateChecker::badServerGivesUpInTime_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<ServerAnswer>("answer");
    QTest::addColumn<bool>("refuseTls"); // a plain server turns the secure attempt away at once
    QTest::addColumn<bool>("closeOnAccept");

    ServerAnswer trickle;
    trickle.mode = ServerAnswer::Mode::Trickle;
    // The trickled reply is a valid one, so only the time limit can keep the check from accepting
    // it.
    trickle.body = reply("2.0");
    ServerAnswer garbage;
    garbage.mode = ServerAnswer::Mode::Garbage;
    ServerAnswer moreGarbage = garbage;
    // Eight times the most that a reply may hold.
    moreGarbage.garbageBytes = 8 * MaxReplyBytes;
    ServerAnswer rawGarbage = garbage;
    rawGarbage.mode = ServerAnswer::Mode::RawGarbage;
    // 16 MB/s, as a fast line brings it. (From a sender faster than Qt
    // 6.4's HTTP thread reads, a chunked body never reaches the reply at
    // all, and that thread holds up the request's end by seconds.)
    ServerAnswer chunks;
    chunks.mode = ServerAnswer::Mode::EndlessChunks;
    chunks.intervalMs = 1;
    ServerAnswer redirect;
    redirect.status = 301;
    redirect.reason = "Moved Permanently";
    redirect.body = "moved";
    // The location is filled in once the server's port is known.
    redirect.headers.append({"Location", QByteArray()});

    // The worst case: the plain server holds the TLS handshake until the
    // secure attempt's time is up, then the plain attempt trickles too.
    QTest::newRow("reply trickles, both attempts") << false << trickle << false << false;
    QTest::newRow("reply trickles over TLS") << true << trickle << false << false;
    QTest::newRow("1 MiB of garbage") << false << garbage << true << false;
    QTest::newRow("8 MiB of garbage") << false << moreGarbage << true << false;
    QTest::newRow("8 MiB of garbage over TLS") << true << moreGarbage << false << false;
    QTest::newRow("chunked body without end") << false << chunks << true << false;
    QTest::newRow("TLS handshake, then garbage") << true << rawGarbage << false << false;
    QTest::newRow("redirect to itself") << false << redirect << true << false;
    QTest::newRow("redirect to itself over TLS") << true << redirect << false << false;
    QTest::newRow("accepts and closes at once") << false << ServerAnswer() << false << true;
}

void TestUpdateChecker::badServerGivesUpInTime()
{
    QFETCH(bool, tls);
    QFETCH(ServerAnswer, answer);
    QFETCH(bool, refuseTls);
    QFETCH(bool, closeOnAccept);

    TestCertificate certificate;
    if (tls) {
        QString error;
        certificate = TestCertificate::generate(m_folder.path(), QStringLiteral("bad"), &error);
        QVERIFY2(!certificate.certificate.isNull(), qPrintable(error));
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    // The certificate is empty for a plain server. For TLS it was added to the trusted ones above,
    // so that the handshake succeeds and the bad behaviour behind it is reached.
    TestServer bad(tls ? TestServer::Transport::Https : TestServer::Transport::Http, certificate);
    bad.setRefuseTls(refuseTls);
    bad.setCloseOnAccept(closeOnAccept);
    // Makes the redirect point back at the address that sends it, which a client that followed
    // redirects would ask for again and again.
    for (auto &header : answer.headers)
        if (header.first == "Location")
            header.second = bad.url(QString::fromLatin1(CheckPath)).toLatin1();
    bad.setAnswer(CheckPath, answer);
    CheckTarget t = target(bad);
    t.timeoutMs = ShortTimeoutMs;

    // What the event loop of this thread does with nothing to do, measured
    // just as the check is below.
    EventLoopWatch watch;
    // Measures 300 ms with no check running. The figure is only printed beside the real one, so
    // that a failure on a busy machine can be told from a checker that blocks.
    QElapsedTimer idle;
    idle.start();
    QTRY_VERIFY(idle.hasExpired(300));
    const double baselineMs = watch.longestStallMs();

    // Held, and waited for, as the main window does.
    UpdateChecker checker(t);
    QElapsedTimer clock;
    clock.start();
    // Clears the idle measurement, so that the longest stall read below belongs to the check
    // alone.
    watch.restart();
    // Allows 7000 ms, far more than the 2500 ms demanded below, so a check that is too slow still
    // ends and fails with its real duration.
    const std::optional<UpdateCheckResult> finished = startAndWait(checker, 2 * ShortTimeoutMs + 5000);
    const qint64 tookMs = clock.elapsed();
    const double stallMs = watch.longestStallMs();

    QVERIFY(finished);
    const UpdateCheckResult &r = *finished;
    qInfo("%s: gave up after %lld ms; longest wait of the event loop %.1f ms (idle %.1f ms)", QTest::currentDataTag(),
        tookMs, stallMs, baselineMs);
    QVERIFY(!r.updateAvailable);
    QVERIFY(r.latestVersion.isEmpty());
    QVERIFY(!r.errorLog.isEmpty());
    QVERIFY(bad.connections() >= 1);
    // Each attempt within its time-out, and a little for the run's own work.
    QVERIFY2(tookMs < 2 * ShortTimeoutMs + 500, qPrintable(QString::number(tookMs)));
    // The wait for the server must not happen on this thread: over the whole check its event loop
    // may be held up for less than 50 ms at a time.
    QVERIFY2(stallMs < MaxStallMs, qPrintable(QString::number(stallMs)));
    // The date is written only with a valid reply, so a bad server doesn't use up one of the day's
    // checks.
    QCOMPARE(setting("LastUpdateCheck"), Missing);
}

void TestUpdateChecker::quitWhileChecking_data()
{
    QTest::addColumn<QString>("what"); // "check" or "send"
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("underWay"); // the exchange must still run when the program quits

    // Five kinds of server for each of the two actions give ten rows, and the one below makes
    // eleven. underWay is false where the exchange may already be over by the time the program
    // quits.
    for (const char *what : {"check", "send"}) {
        QTest::addRow("%s, stalled server", what) << what << "stalled" << true;
        QTest::addRow("%s, reply trickles", what) << what << "trickle" << true;
        QTest::addRow("%s, chunked body without end", what) << what << "chunks" << false;
        QTest::addRow("%s, TLS then garbage", what) << what << "tls-garbage" << false;
        QTest::addRow("%s, closes at once", what) << what << "close" << false;
    }
    QTest::newRow("check, held up where quitting does not reach") << "check"
                                                                  << "stuck" << true;
}

void TestUpdateChecker::quitWhileChecking()
{
    QFETCH(QString, what);
    QFETCH(QString, server);
    QFETCH(bool, underWay);

    // The program holds its checker, or its feedback window, like the game's
    // main window does, and quits while it talks to the server. It must end
    // by itself soon, cleanly; in a sanitizer build nothing may touch freed
    // memory or leak.
    QProcess program;
    // The server's kind is always passed. "send" goes in front of it, and a check is what the
    // program does without that word.
    QStringList arguments {server};
    if (what == QLatin1String("send"))
        arguments.prepend(what);
    // The macro holds the path of the helper program and is set by the build.
    program.start(QStringLiteral(QUIT_DURING_CHECK), arguments);
    QByteArray out;
    const QDeadlineTimer started(60000);
    // Ends on the announcement, after a minute, or when the program is gone. The output is
    // gathered in one buffer, because a single read may bring only part of the word.
    while (!out.contains("quitting\n") && !started.hasExpired() && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    // Starts when the announcement has been read, so the time the program took to start and
    // connect doesn't count.
    QElapsedTimer quitting;
    quitting.start();
    QVERIFY2(out.contains("quitting"), program.readAllStandardError().constData());
    QVERIFY2(program.waitForFinished(30000), "the program did not end after quitting");
    const qint64 quitMs = quitting.elapsed();
    // Collects what was written after the announcement as well, since the line about the exchange
    // may be in it.
    out += program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    qInfo("%s: ended %lld ms after quitting", QTest::currentDataTag(), quitMs);
    // A crash's own report (a sanitizer's, say) is in what the program wrote.
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, (out + err).constData());
    // Ending without a crash isn't enough: the program must also report success by its exit code.
    QVERIFY2(program.exitCode() == 0, (out + err).constData());
    if (underWay)
        QVERIFY2(out.contains("quit while the exchange was under way"), out.constData());
    QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error"), err.constData());
    // The wait above allows 30 seconds only so that a slow end can be measured; what is asked for
    // is 2.5 seconds.
    QVERIFY2(quitMs < 2500, qPrintable(QString::number(quitMs)));
}

// A numeric version consists of digits and points, with at least one digit, and with the points
// taken out it must fit a signed 32-bit integer.
void TestUpdateChecker::numericVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("numeric");

    QTest::newRow("2.0") << "2.0" << true;
    QTest::newRow("1.10") << "1.10" << true;
    QTest::newRow("no points") << "3" << true;
    // Without the point this is 2147483647, the largest value that fits; the next row is one more
    // and must be refused.
    QTest::newRow("largest 32-bit") << "2147.483647" << true;
    QTest::newRow("one above") << "2147.483648" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("points only") << ".." << false;
    QTest::newRow("beta mark") << "2.0b" << false;
    // Conversions such as QString::toInt accept spaces around a number, so this row fails if the
    // text is handed to one without a look at its characters.
    QTest::newRow("leading space") << " 2.0" << false;
    QTest::newRow("hexadecimal") << "0x20" << false;
}

void TestUpdateChecker::numericVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, numeric);
    QCOMPARE(isNumericVersion(version), numeric);
}

// An address is opened only if it is a valid http or https URL with a host. Anything else leads to
// the home page, so text from a server can't open a local file or another kind of link.
void TestUpdateChecker::linkTarget_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QString>("opened");

    const QString home = QStringLiteral("https://home.example/");
    QTest::newRow("https") << "https://tambrix.example/dl/t.tar.gz"
                           << "https://tambrix.example/dl/t.tar.gz";
    QTest::newRow("http") << "http://tambrix.example/dl/"
                          << "http://tambrix.example/dl/";
    // QUrl turns the scheme into lower case when it parses, so capitals are accepted and the
    // expected address has small letters.
    QTest::newRow("capital scheme") << "HTTPS://tambrix.example/"
                                    << "https://tambrix.example/";
    QTest::newRow("empty") << "" << home;
    QTest::newRow("local path") << "/usr/bin/xterm" << home;
    QTest::newRow("file URL") << "file:///etc/passwd" << home;
    QTest::newRow("script") << "javascript:alert(1)" << home;
    QTest::newRow("other scheme") << "ftp://tambrix.example/t.tar.gz" << home;
    // The scheme is right but three slashes leave the host empty, so checking the scheme alone
    // would let this one through.
    QTest::newRow("no host") << "http:///etc/passwd" << home;
    // A space can't be part of a host name, so QUrl calls the address invalid.
    QTest::newRow("not a URL") << "http://exa mple/" << home;
}

void TestUpdateChecker::linkTarget()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QString, opened);
    // Both sides are compared as QUrl, after parsing, and not as the text that was typed.
    QCOMPARE(downloadLinkTarget(downloadUrl, QStringLiteral("https://home.example/")), QUrl(opened));
}

// The checker's signals and the loopback servers need an event loop but no windows, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
