// httpPostForm against real loopback servers: plain HTTP, HTTPS with a
// certificate the test trusts, and servers that misbehave.
#include "common/errors.h"
#include "online/httppost.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Registers ServerAnswer with Qt's meta-type system, so that statusAnswers can put a whole
// scripted reply into a test column and fetch it back. It stands outside the anonymous namespace
// because the macro specializes a template of Qt's own.
Q_DECLARE_METATYPE(ServerAnswer)

namespace {
// A listener whose accept queue is already full: the kernel drops further
// connection attempts, so connecting itself never completes.
class FullBacklog {
public:
    // Builds the full queue in order: bind to a free port, listen, read the port back, then
    // connect one client that is never accepted. Any failure leaves port() at 0, which the user
    // must check, since a constructor can't return an error.
    FullBacklog()
    {
        // The zeroed address also leaves sin_port at 0, which asks the kernel to pick a free port;
        // getsockname below then overwrites addr with the one chosen.
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t size = sizeof addr;
        // The chain stops at the first call that fails, so a later call never works on a socket
        // that the earlier one didn't prepare. With a backlog of 0, Linux still queues one
        // finished connection, which is why a single filler is enough.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), size) != 0
            || ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &size))
            return;
        m_port = ntohs(addr.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The connection completes in the kernel although nobody calls accept, and stays queued as
        // long as m_filler is open. If it fails the queue has room, so the port is withdrawn to
        // keep the test from using it.
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&addr), size) != 0)
            m_port = 0;
    }
    // Both descriptors start at -1, so an object whose constructor returned early closes only the
    // sockets it really opened.
    ~FullBacklog()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// What one call of httpPostForm came to: a returned text sets body, and an HttpError sets error
// instead.
struct Outcome {
    // Optional, because an empty reply is a success too: the "plain 204" row expects a body that
    // is set and empty, while a call that threw leaves none.
    std::optional<QString> body;
    QString error;
    qint64 elapsedMs = 0;
};

// Turns httpPostForm's two ways of ending, returning or throwing, into one value the tests can
// compare, and times the call either way. Only HttpError is caught; another exception type would
// leave this function.
Outcome post(const QString &url, const QStringList &lines, int timeoutMs)
{
    Outcome out;
    QElapsedTimer clock;
    clock.start();
    try {
        out.body = httpPostForm(url, lines, timeoutMs);
    } catch (const HttpError &e) {
        out.error = QString::fromStdString(e.what());
    }
    // Read after the try block, so that timeOuts and transportFailures get the duration of calls
    // that threw as well.
    out.elapsedMs = clock.elapsed();
    return out;
}

// Scripts a reply with a status, reason and body. The other fields keep the defaults of
// ServerAnswer, and callers add headers, content type or compression afterwards.
ServerAnswer answer(int status, const QByteArray &reason, const QByteArray &body)
{
    ServerAnswer a;
    a.status = status;
    a.reason = reason;
    a.body = body;
    return a;
}

// Scripts a server behaviour where the content of the reply doesn't matter, such as stalling or
// resetting.
ServerAnswer mode(ServerAnswer::Mode m)
{
    ServerAnswer a;
    a.mode = m;
    return a;
}

// Posts from a thread of its own that runs no event loop.
class PostingThread : public QThread {
public:
    PostingThread(QString url, QStringList lines)
        : m_url(std::move(url))
        , m_lines(std::move(lines))
    {
    }
    // Written by run() on the worker thread without a lock, so it may be read only after wait()
    // has returned true.
    Outcome outcome;

protected:
    // Never calls exec(), so the call can't lean on an event loop of the thread it runs on. An
    // HttpError is caught inside post() and therefore doesn't escape from run().
    void run() override { outcome = post(m_url, m_lines, 5000); }

private:
    QString m_url;
    QStringList m_lines;
};
} // namespace

// The tests share three servers that live for the whole program. Their request lists keep growing,
// so a test posts to a path of its own and looks its request up by that path instead of by
// position.
class TestHttpPost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formTravelsIntact_data();
    void formTravelsIntact();
    void headersPerPath_data();
    void headersPerPath();
    void statusAnswers_data();
    void statusAnswers();
    void replyDecoding_data();
    void replyDecoding();
    void timeOuts_data();
    void timeOuts();
    void transportFailures_data();
    void transportFailures();
    void replySizeCap_data();
    void replySizeCap();
    void twoThreadsAtOnce_data();
    void twoThreadsAtOnce();

