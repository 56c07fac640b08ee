// A small HTTP/HTTPS server on 127.0.0.1 for the network tests. It runs on a
// thread of its own, so it answers while the test thread is blocked in a
// call, and it can answer any status and body, stall, reset the connection,
// send too much, trickle, send garbage or a body without end, close every
// connection at once, or hold requests until several are waiting at once.
#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QThread>

#include <future>
#include <map>
#include <utility>

struct ServerAnswer {
    enum class Mode {
        Reply, // status, headers and body as given
        Echo, // 200 with the request's body
        Stall, // read the request, never answer
        StallMidBody, // headers and part of the body, then nothing
        ResetMidBody, // headers and part of the body, then a TCP reset
        Barrier, // Echo, but only once `barrier` requests wait on this path
        Trickle, // the whole reply (status line on), one byte every `intervalMs`
        Garbage, // `garbageBytes` random bytes in place of a reply, then close
        RawGarbage, // the same bytes straight onto the connection, past its TLS
        EndlessChunks, // 200 with a chunked body that never ends: a 16 KiB chunk every `intervalMs`, or as fast as read
                       // at 0
    };
    Mode mode = Mode::Reply;
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool sendLength = true; // false: the body ends when the connection closes
    bool chunked = false; // ResetMidBody: reset inside a chunked body instead
    int barrier = 2;
    int intervalMs = 100; // Trickle, EndlessChunks
    qint64 garbageBytes = 1024 * 1024; // Garbage, RawGarbage
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const;
};

// A self-signed certificate for 127.0.0.1 made by the openssl command.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    // Writes into `folder`; empty certificate on failure, with `error` set.
    static TestCertificate generate(const QString &folder, const QString &name, QString *error);
};

class TestServer {
public:
    enum class Transport { Http, Https };

    explicit TestServer(Transport transport = Transport::Http, const TestCertificate &tls = TestCertificate());
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    quint16 port() const { return m_port; }
    // "<scheme>://127.0.0.1:<port><path>"; the scheme defaults to the transport's.
    QString url(const QString &path, const QString &scheme = QString()) const;

    // How requests for `path` (without query) are answered; unknown paths echo.
    void setAnswer(const QByteArray &path, const ServerAnswer &answer);
    QList<ReceivedRequest> requests() const;
    int connections() const;

    // A plain server that closes every connection opening with a TLS
    // handshake, as a server without TLS on that port does: an https://
    // request then fails at once instead of waiting for its time-out.
    void setRefuseTls(bool refuse);
    // Closes every connection as soon as it is accepted, before reading.
    void setCloseOnAccept(bool close);

    // A loopback port on which nothing listens.
    static quint16 closedPort();

private:
    friend class ServerCore;
    ServerAnswer answerFor(const QByteArray &path) const;
    void record(const ReceivedRequest &request);
    void countConnection();
    bool refusesTls() const;
    bool closesOnAccept() const;

    Transport m_transport;
    quint16 m_port = 0;
    QThread m_thread;
    QObject *m_context = nullptr;
    std::promise<void> m_stopped; // kept by the server's thread when its core is gone
    mutable QMutex m_mutex;
    std::map<QByteArray, ServerAnswer> m_answers;
    QList<ReceivedRequest> m_requests;
    int m_connections = 0;
    bool m_refuseTls = false;
    bool m_closeOnAccept = false;
};

// A secure server with a certificate this process trusts from now on, and a
// plain one that refuses TLS: the two ends the update check and the feedback
// window try in turn. Both are null, with the reason in `error`, when the
// certificate could not be made.
struct ServerPair {
    std::unique_ptr<TestServer> secure;
    std::unique_ptr<TestServer> plain;
    static ServerPair startTrusted(const QString &folder, QString *error);
};
