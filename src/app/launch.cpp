// The start: folders and platform, application object, look, identity,
// language, main window, event loop.
#include "app/launch.h"

#include "app/application.h"
#include "app/desktopcolourscheme.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/backgroundjob.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/processmemory.h"
#include "common/quitsignals.h"
#include "common/random.h"
#include "common/windowhelpers.h"
#include "startup/commandline.h"
#include "startup/datafolder.h"
#include "startup/fontwarmup.h"
#include "startup/homefolders.h"
#include "startup/languagestartup.h"
#include "startup/platformchoice.h"
#include "startup/versioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {
MainWindow *WindowAtExit = nullptr;
std::thread::id EventLoopThread;

// exit() called from inside Qt, as when the X server's connection is lost:
// the window is never closed, so its game is put away here. Nothing can be
// shown any more, so a failure only goes to the terminal.
void saveAtExit()
{
    if (!WindowAtExit || std::this_thread::get_id() != EventLoopThread)
        return;
    try {
        std::exchange(WindowAtExit, nullptr)->saveGameForLater();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "The game could not be saved: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "The game could not be saved.\n");
    }
}

// The ways the desktop ends the program besides closing the window: a
// signal, the session manager's request before a logout, the display going
// away. Each puts the game in progress away first.
void putGameAwayWhenEnded(QApplication &app, MainWindow &window)
{
    auto *quitSignals = new QuitSignals(&window);
    QObject::connect(quitSignals, &QuitSignals::quitRequested, &window, [&app, &window] {
        // Closing the window saves; quitting then ends any dialog's loop too.
        window.close();
        app.quit();
    });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window, guarded([&window] { window.saveGameForLater(); }));
    WindowAtExit = &window;
    EventLoopThread = std::this_thread::get_id();
    static const bool registered = std::atexit(saveAtExit) == 0;
    Q_UNUSED(registered);
}
// The window system is sent every size of the window icon, each decoded and
// converted first: left until after the first paint, it lets the window
// appear that much sooner. Menus and task switchers take larger sizes from
// the installed theme.
//
// The icon also waits until the start-up picture (or the saved game) is
// painted. A new icon makes the window manager draw its frame again, and a
// compositing one then copies the window's pixels anew. mutter copies them
// on one connection and clears the damage they answer on another: a frame of
// ours that reaches the window between the two is never composited, and the
// screen keeps the older picture until something else changes the window.
// The start-up picture's frame came just when the icon's redraw was being
// composited; painted before the icon goes out, it is in the pixels the
// redraw copies, and the redraw is the last change of the start.
void setIconAfterStartupPicture(MainWindow &window)
{
    QObject::connect(
        &window, &MainWindow::pictureLoadFinished, &window,
        [&window] {
            whenFirstPainted(&window, guarded([&window] {
                // What the load changed is painted now, whatever the
                // order of the events already queued.
                QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
                QGuiApplication::sync();
                QApplication::setWindowIcon(applicationIcon(64));
            }));
        },
        Qt::SingleShotConnection);
}

// The main window from its construction until the event loop ends; the
// window, and the work it waits for, are gone when this returns.
// The game's style in the variant the desktop asks for, recoloured when the
// desktop's choice changes.
void followDesktopColourScheme(QApplication &app)
{
    // Qt's platform theme's palette, before the game sets its own.
    const StyleVariant withoutPortal = variantWithoutPortal(QGuiApplication::palette());
    runGuarded([&] { applySapphireKamri(app, withoutPortal); });
    auto *scheme = new DesktopColourScheme(QDBusConnection::sessionBus(), withoutPortal, &app);
    QObject::connect(scheme, &DesktopColourScheme::variantChanged, &app,
        [&app](StyleVariant variant) { runGuarded([&] { applySapphireKamri(app, variant); }); });
}