private:
    // Dereferences the pointer directly, so it is usable only between initTestCase and
    // cleanupTestCase.
    TestServer &server(bool secure) { return secure ? *m_secure : *m_plain; }
    // Through the network helper, a program of its own that trusts only the
    // system's certificates, the server whose certificate this process
    // trusts can't be reached; tst_httppost makes those requests in-process.
    bool outOfHelpersTrust(const QString &url) const
    {
#ifdef TILVARO_NETWORK_HELPER
        // The port alone tells the server, since all of them listen on the same machine with
        // different ports. That also covers URLs with the scheme in capitals; a URL without a port
        // gives -1 and matches nothing.
        return QUrl(url).port() == m_secure->port();
#else
        Q_UNUSED(url);
        return false;
#endif
    }

    // Declared before the servers, so it is destroyed after them.
    QTemporaryDir m_tlsFolder;
    std::unique_ptr<TestServer> m_plain;
    std::unique_ptr<TestServer> m_secure;
    // Its certificate is valid in form but is never added to this process's trusted ones, so a TLS
    // client here must turn it down.
    std::unique_ptr<TestServer> m_untrusted;
};

// Makes two certificates, trusts one of them, and only then starts the servers. A failed check
// here makes QTest skip all the tests, so they need not test the server pointers again.
void TestHttpPost::initTestCase()
{
    QVERIFY(m_tlsFolder.isValid());
    QString error;
    const TestCertificate trusted = TestCertificate::generate(m_tlsFolder.path(), QStringLiteral("trusted"), &error);
    QVERIFY2(!trusted.certificate.isNull(), qPrintable(error));
    const TestCertificate stranger = TestCertificate::generate(m_tlsFolder.path(), QStringLiteral("stranger"), &error);
    QVERIFY2(!stranger.certificate.isNull(), qPrintable(error));

    // New TLS connections take the default configuration, so it has to be changed before the first
    // request. Only the first certificate is added; adding the second as well would make the
    // "untrusted certificate" row succeed and so fail its test.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(trusted.certificate);
    QSslConfiguration::setDefaultConfiguration(conf);

    m_plain = std::make_unique<TestServer>(TestServer::Transport::Http);
    m_secure = std::make_unique<TestServer>(TestServer::Transport::Https, trusted);
    m_untrusted = std::make_unique<TestServer>(TestServer::Transport::Https, stranger);
    QVERIFY(m_plain->port() && m_secure->port() && m_untrusted->port());
}

// Resetting an empty pointer does nothing, so this also works when initTestCase stopped before the
// servers were made.
void TestHttpPost::cleanupTestCase()
{
    m_untrusted.reset();
    m_secure.reset();
    m_plain.reset();
}

// Each row pairs the lines of a form with the exact bytes that must go over the wire. Most rows
// use the plain server, as the encoding doesn't depend on the transport; the last form is sent
// both ways.
void TestHttpPost::formTravelsIntact_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("body");

    // The names are deliberately not in alphabetical order, so a container that sorts its keys
    // would change the body and fail.
    QTest::newRow("fields in list order")
        << false << QStringList {u"z=1"_s, u"cmd=check"_s, u"a=2"_s} << QByteArray("z=1&cmd=check&a=2");
    QTest::newRow("spaces become plus") << false << QStringList {u"appname=Tambrix - Tilvaro"_s}
                                        << QByteArray("appname=Tambrix+-+Tilvaro");
    // Only the first "=" separates name from value: "a=b=c" is the name "a" with the value "b=c",
    // whose own "=" must then be written as %3D.
    QTest::newRow("split at the first equals") << false << QStringList {u"a=b=c"_s} << QByteArray("a=b%3Dc");
    // A literal "+" has to become %2B, because a bare plus in the body stands for a space. The
    // name is encoded too: "q&x" turns into "q%26x" and so can't be taken for two fields.
    QTest::newRow("reserved characters") << false << QStringList {u"q&x=a&b+c%d/e?f#g"_s}
                                         << QByteArray("q%26x=a%26b%2Bc%25d%2Fe%3Ff%23g");
    // The kept set differs from that of QUrl::toPercentEncoding, which leaves "~" alone and
    // encodes "*". This row would catch a switch to that function.
    QTest::newRow("unreserved kept") << false << QStringList {u"k=AZaz09-._*~"_s} << QByteArray("k=AZaz09-._*%7E");
    QTest::newRow("line without equals") << false << QStringList {u"flag"_s, u"x=1"_s} << QByteArray("flag=&x=1");
    // An empty entry isn't dropped: it is a field with an empty name and an empty value, so the
    // two lines give "guid=", "&" and "=".
    QTest::newRow("empty value and empty list entry")
        << false << QStringList {u"guid="_s, u""_s} << QByteArray("guid=&=");
    // An empty list gives an empty body, and the request is still sent.
    QTest::newRow("no lines") << false << QStringList {} << QByteArray();
    // Line breaks go out as they are, CR LF as %0D%0A and a lone LF as %0A, with no conversion
    // between them. Other characters are encoded byte by byte from UTF-8: "ë" gives two escapes
    // and "✓" three.
    const QStringList remarks {QStringLiteral("text=Zoë says\r\nline two\nthree ✓"), QStringLiteral("rating=5")};
    const QByteArray encoded("text=Zo%C3%AB+says%0D%0Aline+two%0Athree+%E2%9C%93&rating=5");
    QTest::newRow("line breaks and non-ASCII, plain") << false << remarks << encoded;
    QTest::newRow("line breaks and non-ASCII, secure") << true << remarks << encoded;
}

