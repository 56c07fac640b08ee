// Which Qt platform plugin the game runs on when the user has named none.
#include "startup/platformchoice.h"

#include <QtGlobal>

// Run natively on Wayland, the compositor places every window itself: the
// update notice would not sit in the screen's top-right corner, and the
// fixed-size main window would get a maximise button. Under XWayland the
// game places its windows and keeps its size as on any X11 desktop, so it
// asks for that whenever the desktop offers it. Qt tries the listed plugins
// in turn, so a DISPLAY that leads nowhere still ends in a native Wayland
// window rather than a failed start. QT_QPA_PLATFORM=wayland (or -platform
// wayland) runs it natively from the outset.
QByteArray preferredPlatform(const PlatformEnvironment &env)
{
    if (!env.qpaPlatform.isEmpty() || env.x11Display.isEmpty())
        return {};
    if (env.sessionType == "wayland" || !env.waylandDisplay.isEmpty())
        return QByteArrayLiteral("xcb;wayland");
    return {};
}

PlatformEnvironment currentPlatformEnvironment()
{
    PlatformEnvironment env;
    env.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    env.sessionType = qgetenv("XDG_SESSION_TYPE");
    env.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    env.x11Display = qgetenv("DISPLAY");
    return env;
}

bool reachesWindowSystem(const PlatformEnvironment &env, bool platformOption, bool displayOption)
{
    // In a Wayland session Qt asks for the compositor, whose socket has a
    // default name when WAYLAND_DISPLAY is unset.
    return platformOption || displayOption || !env.qpaPlatform.isEmpty() || !env.x11Display.isEmpty()
        || !env.waylandDisplay.isEmpty() || env.sessionType == "wayland";
}

bool choosePlatform()
{
    const PlatformEnvironment env = currentPlatformEnvironment();
    const QByteArray platform = preferredPlatform(env);
    if (platform.isEmpty())
        return false;
    qputenv("QT_QPA_PLATFORM", platform);
    return true;
}
