// The loopback test server.
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {
// No connection outlives this, whatever a test forgets to do.
constexpr int ConnectionLimitMs = 60000;
} // namespace

// Tells a header that was sent empty from one that was not sent at all, which header() cannot do
// by its value alone. Names match in any letter case, as HTTP requires.
bool ReceivedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// When a header was sent more than once, the first one wins; the others can still be found in
// `headers`.
QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

TestCertificate TestCertificate::generate(const QString &folder, const QString &name, QString *error)
{
    // Both files are named after `name`, so a second call with the same name and folder writes
    // over the first pair.
    const QString keyPath = QDir(folder).filePath(name + QLatin1String(".key.pem"));
    const QString certPath = QDir(folder).filePath(name + QLatin1String(".cert.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key without a passphrase, so QSslKey can load it unattended. The
    // subjectAltName entry matters because clients connect to a bare IP address and check it
    // against that entry.
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1")});
    TestCertificate made;
    // waitForFinished() is also false when openssl could not be started. errorString() then has
    // the reason, while for a run that failed it is in the merged output; the message carries
    // both.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl failed: %1 %2")
                         .arg(openssl.errorString(), QString::fromLocal8Bit(openssl.readAll()));
        return made;
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        made.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        made.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    }
    if ((made.certificate.isNull() || made.key.isNull()) && error)
        *error = QStringLiteral("cannot load the generated certificate");
    return made;
}

// Lives on the server's thread; owns the listening socket and connections.
class ServerCore : public QObject {
public:
    // Runs in the server's thread, so the listening socket and its connections belong to that
    // thread. Port 0 lets the system pick a free port, which port() then reports.
    ServerCore(TestServer *owner, const TestCertificate &tls, QObject *parent)
        : QObject(parent)
        , m_owner(owner)
    {
        if (owner->m_transport == TestServer::Transport::Https) {
            auto *ssl = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(tls.certificate);
            conf.setPrivateKey(tls.key);
            // The server asks clients for no certificate; whether the client checks the server's
            // is not affected.
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(conf);
            m_server = ssl;
        } else {
            m_server = new QTcpServer(this);
        }
        // QSslServer queues a connection only once its handshake is done, so this signal, and not
        // newConnection, is the one that says a socket can be taken.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ServerCore::accept);
        m_server->listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server->serverPort(); }

private:
    struct Waiting {
        QPointer<QTcpSocket> socket;
        QByteArray body;
    };

    void accept()
    {
        while (m_server->hasPendingConnections()) {
            QTcpSocket *socket = m_server->nextPendingConnection();
            // Counted before the early close, so connections() includes the ones dropped here.
            m_owner->countConnection();
            if (m_owner->closesOnAccept()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket->setParent(this);
            // On the heap because it has to outlive this call: it gathers the request over several
            // readyRead signals and goes when the socket is destroyed.
            auto *buffer = new QByteArray;
            // The socket is the context: when the core goes first it drops its
            // own connections before deleting its child sockets, and a
            // connection with the core as context would never free the buffer.
            connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { readMore(socket, *buffer); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(ConnectionLimitMs, socket, [socket] { socket->abort(); });
            // Bytes may have arrived before readyRead was connected, and no further signal need
            // come for them. With nothing to read yet this call does no harm.
            readMore(socket, *buffer);
        }
    }

    // Gathers bytes until one whole request is there, parsing again from the start of the buffer
    // on each call. A connection serves a single request.
    void readMore(QTcpSocket *socket, QByteArray &buffer)
    {
        // Whatever follows the first request is read and dropped, so it is neither recorded nor
        // answered.
        if (socket->property("handled").toBool()) {
            socket->readAll();
            return;
        }
        buffer += socket->readAll();
        // 0x16 opens a TLS handshake record; no HTTP request starts with it.
        if (buffer.startsWith('\x16') && m_owner->refusesTls()) {
            socket->abort();
            return;
        }
        // The blank line ends the headers. Until it has come there is nothing to parse, and the
        // next readyRead tries again.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        ReceivedRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // "POST /a?x=1 HTTP/1.1" gives the method "POST" and the target "/a?x=1". value() yields
        // an empty string for a missing part where indexing would go out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        // Stays 0 without a Content-Length header, so such a request is complete at the blank line
        // and has an empty body.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's own "\r\n\r\n". With end at 50 and a length of 10, the request
        // is whole at 64 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Set before the answer is sent, since some answers keep the connection open and more
        // bytes may come in meanwhile.
        socket->setProperty("handled", true);
        m_owner->record(request);
        // Answers are looked up without the query: "/a?x=1" finds the one set for "/a", while the
        // recorded target keeps it.
        const QByteArray path = request.target.split('?').value(0);
        answer(socket, path, request, m_owner->answerFor(path));
    }

    // Status line and headers up to the blank line. A negative `length` leaves Content-Length out,
    // for chunked bodies and for those that end with the connection.
    static QByteArray head(const ServerAnswer &a, qint64 length)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
        if (!a.contentType.isEmpty())
            out += "Content-Type: " + a.contentType + "\r\n";
        if (length >= 0)
            out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        for (const auto &h : a.headers)
            out += h.first + ": " + h.second + "\r\n";
        return out + "Connection: close\r\n\r\n";
    }

    static void reply(QTcpSocket *socket, const ServerAnswer &a, const QByteArray &body)
    {
        socket->write(head(a, a.sendLength ? body.size() : -1));
        socket->write(body);
        // Closes only after the bytes still waiting have been written, so the body is not cut
        // short.
        socket->disconnectFromHost();
    }

    // The fixed seed gives the same bytes on every run.
    static QByteArray garbage(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(12);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }

    // Sends one byte per tick and closes on the tick after the last: 3 bytes at 100 ms go out at
    // about 100, 200 and 300 ms, and the close comes at 400. The timer is the socket's child, so
    // it ends with it if the client leaves early.
    static void trickle(QTcpSocket *socket, const QByteArray &bytes, int intervalMs)
    {
        auto *timer = new QTimer(socket);
        timer->setTimerType(Qt::PreciseTimer);
        auto next = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, next] {
            if (*next >= bytes.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(bytes.mid((*next)++, 1));
        });
        timer->start(intervalMs);
    }

    void answer(QTcpSocket *socket, const QByteArray &path, const ReceivedRequest &request, const ServerAnswer &a)
    {
        switch (a.mode) {
        case ServerAnswer::Mode::Reply: reply(socket, a, a.body); break;
        case ServerAnswer::Mode::Echo: reply(socket, a, request.body); break;
        // Nothing is written; the connection stays open until the client leaves or
        // ConnectionLimitMs aborts it.
        case ServerAnswer::Mode::Stall: break;
        // Announces 100 bytes and sends 10, so the client keeps waiting for the other 90.
        case ServerAnswer::Mode::StallMidBody: socket->write(head(a, 100) + QByteArray(10, 'x')); break;
        case ServerAnswer::Mode::ResetMidBody:
            if (a.chunked) {
                ServerAnswer c = a;
                c.headers.append(std::make_pair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
                // 3e8 is hexadecimal for the 1000 bytes that follow. The chunk itself is whole,
                // but the closing zero-length chunk never comes.
                socket->write(head(c, -1) + "3e8\r\n" + QByteArray(1000, 'x') + "\r\n");
            } else {
                socket->write(head(a, 100000) + QByteArray(1000, 'x'));
            }
            socket->flush();
            // Give the client time to start reading, then reset (linger 0).
            QTimer::singleShot(200, socket, [socket] {
                const linger hard {1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                socket->abort();
            });
            break;
        case ServerAnswer::Mode::Trickle: trickle(socket, head(a, a.body.size()) + a.body, a.intervalMs); break;
        case ServerAnswer::Mode::Garbage:
            // Goes through the socket as usual, so over HTTPS it arrives properly encrypted and
            // only the HTTP inside it is nonsense.
            socket->write(garbage(a.garbageBytes));
            socket->disconnectFromHost();
            break;
        case ServerAnswer::Mode::RawGarbage: {
            // Past QSslSocket, so that the client's TLS layer reads bytes
            // that are no record at all.
            socket->flush();
            const QByteArray bytes = garbage(a.garbageBytes);
            const int fd = int(socket->socketDescriptor());
            for (qsizetype sent = 0; sent < bytes.size();) {
                // send() may take only part of the bytes, so the loop goes on from `sent` and
                // stops when a call takes none. MSG_NOSIGNAL keeps a client that has gone from
                // ending the test program with SIGPIPE.
                const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            break;
        }
        case ServerAnswer::Mode::EndlessChunks: {
            ServerAnswer c = a;
            c.headers.append(std::make_pair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
            socket->write(head(c, -1));
            // 4000 is hexadecimal for 16384, the same number as 0x4000; with its size line and
            // line ends a chunk is 16392 bytes.
            const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'z') + "\r\n";
            if (a.intervalMs > 0) {
                auto *timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [socket, chunk] { socket->write(chunk); });
                timer->start(a.intervalMs);
                break;
            }
            // Topped up whenever the client has taken some, never ending.
            const auto topUp = [socket, chunk] {
                // Keeps at most about four chunks, 65568 bytes, waiting in the socket. Without
                // this bound the loop would never return and memory would fill up.
                while (socket->bytesToWrite() < 4 * chunk.size())
                    socket->write(chunk);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
            // The first chunks have to be written by hand, as bytesWritten only follows a write.
            topUp();
            break;
        }
        case ServerAnswer::Mode::Barrier: {
            QList<Waiting> &waiting = m_waiting[path];
            // Each request is held with its own body. With a barrier of 2 the first gets no reply
            // until the second arrives; then both are answered in order of arrival.
            waiting.append({socket, request.body});
            if (waiting.size() >= a.barrier) {
                for (const Waiting &w : std::as_const(waiting))
                    if (w.socket)
                        reply(w.socket, a, w.body);
                waiting.clear();
            }
            break;
        }
        }
    }

    TestServer *m_owner;
    QTcpServer *m_server = nullptr;
    // Used only in the server's thread, so it needs no lock, unlike the members of TestServer that
    // both threads use.
    std::map<QByteArray, QList<Waiting>> m_waiting;
};

TestServer::TestServer(Transport transport, const TestCertificate &tls)
    : m_transport(transport)
{
    m_thread.setObjectName(QStringLiteral("test server"));
    m_context = new QObject;
    // Only an object without a parent can be moved to another thread.
    m_context->moveToThread(&m_thread);
    // The core is made first thing in the server's thread and taken apart
    // last thing there. What passes between the threads goes through the
    // thread's start and two promises: hand-offs a race detector sees, unlike
    // a blocking queued call's or QThread::wait()'s inside Qt.
    std::promise<quint16> port;
    // The direct connection runs this in the new thread, as started is emitted there. `tls` and
    // `port` are captured by reference, which holds because the constructor waits for the port
    // below.
    const QMetaObject::Connection started = QObject::connect(
        &m_thread, &QThread::started, m_context,
        [this, &tls, &port] { port.set_value((new ServerCore(this, tls, m_context))->port()); }, Qt::DirectConnection);
    QObject::connect(
        &m_thread, &QThread::finished, m_context,
        [this] {
            // A copy of the list, since each deleted child takes itself off the context's own.
            // Sockets and timers have to be deleted in the thread they live in, hence here.
            const QList<QObject *> children = m_context->children();
            qDeleteAll(children);
            m_stopped.set_value();
        },
        Qt::DirectConnection);
    m_thread.start();
    // Blocks until the core is listening, so a client can connect as soon as the constructor
    // returns.
    m_port = port.get_future().get();
    QObject::disconnect(started);
}

// The order matters: the event loop ends, the core is deleted in its own thread, the thread
// finishes, and only then does the context go, by now without children.
TestServer::~TestServer()
{
    m_thread.quit();
    m_stopped.get_future().wait();
    m_thread.wait();
    delete m_context;
}

QString TestServer::url(const QString &path, const QString &scheme) const
{
    const QString s = !scheme.isEmpty()   ? scheme
        : m_transport == Transport::Https ? QStringLiteral("https")
                                          : QStringLiteral("http");
    // The path is put in last, so a percent sign in it, as in "/a%20b", is not taken for a place
    // marker by a later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(s).arg(m_port).arg(path);
}

// Takes the place of an earlier answer for the path, from the next request on; one already being
// answered works from its own copy.
void TestServer::setAnswer(const QByteArray &path, const ServerAnswer &answer)
{
    QMutexLocker lock(&m_mutex);
    m_answers[path] = answer;
}

// Returns a copy, so the server's thread can use it after the lock is released while the test sets
// another.
ServerAnswer TestServer::answerFor(const QByteArray &path) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_answers.find(path);
    if (it != m_answers.end())
        return it->second;
    ServerAnswer echo;
    echo.mode = ServerAnswer::Mode::Echo;
    return echo;
}

// A snapshot in the order in which requests were completed. Each is recorded before it is
// answered, so a client that has its reply finds its request here.
QList<ReceivedRequest> TestServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// May be higher than the number of requests, as connections that were closed early or never sent a
// whole request count too.
int TestServer::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void TestServer::setRefuseTls(bool refuse)
{
    QMutexLocker lock(&m_mutex);
    m_refuseTls = refuse;
}

bool TestServer::refusesTls() const
{
    QMutexLocker lock(&m_mutex);
    return m_refuseTls;
}

void TestServer::setCloseOnAccept(bool close)
{
    QMutexLocker lock(&m_mutex);
    m_closeOnAccept = close;
}

bool TestServer::closesOnAccept() const
{
    QMutexLocker lock(&m_mutex);
    return m_closeOnAccept;
}

void TestServer::record(const ReceivedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

void TestServer::countConnection()
{
    QMutexLocker lock(&m_mutex);
    ++m_connections;
}

// Listening on port 0 makes the system choose a free port; closing the probe again leaves a number
// where connections are refused.
quint16 TestServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

ServerPair ServerPair::startTrusted(const QString &folder, QString *error)
{
    ServerPair pair;
    const TestCertificate tls = TestCertificate::generate(folder, QStringLiteral("server"), error);
    if (tls.certificate.isNull())
        return pair;
    // Changes the default for the whole process, and only for connections that take up their
    // configuration afterwards, so call this before the clients under test are made.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(tls.certificate);
    QSslConfiguration::setDefaultConfiguration(conf);
    pair.secure = std::make_unique<TestServer>(TestServer::Transport::Https, tls);
    pair.plain = std::make_unique<TestServer>(TestServer::Transport::Http);
    // Set before the pair is handed out, so no client can reach the plain server while it still
    // waits on a TLS handshake.
    pair.plain->setRefuseTls(true);
    return pair;
}