void TestHttpPost::formTravelsIntact()
{
    QFETCH(bool, secure);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, body);

    // Checks the encoder by itself first, so a wrong encoding is told apart from damage on the
    // way.
    QCOMPARE(encodeFormBody(lines), body);
    // The row's name makes the path unique, with dashes for spaces because a space ends the target
    // in an HTTP request line: "no lines" posts to "/form/no-lines".
    const QString path = QStringLiteral("/form/") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    if (outOfHelpersTrust(server(secure).url(path)))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(server(secure).url(path), lines, 5000);
    QVERIFY2(out.body, qPrintable(out.error));
    QCOMPARE(*out.body, QString::fromLatin1(body)); // the server echoes what it received

    // Looks at what the server recorded and not only at the echo, since the method can't be seen
    // from the reply.
    const QList<ReceivedRequest> got = server(secure).requests();
    const auto it
        = std::find_if(got.cbegin(), got.cend(), [&](const ReceivedRequest &r) { return r.target == path.toLatin1(); });
    QVERIFY(it != got.cend());
    QCOMPARE(it->method, QByteArray("POST"));
    QCOMPARE(it->body, body);
}

// The secure path names a charset and asks for the connection to be closed, and the plain path
// does neither. The rows pin down which of the two a URL gets.
void TestHttpPost::headersPerPath_data()
{
    QTest::addColumn<bool>("secureServer");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("connectionClose");

    QTest::newRow("plain") << false << "http" << QByteArray("application/x-www-form-urlencoded") << false;
    QTest::newRow("secure") << true << "https" << QByteArray("application/x-www-form-urlencoded; charset=utf-8")
                            << true;
    // The scheme test is case-sensitive: this URL still speaks TLS, but gets
    // the plain path's headers (and its error handling, see statusAnswers).
    QTest::newRow("capital HTTPS takes the plain path")
        << true << "HTTPS" << QByteArray("application/x-www-form-urlencoded") << false;
}

void TestHttpPost::headersPerPath()
{
    QFETCH(bool, secureServer);
    QFETCH(QString, scheme);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, connectionClose);

    // The scheme goes into the path in its own spelling. "/headers/https" and "/headers/HTTPS" are
    // then different targets on the same server, and neither row can find the other's request.
    const QString path = QStringLiteral("/headers/") + scheme;
    if (outOfHelpersTrust(server(secureServer).url(path, scheme)))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(server(secureServer).url(path, scheme), {QStringLiteral("cmd=check")}, 5000);
    QVERIFY2(out.body, qPrintable(out.error));

    const QList<ReceivedRequest> got = server(secureServer).requests();
    const auto it
        = std::find_if(got.cbegin(), got.cend(), [&](const ReceivedRequest &r) { return r.target == path.toLatin1(); });
    QVERIFY(it != got.cend());
    QCOMPARE(it->header("Content-Type"), contentType);
    // Compares two booleans: where connectionClose is false, any value other than "close" passes,
    // whatever the HTTP library chooses to send.
    QCOMPARE(it->header("Connection").compare("close", Qt::CaseInsensitive) == 0, connectionClose);
}

