// Launch-to-first-painted-window timer for an X server (run under xvfb-run).
//
//   firstpaint [--timeout-ms N] [--rss-at-ms N] [--poll-us N] -- program [args...]
//
// Starts the program, then polls the X server every --poll-us microseconds
// (default 2000) for a viewable top-level window whose _NET_WM_PID is the
// program's, and, once there is one, for a non-black pixel in it: with no
// window manager an unpainted window shows the black root behind it. Prints
//   mapped_ms=<t> painted_ms=<t> rss_kib=<VmRSS at --rss-at-ms> anon_kib=<RssAnon>
//   threads=<n> net_kib=<resident of the network libraries> window=<id>
// with times from just before the program was started, then ends the program.
// anon_kib is the resident memory that belongs to no file: the heap, the
// pictures and the threads' stacks. net_kib adds up the resident pages of
// the libraries an HTTPS request brings (QtNetwork, OpenSSL, Kerberos, the
// proxy library, Qt's TLS plugins) mapped into the program.
// FIRSTPAINT_SPAWN_MS in the program's environment is that start on
// CLOCK_MONOTONIC, in milliseconds.
// Exit status 0 when the window was painted in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
double nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void sleepUs(long us)
{
    timespec ts {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
}

// A "VmRSS:"-style field of the program's /proc status, or -1.
long statusField(pid_t pid, const std::string &field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = field + ':';
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// The resident KiB of the mappings whose file is one of the network
// libraries.
long networkKiB(pid_t pid)
{
    static const char *const names[]
        = {"libQt6Network", "libcrypto", "libssl", "libkrb5", "libk5crypto", "libgssapi", "libproxy", "/tls/"};
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool counted = false;
    long total = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // A mapping's first line starts with its address range, "start-end".
        const std::string first = line.substr(0, line.find(' '));
        const bool mapping
            = first.find('-') != std::string::npos && first.find_first_not_of("0123456789abcdef-") == std::string::npos;
        if (mapping) {
            counted = false;
            for (const char *name : names)
                counted = counted || line.find(name) != std::string::npos;
        } else if (counted && line.compare(0, 4, "Rss:") == 0) {
            total += std::stol(line.substr(4));
        }
    }
    return total;
}

// Windows that vanish between listing and asking are normal while a program starts.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

long windowPid(Display *dpy, Window w, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = long(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

// A viewable child of the root (no window manager: top-levels are not
// reparented) that belongs to pid, or None.
Window findWindow(Display *dpy, pid_t pid, Atom pidAtom, int *width, int *height)
{
    Window root = DefaultRootWindow(dpy), parent = None, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n))
        return None;
    for (unsigned int k = n; k-- > 0 && found == None;) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, children[k], &attrs) || attrs.map_state != IsViewable
            || attrs.c_class != InputOutput)
            continue;
        if (windowPid(dpy, children[k], pidAtom) != pid)
            continue;
        found = children[k];
        *width = attrs.width;
        *height = attrs.height;
    }
    if (children)
        XFree(children);
    return found;
}

// Whether a row of the window holds a non-black pixel. Reading whole rows
// keeps each poll well under a millisecond (a full-window XGetImage takes
// tens of milliseconds on Xvfb), and Qt flushes the first paint of a window
// in one piece, so a few rows tell as much as the whole window.
bool rowPainted(Display *dpy, Window w, int y, int width)
{
    XImage *img = XGetImage(dpy, w, 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool any = false;
    for (int x = 0; x < width && !any; ++x)
        any = (XGetPixel(img, x, 0) & 0xffffff) != 0;
    XDestroyImage(img);
    return any;
}

bool painted(Display *dpy, Window w, int width, int height)
{
    for (int k = 1; k <= 3; ++k)
        if (rowPainted(dpy, w, height * k / 4, width))
            return true;
    return false;
}

void usage()
{
    std::fprintf(stderr, "usage: firstpaint [--timeout-ms N] [--rss-at-ms N] [--poll-us N] -- program [args...]\n");
}
} // namespace

int main(int argc, char **argv)
{
    long timeoutMs = 10000, rssAtMs = 2000, pollUs = 2000;
    int k = 1;
    for (; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--") {
            ++k;
            break;
        }
        if (k + 1 >= argc) {
            usage();
            return 2;
        }
        const long v = std::strtol(argv[++k], nullptr, 10);
        if (a == "--timeout-ms")
            timeoutMs = v;
        else if (a == "--rss-at-ms")
            rssAtMs = v;
        else if (a == "--poll-us")
            pollUs = v;
        else {
            usage();
            return 2;
        }
    }
    if (k >= argc) {
        usage();
        return 2;
    }

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "firstpaint: cannot open the X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);

    // The program may report its own steps against the same clock.
    const double t0 = nowMs();
    setenv("FIRSTPAINT_SPAWN_MS", std::to_string(t0).c_str(), 1);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[k], nullptr, nullptr, argv + k, environ) != 0) {
        std::fprintf(stderr, "firstpaint: cannot start %s\n", argv[k]);
        return 2;
    }

    double mappedMs = -1, paintedMs = -1;
    Window win = None;
    int width = 0, height = 0;
    bool exited = false;
    while (nowMs() - t0 < double(timeoutMs)) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (win == None) {
            win = findWindow(dpy, pid, pidAtom, &width, &height);
            if (win != None)
                mappedMs = nowMs() - t0;
        }
        if (win != None && painted(dpy, win, width, height)) {
            paintedMs = nowMs() - t0;
            break;
        }
        sleepUs(pollUs);
    }

    long rss = -1, anon = -1, threads = -1, net = -1;
    if (!exited) {
        const double wait = double(rssAtMs) - (nowMs() - t0);
        if (wait > 0)
            sleepUs(long(wait * 1000));
        rss = statusField(pid, "VmRSS");
        anon = statusField(pid, "RssAnon");
        threads = statusField(pid, "Threads");
        net = networkKiB(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(dpy);
    std::printf("mapped_ms=%.1f painted_ms=%.1f rss_kib=%ld anon_kib=%ld threads=%ld net_kib=%ld window=0x%lx\n",
        mappedMs, paintedMs, rss, anon, threads, net, win);
    return paintedMs >= 0 ? 0 : 1;
}
