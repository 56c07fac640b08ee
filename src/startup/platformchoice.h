// Which Qt platform plugin the game runs on when the user has named none.
#pragma once

#include <QByteArray>

// The environment values the choice depends on, as the process sees them.
struct PlatformEnvironment {
    QByteArray qpaPlatform; // QT_QPA_PLATFORM: the user's own choice
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display; // DISPLAY: set where XWayland serves X11 clients
};

// The platform plugins to ask Qt for, in order: "xcb;wayland" on a Wayland
// desktop that also serves X11 clients, unless the user named a platform;
// empty to leave the choice to Qt.
QByteArray preferredPlatform(const PlatformEnvironment &env);

// Reads the environment and sets QT_QPA_PLATFORM for this process when
// preferredPlatform() names a plugin; true when it did. Call before the
// QApplication exists, and unset the variable again once it does, so that the
// browser or viewer the game opens chooses for itself.
bool choosePlatform();

// Whether Qt has a window system to reach: a platform the user named
// (QT_QPA_PLATFORM, or -platform on the command line), an X display
// (DISPLAY, or -display) or a Wayland one (WAYLAND_DISPLAY, or a Wayland
// session's default compositor). Without any, Qt ends the process
// with an abort as the application object is made; the game says so first.
bool reachesWindowSystem(const PlatformEnvironment &env, bool platformOption, bool displayOption);
// The same for this process's environment.
PlatformEnvironment currentPlatformEnvironment();