// The plain path throws for a status outside the 200s, redirects included, while the https path
// returns the body whatever the status. An "ERROR db" page sent with status 500 thus reaches the
// caller as text over https only.
void TestHttpPost::statusAnswers_data()
{
    QTest::addColumn<bool>("secureServer");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<ServerAnswer>("reply");
    QTest::addColumn<bool>("throws");

    // The Location header points to a path that has an answer of its own, so a client that
    // followed it would get the text "followed" and leave a trace in the request list.
    ServerAnswer moved = answer(301, "Moved Permanently", "moved");
    moved.headers.append(std::make_pair(QByteArray("Location"), QByteArray("/followed")));
    ServerAnswer found = answer(302, "Found", "found");
    found.headers.append(std::make_pair(QByteArray("Location"), QByteArray("/followed")));

    QTest::newRow("plain 200") << false << "http" << answer(200, "OK", "<version>2.1</version>") << false;
    QTest::newRow("plain 201") << false << "http" << answer(201, "Created", "made") << false;
    QTest::newRow("plain 200 empty body") << false << "http" << answer(200, "OK", "") << false;
    QTest::newRow("plain 204") << false << "http" << answer(204, "No Content", "") << false;
    QTest::newRow("plain 404") << false << "http" << answer(404, "Not Found", "no such page") << true;
    QTest::newRow("plain 500") << false << "http" << answer(500, "Internal Server Error", "ERROR db") << true;
    QTest::newRow("plain 301") << false << "http" << moved << true;
    QTest::newRow("plain 302") << false << "http" << found << true;
    QTest::newRow("secure 200") << true << "https" << answer(200, "OK", "<version>2.1</version>") << false;
    QTest::newRow("secure 200 empty body") << true << "https" << answer(200, "OK", "") << false;
    QTest::newRow("secure 404") << true << "https" << answer(404, "Not Found", "no such page") << false;
    QTest::newRow("secure 500") << true << "https" << answer(500, "Internal Server Error", "ERROR db") << false;
    QTest::newRow("secure 301") << true << "https" << moved << false;
    QTest::newRow("capital HTTPS 404") << true << "HTTPS" << answer(404, "Not Found", "no such page") << true;
}

void TestHttpPost::statusAnswers()
{
    QFETCH(bool, secureServer);
    QFETCH(QString, scheme);
    QFETCH(ServerAnswer, reply);
    QFETCH(bool, throws);

    TestServer &srv = server(secureServer);
    const QByteArray path = "/status/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
    // The script must be in place before the post; a path without one is echoed, as
    // formTravelsIntact relies on.
    srv.setAnswer(path, reply);
    srv.setAnswer("/followed", answer(200, "OK", "followed"));

    if (outOfHelpersTrust(srv.url(QString::fromLatin1(path), scheme)))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(srv.url(QString::fromLatin1(path), scheme), {QStringLiteral("cmd=check")}, 5000);
    if (throws) {
        QVERIFY2(!out.body, qPrintable(*out.body));
        // The message must carry the status number, for example "404", so that a refusal by the
        // server can be told from a failed connection.
        QVERIFY2(out.error.contains(QString::number(reply.status)), qPrintable(out.error));
    } else {
        QVERIFY2(out.body, qPrintable(out.error));
        QCOMPARE(*out.body, QString::fromUtf8(reply.body));
    }
    // Redirects are never followed: nobody asked for the target.
    for (const ReceivedRequest &r : srv.requests())
        QVERIFY(r.target != "/followed");
}

