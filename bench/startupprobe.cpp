// Where the game's start-up time and memory go: the steps of the game's own
// main() with a clock and VmRSS after each. Run it under firstpaint (which
// passes the launch time in FIRSTPAINT_SPAWN_MS) from startup.sh --probe.
//
//   startupprobe [--plain-style] [--default-font] [--no-icon | --small-icon] [--bare-form]
//
// --plain-style leaves the style sheet and palette out; --default-font keeps
// Qt's default font instead of Tahoma 8 pt (DejaVu Sans Condensed); --no-icon
// leaves the application's window icon out, --small-icon gives it only the
// sizes up to 64 pixels; --bare-form shows a
// plain QMainWindow with a menu and a status bar instead of the game's
// window (same process, same libraries). Prints one
// line "step=ms/cpu_ms/KiB ..." to stderr once the window has been painted.
#include "app/application.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "procmem.h"
#include "startup/versioninfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {
double nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Spawn = 0;
std::string Marks;

double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// step=<ms since launch>/<CPU ms of this process so far>/<VmRSS KiB>
void mark(const char *step)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, " %s=%.1f/%.1f/%ld", step, nowMs() - Spawn, cpuMs(), StatusKiB("VmRSS"));
    Marks += buf;
}

// Marks the first expose of the window and the end of the first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *w)
        : m_widget(w)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_widget->windowHandle() && e->type() == QEvent::Expose && !m_exposed) {
            m_exposed = true;
            mark("expose");
        }
        if (o == m_widget && e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            mark("paint_begin");
            // Runs once the paint that is starting has been flushed to the window.
            QTimer::singleShot(0, [] { mark("painted"); });
            QTimer::singleShot(300, [] { std::fprintf(stderr, "%s\n", Marks.c_str() + 1); });
        }
        return false;
    }
    void watchWindow() { m_widget->windowHandle()->installEventFilter(this); }

private:
    QWidget *m_widget;
    bool m_exposed = false;
    bool m_painted = false;
};
} // namespace

int main(int argc, char *argv[])
{
    const double entered = nowMs();
    const char *spawn = std::getenv("FIRSTPAINT_SPAWN_MS");
    Spawn = spawn ? std::strtod(spawn, nullptr) : entered;
    mark("main");

    bool plainStyle = false, defaultFont = false, noIcon = false, smallIcon = false, bareForm = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--plain-style") == 0)
            plainStyle = true;
        else if (std::strcmp(argv[k], "--default-font") == 0)
            defaultFont = true;
        else if (std::strcmp(argv[k], "--no-icon") == 0)
            noIcon = true;
        else if (std::strcmp(argv[k], "--small-icon") == 0)
            smallIcon = true;
        else if (std::strcmp(argv[k], "--bare-form") == 0)
            bareForm = true;
    }

    TilvaroApplication app(argc, argv);
    mark("app");
    if (!defaultFont)
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    if (!plainStyle)
        applySapphireKamri(app);
    mark("style");
    QCoreApplication::setApplicationName(QStringLiteral("Tilvaro"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TILVARO_APP_ID));
    if (smallIcon) {
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64})
            icon.addFile(QStringLiteral(":/icons/appicon-%1.png").arg(size), QSize(size, size));
        QApplication::setWindowIcon(icon);
    } else if (!noIcon) {
        QApplication::setWindowIcon(applicationIcon());
    }
    mark("icon");
    if (!defaultFont)
        QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    QMainWindow *window = nullptr;
    if (bareForm) {
        window = new QMainWindow;
        QMenu *game = window->menuBar()->addMenu(QStringLiteral("Game"));
        game->addAction(QStringLiteral("Start Game"));
        game->addAction(QStringLiteral("Exit"));
        window->menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About..."));
        auto *central = new QWidget(window);
        central->setFixedSize(600, 634);
        window->setCentralWidget(central);
        window->statusBar()->addWidget(new QLabel(QStringLiteral("Moves: 0")));
    } else {
        setAppIdentity(
            readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
        window = new MainWindow(std::nullopt);
    }
    mark("form");
    FirstPaint watcher(window);
    window->show();
    watcher.watchWindow();
    mark("show");
    const int rc = app.exec();
    delete window;
    return rc;
}
