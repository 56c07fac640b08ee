// Build tool: the screenshot software centres show, taken from the real
// game. It starts the game as a player's start does (launchGame(), with the
// game's own picture beside this program), deals a game once the picture is
// on the board, and saves the window, at a fixed size, as a PNG.
//
//   tilvaro-screenshot OUTPUT.png WIDTH HEIGHT
//
// Run it offscreen, with a scratch home and the update check turned off
// (make-screenshot.cmake does).
#include "app/launch.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {
QString Output;
QSize Size;
int Status = 1;

// Polls the window: deals once Start Game is enabled (the start-up picture
// has arrived), then saves the window once the deal has been drawn.
void watchWindow(QWidget &window)
{
    auto *poll = new QTimer(&window);
    auto dealt = std::make_shared<bool>(false);
    auto deadline = std::make_shared<int>(3000); // polls of 10 ms: 30 s
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, dealt, deadline] {
        if (--*deadline < 0) {
            std::fprintf(stderr, "tilvaro-screenshot: the game showed no picture within 30 s\n");
            QCoreApplication::exit(1);
            return;
        }
        if (!window.isVisible())
            return;
        if (window.size() != Size)
            window.resize(Size);
        auto *startGame = window.findChild<QAbstractButton *>(QStringLiteral("startGameButton"));
        if (!startGame || !startGame->isEnabled())
            return;
        if (!*dealt) {
            startGame->click();
            *dealt = true;
            return;
        }
        poll->stop();
        if (!window.grab().save(Output, "PNG")) {
            std::fprintf(stderr, "tilvaro-screenshot: cannot write %s\n", qPrintable(Output));
            QCoreApplication::exit(1);
            return;
        }
        Status = 0;
        window.close();
    });
    poll->start(10);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tilvaro-screenshot OUTPUT.png WIDTH HEIGHT\n");
        return 2;
    }
    Output = QString::fromLocal8Bit(argv[1]);
    Size = QSize(std::atoi(argv[2]), std::atoi(argv[3]));
    // The game itself sees a plain start, without this tool's arguments.
    int gameArgc = 1;
    LaunchWatch watch;
    watch.windowCreated = watchWindow;
    const int status = launchGame(gameArgc, argv, watch);
    return status == 0 ? Status : status;
}