// The charset comes from the Content-Type header when it names a known one, and is UTF-8
// otherwise. Rows that expect "Zoë" differ in their bytes: 0xEB alone is Latin-1, 0xC3 0xAB is
// UTF-8.
void TestHttpPost::replyDecoding_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("deflate"); // sent compressed, as servers may

    QTest::newRow("named UTF-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("Zo\xc3\xab")
                                 << QStringLiteral("Zoë") << false;
    QTest::newRow("named Latin-1") << QByteArray("text/html; charset=\"ISO-8859-1\"") << QByteArray("Zo\xeb")
                                   << QStringLiteral("Zoë") << false;
    QTest::newRow("none named reads UTF-8")
        << QByteArray("text/plain") << QByteArray("Zo\xc3\xab") << QStringLiteral("Zoë") << false;
    QTest::newRow("no content type") << QByteArray() << QByteArray("Zo\xc3\xab") << QStringLiteral("Zoë") << false;
    QTest::newRow("unknown charset reads UTF-8")
        << QByteArray("text/plain; charset=x-no-such") << QByteArray("Zo\xc3\xab") << QStringLiteral("Zoë") << false;
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // 0xFF and 0xFE can't occur in UTF-8 and become one U+FFFD each, while the zero byte survives
    // as a character.
    QTest::newRow("binary") << QByteArray("application/octet-stream") << QByteArray("\xff\x00\xfe<", 4)
                            << QString(QChar(0xfffd)) + QChar(0) + QChar(0xfffd) + QLatin1Char('<') << false;
    // One byte of text needs a longer zlib stream, as its header and checksum alone take six
    // bytes. With the next row, where 5000 equal letters shrink, it shows that the length sent and
    // the length of the text can't be held against each other.
    QTest::newRow("compressed, shorter than its packing")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("1") << QStringLiteral("1") << true;
    QTest::newRow("compressed, longer than its packing")
        << QByteArray("text/plain") << QByteArray(5000, 'v') << QString(5000, QLatin1Char('v')) << true;
}

void TestHttpPost::replyDecoding()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(bool, deflate);

    for (const bool secure : {false, true}) {
        // qCompress puts the uncompressed length, four bytes, in front of the zlib stream. HTTP's
        // "deflate" is the stream alone, so those bytes are cut off.
        ServerAnswer a = answer(200, "OK", deflate ? qCompress(body).mid(4) : body);
        if (deflate)
            a.headers.append(std::make_pair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        a.contentType = contentType;
        const QByteArray path = "/charset/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        server(secure).setAnswer(path, a);
        // Goes on instead of skipping: the plain server came first in the loop, and its result
        // should still count for the row.
        if (outOfHelpersTrust(server(secure).url(QString::fromLatin1(path))))
            continue;
        const Outcome out = post(server(secure).url(QString::fromLatin1(path)), {}, 5000);
        QVERIFY2(out.body, qPrintable(out.error));
        QCOMPARE(*out.body, text);
    }
}

// Each row holds the exchange up at another stage: connecting, TLS handshake, waiting for the
// reply, or in the middle of the body. The row with 3000 ms shows that the wait follows the
// argument and isn't a fixed time.
void TestHttpPost::timeOuts_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("plain, server never answers") << "plain stall" << 1000;
    QTest::newRow("plain, server never answers, 3 s") << "plain stall" << 3000;
    QTest::newRow("secure, server never answers") << "secure stall" << 1000;
    QTest::newRow("secure, TLS handshake never answered") << "handshake stall" << 1000;
    QTest::newRow("plain, body stops half-way") << "plain mid-body" << 1000;
    QTest::newRow("secure, body stops half-way") << "secure mid-body" << 1000;
    QTest::newRow("connecting never completes") << "connect stall" << 1000;
    // A byte every 100 ms: no single wait comes near the time-out.
    QTest::newRow("plain, reply trickles") << "plain trickle" << 1000;
    QTest::newRow("secure, reply trickles") << "secure trickle" << 1000;
}

