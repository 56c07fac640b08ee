// The start: folders and platform, application object, look, identity,
// language, main window, event loop.
#include "app/launch.h"

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/backgroundjob.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/quitsignals.h"
#include "common/random.h"
#include "common/windowhelpers.h"
#include "startup/homefolders.h"
#include "startup/languagestartup.h"
#include "startup/platformchoice.h"
#include "startup/versioninfo.h"

#include <QFont>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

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
// The main window from its construction until the event loop ends; the
// window, and the work it waits for, are gone when this returns.
int runMainWindow(QApplication &app, const LaunchWatch &watch)
{
    MainWindow mainWindow(defaultCheckTarget());
    if (watch.stepDone)
        watch.stepDone("constructed");
    putGameAwayWhenEnded(app, mainWindow);
    if (watch.windowCreated)
        watch.windowCreated(mainWindow);
    mainWindow.show();
    if (watch.stepDone)
        watch.stepDone("shown");
    // The window system is sent every size of the window icon, each decoded
    // and converted first; doing that once the window has been painted lets
    // it appear that much sooner. Menus and task switchers take larger sizes
    // from the installed theme.
    whenFirstPainted(&mainWindow, guarded([] { QApplication::setWindowIcon(applicationIcon(64)); }));
    const int status = app.exec();
    WindowAtExit = nullptr;
    return status;
}
} // namespace

int launchGame(int &argc, char **argv, const LaunchWatch &watch)
{
    const auto done = [&](const char *step) {
        if (watch.stepDone)
            watch.stepDone(step);
    };
    settleHomeFolders();
    const bool platformChosen = choosePlatform();
    // Linux has no session-wide named mutex to create, and a second copy of
    // the game is meant to run like the first, so nothing stands in for it.
    TilvaroApplication app(argc, argv);
    if (platformChosen)
        qunsetenv("QT_QPA_PLATFORM");
    done("application");
    // DejaVu Sans Condensed matches the labels' widths and covers Latin,
    // Greek, Cyrillic and Arabic; WenQuanYi Micro Hei gives Chinese, Japanese
    // and Korean their glyphs.
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("WenQuanYi Micro Hei")});
    runGuarded([&] { applySapphireKamri(app); });
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(BuildConfig::AppId));
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    done("style");

    // Read once, before any other thread can look at it.
    setAppIdentity(readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()));
    seedRandomFromClock();
    QTranslator qtTexts;
    startInPreferredLanguage(qtTexts);
    done("language");

    return finishProcess(runMainWindow(app, watch));
}
