// Following a held key through the application's events.
#include "board/keyhold.h"

#include "common/guarded.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

KeyHold::KeyHold(Qt::Key key, QWidget *window)
    : QObject(window)
    , m_key(key)
    , m_window(window)
    , m_releaseTimer(new QTimer(this))
{
    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(KeyReleaseGraceMs);
    connect(m_releaseTimer, &QTimer::timeout, this, guarded([this] { setHeld(false); }));
    qApp->installEventFilter(this);
}

bool KeyHold::eventFilter(QObject *watched, QEvent *event)
{
    bool filtered = false;
    runGuarded([&] { filtered = filterEvent(watched, event); });
    return filtered;
}

bool KeyHold::filterEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        // A press soon after a release is the key still held.
        m_releaseTimer->stop();
        if (!key->isAutoRepeat())
            setHeld(true);
        return true;
    }
    case QEvent::KeyRelease: {
        // The release may reach another window (a box that opened during
        // the hold); it ends the hold all the same.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != m_key || !m_held)
            return false;
        if (!key->isAutoRepeat())
            m_releaseTimer->start();
        return true;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // The release would go to another program.
        if (watched == m_window) {
            m_releaseTimer->stop();
            setHeld(false);
        }
        return false;
    default: return false;
    }
}

void KeyHold::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    emit heldChanged(held);
}