void TestHttpPost::timeOuts()
{
    QFETCH(QString, where);
    QFETCH(int, timeoutMs);

    m_plain->setAnswer("/stall", mode(ServerAnswer::Mode::Stall));
    m_secure->setAnswer("/stall", mode(ServerAnswer::Mode::Stall));
    m_plain->setAnswer("/mid-body", mode(ServerAnswer::Mode::StallMidBody));
    m_secure->setAnswer("/mid-body", mode(ServerAnswer::Mode::StallMidBody));
    // At a byte every 100 ms these 42 characters need more than four seconds, well past the 1000
    // ms limit. A much shorter text could arrive in time and make the rows succeed.
    ServerAnswer trickle = answer(200, "OK", "a reply that would take a minute to arrive");
    trickle.mode = ServerAnswer::Mode::Trickle;
    m_plain->setAnswer("/trickle", trickle);
    m_secure->setAnswer("/trickle", trickle);
    // Lives until the end of the function, because the queue has to stay full while post() is
    // trying to connect. Only the "connect stall" row uses it.
    FullBacklog backlog;

    QString url;
    if (where == QLatin1String("plain stall"))
        url = m_plain->url(QStringLiteral("/stall"));
    else if (where == QLatin1String("secure stall"))
        url = m_secure->url(QStringLiteral("/stall"));
    else if (where == QLatin1String("handshake stall")) // a plain server never speaks TLS
        url = m_plain->url(QStringLiteral("/stall"), QStringLiteral("https"));
    else if (where == QLatin1String("plain mid-body"))
        url = m_plain->url(QStringLiteral("/mid-body"));
    else if (where == QLatin1String("secure mid-body"))
        url = m_secure->url(QStringLiteral("/mid-body"));
    else if (where == QLatin1String("plain trickle"))
        url = m_plain->url(QStringLiteral("/trickle"));
    else if (where == QLatin1String("secure trickle"))
        url = m_secure->url(QStringLiteral("/trickle"));
    else {
        // With port 0 the post would fail for a reason of its own and say nothing about time-outs.
        QVERIFY(backlog.port());
        url = QStringLiteral("http://127.0.0.1:%1/").arg(backlog.port());
    }

    if (outOfHelpersTrust(url))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(url, {QStringLiteral("cmd=check")}, timeoutMs);
    qInfo("%s: time-out %d ms, threw after %lld ms", QTest::currentDataTag(), timeoutMs, out.elapsedMs);
    QVERIFY2(!out.body, qPrintable(*out.body));
    QVERIFY(!out.error.isEmpty());
    // Qt may fire the time-out up to about 5 % early.
    QVERIFY2(out.elapsedMs >= timeoutMs * 9 / 10, qPrintable(QString::number(out.elapsedMs)));
    // The limit covers the whole call, not each wait: with 1000 ms it must end before 3000 ms. The
    // allowance of two seconds is for slow machines.
    QVERIFY2(out.elapsedMs < timeoutMs + 2000, qPrintable(QString::number(out.elapsedMs)));
}

void TestHttpPost::transportFailures_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("refused port, plain") << "refused http";
    QTest::newRow("refused port, secure") << "refused https";
    QTest::newRow("reset mid-reply, plain") << "plain reset";
    QTest::newRow("reset mid-reply, secure") << "secure reset";
    QTest::newRow("reset mid-chunk, secure") << "secure chunked reset";
    QTest::newRow("untrusted certificate") << "untrusted";
    QTest::newRow("not a URL") << "bad url";
}

// Scripts the ways a transfer can break, picks the URL for the row, and expects an HttpError with
// a message and no partial body.
void TestHttpPost::transportFailures()
{
    QFETCH(QString, where);

    m_plain->setAnswer("/reset", mode(ServerAnswer::Mode::ResetMidBody));
    m_secure->setAnswer("/reset", mode(ServerAnswer::Mode::ResetMidBody));
    // A chunked reply announces no total length, so the client can notice the cut only because the
    // closing chunk never comes.
    ServerAnswer chunked = mode(ServerAnswer::Mode::ResetMidBody);
    chunked.chunked = true;
    m_secure->setAnswer("/chunked-reset", chunked);
    m_untrusted->setAnswer("/untrusted", answer(200, "OK", "should never be read"));

    // Taken right before use, to leave little time for another program to start listening on that
    // port.
    const quint16 closed = TestServer::closedPort();
    QString url;
    if (where == QLatin1String("refused http"))
        url = QStringLiteral("http://127.0.0.1:%1/").arg(closed);
    else if (where == QLatin1String("refused https"))
        url = QStringLiteral("https://127.0.0.1:%1/").arg(closed);
    else if (where == QLatin1String("plain reset"))
        url = m_plain->url(QStringLiteral("/reset"));
    else if (where == QLatin1String("secure reset"))
        url = m_secure->url(QStringLiteral("/reset"));
    else if (where == QLatin1String("secure chunked reset"))
        url = m_secure->url(QStringLiteral("/chunked-reset"));
    else if (where == QLatin1String("untrusted"))
        url = m_untrusted->url(QStringLiteral("/untrusted"));
    else
        url = QStringLiteral("no scheme at all");

    // A generous time-out: each of these must fail on its own, not by waiting.
    if (outOfHelpersTrust(url))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(url, {QStringLiteral("remarks=secret")}, 10000);
    QVERIFY2(!out.body, qPrintable(*out.body));
    QVERIFY(!out.error.isEmpty());
    // Half the time-out passed above: a failure that only showed when the 10000 ms ran out would
    // be caught here.
    QVERIFY2(out.elapsedMs < 5000, qPrintable(QString::number(out.elapsedMs)));
    if (where == QLatin1String("untrusted"))
        QVERIFY(m_untrusted->requests().isEmpty()); // the form never reached it
}