int runMainWindow(
    QApplication &app, const LaunchWatch &watch, InstanceChannel &channel, const std::optional<QByteArray> &picture)
{
    MainWindow mainWindow(defaultCheckTarget());
    if (watch.stepDone)
        watch.stepDone("constructed");
    putGameAwayWhenEnded(app, mainWindow);
    // Opened as a later start's picture would be, once the start has put
    // the saved game (or the start-up picture) on the board: the saved game
    // is asked about, not lost, and a picture that can't be opened leaves
    // the board as a plain start sets it.
    if (picture)
        mainWindow.openPictureFromOutside(*picture);
    QObject::connect(
        &channel, &InstanceChannel::activationRequested, &mainWindow, [&mainWindow] { mainWindow.comeForward(); });
    QObject::connect(&channel, &InstanceChannel::pictureHandedOver, &mainWindow,
        [&mainWindow](const QByteArray &path) { runGuarded([&] { mainWindow.openPictureFromOutside(path); }); });
    if (watch.windowCreated)
        watch.windowCreated(mainWindow);
    mainWindow.show();
    if (watch.stepDone)
        watch.stepDone("shown");
    setIconAfterStartupPicture(mainWindow);
    const int status = app.exec();
    WindowAtExit = nullptr;
    return status;
}
// The arguments after the program's name, as the system gave them.
QList<QByteArray> argumentsOf(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

// A path that means the same from another process's working folder. The
// folder's own bytes: its name need not be UTF-8.
QByteArray absolutePath(const QByteArray &path)
{
    if (path.startsWith('/'))
        return path;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return path;
    QByteArray absolute(folder);
    if (!absolute.endsWith('/'))
        absolute += '/';
    return absolute + path;
}

// The display Qt is told on the command line ("-display :1"), read before
// Qt takes its options away.
// Whether Qt's option `name` (or its "--" form) is on the line with a value.
bool hasOption(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0 || (argv[i][0] == '-' && std::strcmp(argv[i] + 1, name) == 0))
            return true;
    return false;
}

QByteArray displayOption(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            return QByteArray(argv[i + 1]);
    return QByteArray();
}

// Where this start's window would show. An X display is named without its
// screen (":0.0" and ":0" are one server); a Wayland display by its socket's
// name in the user's runtime folder. A platform without a display of its
// own stands for the login session.
WindowPlace windowPlace(const QByteArray &displayOption)
{
    WindowPlace place;
    const QByteArray folder = QFile::encodeName(appIdentity().dataFolder);
    // Two ways to the same folder (a link, "..") are one folder.
    char resolved[PATH_MAX];
    place.dataFolder = ::realpath(folder.constData(), resolved) ? QByteArray(resolved) + '/' : folder;
    const QByteArray platform = QGuiApplication::platformName().toUtf8();
    QByteArray display;
    if (platform == "xcb") {
        display = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption;
        if (display.startsWith("unix:"))
            display.remove(0, 4);
        const qsizetype colon = display.lastIndexOf(':');
        if (const qsizetype dot = display.indexOf('.', colon); colon >= 0 && dot > colon)
            display.truncate(dot);
    } else if (platform == "wayland") {
        display = qgetenv("WAYLAND_DISPLAY");
        if (display.isEmpty())
            display = "wayland-0";
    } else {
        place.session = qgetenv("XDG_SESSION_ID");
    }
    place.display = platform + ':' + display;
    place.runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    return place;
}

// What a start that opens no window tells its terminal; the status to end
// with, or none when it goes on to open its window.
std::optional<int> reportStart(InstanceChannel::Start start, const char *program)
{
    const QByteArray folder = QFile::encodeName(appIdentity().dataFolder);
    switch (start) {
    case InstanceChannel::Start::First: return std::nullopt;
    case InstanceChannel::Start::HandedOver: return 0;
    case InstanceChannel::Start::Unanswered:
        std::fprintf(stderr, "%s: the game is already open on the data folder %s, but its window does not answer.\n",
            program, folder.constData());
        return 1;
    case InstanceChannel::Start::OpenElsewhere:
        std::fprintf(stderr,
            "%s: the game is already open on the data folder %s on another display or in another session; "
            "one window at a time can use it.\n",
            program, folder.constData());
        return 1;
    }
    return 1;
}

