// A program that quits while it talks to a bad server, started by
// tst_updatechecker. It holds its update check, or its feedback window, the
// way the game's main window does, and must end cleanly: exit code 0, and in
// a sanitizer build no report. It prints "quitting" just before it quits.
//
//   quitduringcheck [send] <server>
//
// check (default) or feedback send, against a loopback server that:
//   stalled      never answers
//   trickle      sends its reply one byte every 100 ms
//   chunks       sends a chunked body without end
//   tls-garbage  completes the TLS handshake, then sends garbage
//   close        closes every connection at once
//   stuck        (check only) the worker is held up where quitting cannot
//                reach it: opening a FIFO that nobody writes to
#include "common/appidentity.h"
#include "common/backgroundjob.h"
#include "feedback/feedbackwindow.h"
#include "online/updatechecker.h"
#include "testserver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {
const QByteArray CheckPath = "/php/check2.php";
const QByteArray FeedbackPath = "/php/feedback.php";

std::unique_ptr<TestServer> startServer(const QByteArray &kind, const QString &folder)
{
    ServerAnswer a;
    TestCertificate tls;
    if (kind == "tls-garbage") {
        QString error;
        tls = TestCertificate::generate(folder, QStringLiteral("server"), &error);
        if (tls.certificate.isNull()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return nullptr;
        }
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(tls.certificate);
        QSslConfiguration::setDefaultConfiguration(conf);
        a.mode = ServerAnswer::Mode::RawGarbage;
    } else if (kind == "stalled" || kind == "stuck") {
        a.mode = ServerAnswer::Mode::Stall;
    } else if (kind == "trickle") {
        a.mode = ServerAnswer::Mode::Trickle;
        a.body = "OK";
    } else if (kind == "chunks") {
        a.mode = ServerAnswer::Mode::EndlessChunks;
        a.intervalMs = 1;
    } else if (kind != "close") {
        return nullptr;
    }
    auto server = std::make_unique<TestServer>(
        kind == "tls-garbage" ? TestServer::Transport::Https : TestServer::Transport::Http, tls);
    server->setCloseOnAccept(kind == "close");
    server->setAnswer(CheckPath, a);
    server->setAnswer(FeedbackPath, a);
    return server;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool send = argc > 2 && QByteArray(argv[1]) == "send";
    const QByteArray kind = argc > 1 ? QByteArray(argv[argc - 1]) : QByteArray();
    QStandardPaths::setTestModeEnabled(true);
    AppIdentity identity;
    identity.title = QStringLiteral("Tambrix - Tilvaro quit during check");
    identity.productName = QStringLiteral("Tilvaro");
    identity.version = QStringLiteral("1.0");
    setAppIdentity(identity);

    QTemporaryDir folder;
    const std::unique_ptr<TestServer> server = startServer(kind, folder.path());
    if (!server || (send && kind == "stuck")) {
        std::fprintf(stderr, "usage: quitduringcheck [send] stalled|trickle|chunks|tls-garbage|close|stuck\n");
        return 2;
    }
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server->port());

    // Stands in for the main window, which owns its checker and its
    // feedback window.
    auto window = std::make_unique<QWidget>();
    UpdateChecker *checker = nullptr;
    QPointer<FeedbackWindow> feedback;
    if (send) {
        feedback = new FeedbackWindow(window.get(), feedbackTargetFor(host));
        feedback->remarksEdit->setPlainText(QStringLiteral("Quitting soon"));
        // Opened as the Help menu does, and sent as Send does.
        QTimer::singleShot(0, window.get(), [&] { feedback->exec(); });
        QTimer::singleShot(0, window.get(), [&] { feedback->send(); });
    } else {
        CheckTarget target;
        target.endpoint = host + QString::fromLatin1(CheckPath);
        target.today = QStringLiteral("14.12.26");
        target.machineIdPath = folder.filePath(QStringLiteral("machine-id"));
        if (kind == "stuck" && ::mkfifo(QFile::encodeName(target.machineIdPath).constData(), 0600) != 0) {
            std::perror("mkfifo");
            return 2;
        }
        checker = new UpdateChecker(target, window.get());
        checker->start();
    }

    // Quits once the server has the connection, with the exchange under way,
    // or once the exchange is over.
    bool heldUp = false;
    const QDeadlineTimer deadline(30000);
    // Long enough for the check to be stuck at the FIFO, as it stays.
    const QDeadlineTimer settled(300);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool underWay
            = kind == "stuck" ? settled.hasExpired() && !checker->isFinished() : server->connections() >= 1;
        // An exchange that ended before the server counted it (a TLS
        // handshake the network helper refuses, as it trusts only the
        // system's certificates) leaves nothing to wait for.
        const bool ended = kind != "stuck" && (send ? feedback && !feedback->isSending() : checker->isFinished());
        if (!underWay && !ended && !deadline.hasExpired())
            return;
        poll.stop();
        heldUp = underWay && (send ? feedback && feedback->isSending() : !checker->isFinished());
        std::printf("quitting\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    poll.start(5);
    app.exec();
    // As in the game: the window, and with it the checker or the feedback
    // window, goes after the event loop has ended.
    window.reset();
    std::printf("%s\n", heldUp ? "quit while the exchange was under way" : "quit after the exchange had ended");
    // Ends as the game does; the folder goes first, as a check held up at
    // its FIFO keeps the process from ending the usual way.
    folder.remove();
    return finishProcess(0);
}
