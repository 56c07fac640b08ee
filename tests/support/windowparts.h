// A window's parts for tests, found by the object names the code gives them:
// a test drives the window from outside, as a player or a screen reader
// finds it, and never through members of the window class.
#pragma once

#include "board/boardview.h"
#include "session/gamesession.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <QtGlobal>

// The child of `window` (at any depth) of type T named `name`; a missing
// part ends the test run, naming what was looked for.
template <class T> T *part(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named \"%s\"", window.metaObject()->className(), T::staticMetaObject.className(), name);
    return found;
}

// The play session behind a main window: tests step its timers themselves.
inline GameSession &sessionOf(const QObject &window)
{
    return *part<GameSession>(window, "gameSession");
}