// A path longer than the system opens is refused on the terminal, status 2.
std::optional<int> refuseLongPath(const std::optional<QByteArray> &picture, const char *program)
{
    if (!picture || picture->size() <= MaxPicturePathBytes)
        return std::nullopt;
    std::fprintf(stderr, "%s: the picture's path is too long (%lld bytes; at most %lld).\n", program,
        qlonglong(picture->size()), qlonglong(MaxPicturePathBytes));
    return 2;
}

// --help and --version answer on the terminal, without a display.
std::optional<int> answerOnTerminal(const CommandLine &line, const char *program)
{
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(
            commandLineHelp(QFileInfo(QString::fromLocal8Bit(program)).fileName()).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version: std::printf("%s %s\n", ApplicationTitle, BuildConfig::Version); return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s: %s\n\n%s", program, line.problem.toLocal8Bit().constData(),
            commandLineHelp(QFileInfo(QString::fromLocal8Bit(program)).fileName()).toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Play: break;
    }
    return std::nullopt;
}
} // namespace

int launchGame(int &argc, char **argv, const LaunchWatch &watch)
{
    const auto done = [&](const char *step) {
        if (watch.stepDone)
            watch.stepDone(step);
    };
    // The whole line is read before the application object connects to a
    // display: help, version and every refusal answer without one.
    const CommandLine early = readCommandLine(argumentsOf(argc, argv));
    if (const std::optional<int> status = answerOnTerminal(early, argv[0]))
        return *status;
    if (early.picture) {
        if (const std::optional<int> status = refuseLongPath(absolutePath(*early.picture), argv[0]))
            return *status;
    }
    if (!reachesWindowSystem(
            currentPlatformEnvironment(), hasOption(argc, argv, "-platform"), hasOption(argc, argv, "-display"))) {
        std::fprintf(stderr, "%s: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n",
            argv[0]);
        return 1;
    }
    // Before any thread: the allocator's and the thread pool's limits.
    limitIdleMemory();
    // Read while the application object connects to the display, which
    // needs no fonts.
    FontConfigWarmUp fontConfig;
    settleHomeFolders();
    const bool platformChosen = choosePlatform();
    const QByteArray display = displayOption(argc, argv);
    TilvaroApplication app(argc, argv);
    if (platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    done("application");
    // DejaVu Sans Condensed matches the labels' widths and covers Latin,
    // Greek, Cyrillic and Arabic; WenQuanYi Micro Hei gives Chinese, Japanese
    // and Korean their glyphs.
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Micro Hei")});
    followDesktopColourScheme(app);
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(BuildConfig::AppId));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    done("style");

    // Read once, before any other thread can look at it.
    const ProgramLocation program = locateProgram();
    setAppIdentity(readAppIdentity(program.executable, program.folder));
    seedRandomFromClock();
    QTranslator qtTexts;
    startInPreferredLanguage(qtTexts);
    done("language");

    // What remains once Qt has taken its options.
    CommandLine line = readCommandLine(argumentsOf(argc, argv));
    if (const std::optional<int> status = answerOnTerminal(line, argv[0]))
        return *status;
    if (line.picture)
        line.picture = absolutePath(*line.picture);
    if (const std::optional<int> status = refuseLongPath(line.picture, argv[0]))
        return *status;
    // The window stays the only one on its data folder until it ends: the
    // channel holds the folder's lock.
    InstanceChannel channel(windowPlace(display));
    if (const std::optional<int> status = reportStart(channel.start(line.picture), argv[0]))
        return *status;
    // The window's first texts are measured with the fonts it chose.
    fontConfig.wait();
    return finishProcess(runMainWindow(app, watch, channel, line.picture));
}
