// Where the game's start-up time and memory go: the game's own start
// (launchGame(), the routine main() calls) with a clock and VmRSS after each
// of its steps. Run it under firstpaint (which passes the launch time in
// FIRSTPAINT_SPAWN_MS) from startup.sh --probe. Prints one line
// "step=ms/cpu_ms/KiB ..." to stderr once the window has been painted, and
// "heap_kib=<malloc'd and not freed> threads=<n>" 1.9 s after launch (just
// before firstpaint reads the resident size and ends the program).
#include "app/launch.h"
#include "procmem.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>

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

    std::unique_ptr<FirstPaint> watcher;
    LaunchWatch watch;
    watch.stepDone = [&](const char *step) {
        mark(step);
        if (watcher && std::string(step) == "shown")
            watcher->watchWindow();
    };
    watch.windowCreated = [&](QWidget &window) {
        watcher = std::make_unique<FirstPaint>(&window);
        QTimer::singleShot(std::max(0, int(1900 - (nowMs() - Spawn))), &window, [] {
            const struct mallinfo2 info = mallinfo2();
            std::fprintf(
                stderr, "heap_kib=%zu threads=%ld\n", (info.uordblks + info.hblkhd) / 1024, StatusKiB("Threads"));
        });
    };
    return launchGame(argc, argv, watch);
}
