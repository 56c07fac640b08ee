// A program that quits while its update check is held up, started by
// tst_updatechecker. It holds its checker the way the game's main window
// does and must end cleanly: exit code 0, and in a sanitizer build no report.
//
//   quitduringcheck stalled   the worker waits on a server that never answers
//   quitduringcheck stuck     the worker is held up where quitting cannot reach
//                             it (opening a FIFO that nobody writes to)
#include "common/appglobals.h"
#include "online/updatechecker.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode != "stalled" && mode != "stuck") {
        std::fprintf(stderr, "usage: quitduringcheck stalled|stuck\n");
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    AppIdentity identity;
    identity.title = QStringLiteral("Tambrix - Tilvaro quit during check");
    identity.productName = QStringLiteral("Tilvaro");
    identity.version = QStringLiteral("1.0");
    setAppIdentity(identity);

    QTemporaryDir folder;
    TestServer server;
    ServerAnswer never;
    never.mode = ServerAnswer::Mode::Stall;
    server.setAnswer("/php/check2.php", never);

    CheckTarget target;
    target.endpoint = QStringLiteral("127.0.0.1:%1/php/check2.php").arg(server.port());
    target.today = QStringLiteral("14.12.26");
    target.machineIdPath = folder.filePath(QStringLiteral("machine-id"));
    if (mode == "stuck" && ::mkfifo(QFile::encodeName(target.machineIdPath).constData(), 0600) != 0) {
        std::perror("mkfifo");
        return 2;
    }

    // Stands in for the main window, which owns its checker.
    auto window = std::make_unique<QObject>();
    auto *checker = new UpdateChecker(target, window.get());
    checker->start();

    bool heldUp = false;
    if (mode == "stalled") {
        const QDeadlineTimer deadline(30000);
        while (server.connections() < 1 && !deadline.hasExpired())
            QThread::msleep(5);
        heldUp = server.connections() >= 1 && !checker->isFinished();
    } else {
        heldUp = !checker->stop(0);
    }

    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    // As in the game: the window, and with it the checker, goes after the
    // event loop has ended.
    window.reset();
    std::printf("%s\n", heldUp ? "quit while the check was held up" : "the check was not held up");
    return heldUp ? 0 : 3;
}
