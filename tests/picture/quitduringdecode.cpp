// A program that quits while its main window decodes a picture, started by
// tst_pictureload. It builds the window as the game does, loads the picture
// named on its command line, and quits once the decode has run a while; it
// must end soon and cleanly (exit code 0). It prints "quitting" just before
// it quits.
//
//   quitduringdecode <picture>
#include "app/application.h"
#include "app/mainwindow.h"
#include "common/appidentity.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    TilvaroApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quitduringdecode <picture>\n");
        return 2;
    }
    QTemporaryDir folders;
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), folders));
    const QString picture = QFile::decodeName(argv[1]);
    QElapsedTimer sinceQuit;
    {
        MainWindow window(std::nullopt);
        window.show();
        // The load at start first, then the picture; quit while it decodes.
        QTimer poll;
        bool asked = false;
        QDeadlineTimer decoding;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!asked && !window.isLoadingPicture()) {
                asked = true;
                window.loadPicture(picture);
                decoding = QDeadlineTimer(100);
                return;
            }
            if (!asked || !decoding.hasExpired())
                return;
            poll.stop();
            std::printf("quitting %s\n", window.isLoadingPicture() ? "while decoding" : "after the decode");
            std::fflush(stdout);
            sinceQuit.start();
            window.close();
            QCoreApplication::quit();
        });
        poll.start(5);
        app.exec();
    }
    // Within the loader's bounded wait: the decode ended, none was left
    // running into the program's exit.
    std::printf("window gone after %lld ms\n", sinceQuit.elapsed());
    std::fflush(stdout);
    return 0;
}