// MaxReplyBytes itself is still allowed and one byte more is not. Each size is sent with and
// without a length, because an announced size can be refused from the header while a streamed one
// has to be counted as it arrives.
void TestHttpPost::replySizeCap_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<bool>("throws");

    QTest::newRow("exactly the cap") << false << MaxReplyBytes << true << false;
    QTest::newRow("exactly the cap, no length") << false << MaxReplyBytes << false << false;
    QTest::newRow("one byte over") << false << MaxReplyBytes + 1 << true << true;
    QTest::newRow("one byte over, no length") << false << MaxReplyBytes + 1 << false << true;
    QTest::newRow("8 MiB announced") << false << 8 * MaxReplyBytes << true << true;
    QTest::newRow("8 MiB streamed") << false << 8 * MaxReplyBytes << false << true;
    QTest::newRow("8 MiB streamed, secure") << true << 8 * MaxReplyBytes << false << true;
}

void TestHttpPost::replySizeCap()
{
    QFETCH(bool, secure);
    QFETCH(qint64, size);
    QFETCH(bool, sendLength);
    QFETCH(bool, throws);

    ServerAnswer a = answer(200, "OK", QByteArray(size, 'a'));
    a.sendLength = sendLength;
    const QByteArray path = "/size/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
    server(secure).setAnswer(path, a);
    if (outOfHelpersTrust(server(secure).url(QString::fromLatin1(path))))
        QSKIP("The network helper trusts only the system's certificates");
    const Outcome out = post(server(secure).url(QString::fromLatin1(path)), {}, 5000);
    if (throws) {
        QVERIFY(!out.body);
        // The message must name the cap. A time-out or a dropped connection would give an error
        // too, but not this number, so neither can pass for the limit at work.
        QVERIFY2(out.error.contains(QString::number(MaxReplyBytes)), qPrintable(out.error));
    } else {
        QVERIFY2(out.body, qPrintable(out.error));
        QCOMPARE(out.body->size(), size);
    }
}

void TestHttpPost::twoThreadsAtOnce_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("plain") << false;
    QTest::newRow("secure") << true;
}

void TestHttpPost::twoThreadsAtOnce()
{
    QFETCH(bool, secure);

    // The server answers neither until both wait: calls that blocked each
    // other would run into the time-out instead.
    ServerAnswer both = mode(ServerAnswer::Mode::Barrier);
    // The server holds its replies until two requests are waiting.
    both.barrier = 2;
    const QString path = secure ? QStringLiteral("/both-secure") : QStringLiteral("/both-plain");
    server(secure).setAnswer(path.toLatin1(), both);
    if (outOfHelpersTrust(server(secure).url(path)))
        QSKIP("The network helper trusts only the system's certificates");

    // The URL is worked out on this thread before the worker starts, so the worker touches only
    // its own copies.
    PostingThread worker(server(secure).url(path), {QStringLiteral("who=worker"), QStringLiteral("n=1")});
    worker.start();
    const Outcome mine = post(server(secure).url(path), {QStringLiteral("who=main"), QStringLiteral("n=2")}, 5000);
    // Waits longer than the worker's own 5000 ms limit, so a post that timed out still ends and
    // can be looked at.
    QVERIFY(worker.wait(10000));

    QVERIFY2(mine.body, qPrintable(mine.error));
    QVERIFY2(worker.outcome.body, qPrintable(worker.outcome.error));
    // Each caller must get the echo of its own form; state shared between the two calls could mix
    // them up.
    QCOMPARE(*mine.body, QStringLiteral("who=main&n=2"));
    QCOMPARE(*worker.outcome.body, QStringLiteral("who=worker&n=1"));
    // Below the 5000 ms time-out, so neither call may have sat out the other.
    QVERIFY(mine.elapsedMs < 4000);
}

// Creates a QCoreApplication and no window system connection, so the test runs without a display.
// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHttpPost)
#include "tst_httppost.moc"
