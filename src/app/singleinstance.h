// One window per data folder. A second start of the game on the same data
// folder (the same saved game, the same records) hands its picture to the
// window already open there, which comes to the front, and ends; two
// windows would each resume the same game and overwrite each other's save.
//
// Two things keep it so. The window holds a lock on a file in the data
// folder for as long as it is open: only somebody who may write the folder
// can take it, and the system lets it go however the program ends. And the
// window listens on a local socket for the starts that come after it: in
// the user's own runtime folder, so that no other user can reach it, named
// for the data folder, the display and the login session, so that a
// picture goes only to a window the start's own screen shows.
#pragma once

#include <QByteArray>
#include <QObject>

#include <climits>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// Where a start runs: its data folder, and where its window would show.
struct WindowPlace {
    QByteArray dataFolder; // the system's bytes of the folder's path, ending in '/'
    QByteArray display; // the display the window shows on, e.g. "xcb::0"
    QByteArray session; // the login session, empty when not known
    QByteArray runtimeFolder; // the user's runtime folder (XDG_RUNTIME_DIR), empty when none
};

// The longest path of a picture a start can hand over or open: longer ones
// can't be opened by the system anyway.
inline constexpr qsizetype MaxPicturePathBytes = PATH_MAX - 1;

// How long each step may take; the defaults are the game's.
struct ChannelTiming {
    // How long a start looks for the window of a data folder that is taken.
    int findWindowMs = 3000;
    // How long a start waits for that window's answer once connected: a
    // window busy for longer is taken for one that does not answer.
    int answerMs = 10000;
    // How long the window gives a start to say what it wants.
    int messageMs = 2000;
};

// The socket address of `place`'s channel: a socket file in the runtime
// folder when that is the user's own (0700) and the path fits, else a name
// in the abstract namespace (marked by a leading '\0'). Derived from the
// bytes of the data folder, the display and the session.
QByteArray channelAddress(const WindowPlace &place);

// The lock of a data folder's window: "window.lock" in the folder, taken
// without waiting (flock). Let go when destroyed; the holder removes the
// file as it goes, so that the folder holds nothing while no window is open.
class WindowLock {
public:
    enum class State {
        Held, // this process holds it
        HeldElsewhere, // another window of the folder holds it
        Unavailable, // the folder takes no lock file (a folder that takes no writes)
    };

    explicit WindowLock(QByteArray dataFolder);
    ~WindowLock();
    WindowLock(const WindowLock &) = delete;
    WindowLock &operator=(const WindowLock &) = delete;

    // Tries again to take the lock, unless held already.
    State tryTake();
    State state() const { return m_state; }

private:
    QByteArray m_path;
    int m_fd = -1;
    State m_state = State::Unavailable;
};

// The channel between a data folder's window and the starts after it. Every
// step of a start is bounded by ChannelTiming; the window reads what a start
// says as its event loop delivers it, never waiting for it.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Start {
        First, // this start opens the folder's window, and listens if it could
        HandedOver, // the folder's window took the picture
        Unanswered, // the folder's window is open but did not answer in time
        OpenElsewhere, // the folder's window is on another display or session, or can't be reached
    };

    explicit InstanceChannel(WindowPlace place, ChannelTiming timing = {}, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Takes the data folder's lock and listens, or asks the window holding
    // it to come forward and open `picture` (an absolute path's bytes, at
    // most MaxPicturePathBytes long).
    Start start(const std::optional<QByteArray> &picture);
    bool isListening() const { return m_listener >= 0; }

signals:
    // Another start asked this window to come forward, with its picture when
    // it named one. Emitted from the event loop, once the other start has
    // its answer.
    void activationRequested();
    void pictureHandedOver(const QByteArray &nativePath);

private:
    class Connection;
    enum class HandOver {
        Answered,
        NoAnswer, // connected, but no answer in time
        Busy, // a queue full of starts not yet taken in
        NoWindow, // nobody of this user listens
    };

    HandOver handOver(const std::optional<QByteArray> &picture, qint64 findUntilMs) const;
    void listen();
    void acceptPending();
    void deliver(const QByteArray &message);

    WindowPlace m_place;
    ChannelTiming m_timing;
    QByteArray m_address;
    std::unique_ptr<WindowLock> m_lock;
    int m_listener = -1;
    bool m_ownsSocketFile = false;
    QSocketNotifier *m_notifier = nullptr;
    // Those still being read; a finished one deletes itself later.
    std::vector<Connection *> m_connections;
};
