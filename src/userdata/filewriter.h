// The one thread that writes the player's files: the saved game, the best
// results and the settings. The window's thread hands it what a file is to
// hold and goes on at once; syncing to the disk and waiting for another copy
// of the game to let go of the data folder happen here, never there.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class BackgroundJob;

// How long quitting waits for the writes still queued, besides the disk's
// own time for the one under way at the end.
inline constexpr int QuitWriteWaitMs = 2500;

// A queue of writes, run in order on a thread of its own.
//
// Each write is queued under a key, the file it changes (optionally with
// '#' and what of it): a write still queued under the same key is dropped
// for the new one, which goes to the end of the queue; the dropped write's
// Done is not called. So a file ends as the latest write asked for made it,
// every write asked for is made or superseded, and what was asked later of
// another file is never made before it. The settings file is the exception:
// changes of its values merge into the change still queued, so that one
// write stores them all.
//
// Create it, queue and finish on one thread with an event loop (the GUI
// thread); the outcomes come back there. The work touches only what it
// captured by value.
class FileWriter : public QObject {
    Q_OBJECT
public:
    // Runs on the writer's thread; throws what went wrong.
    using Task = std::function<QVariant()>;
    // Called on the owner's thread once the task has run: `failure` is empty
    // when it succeeded. Not called for a write given up at finish(), whose
    // failure finish() returns instead.
    using Done = std::function<void(const QVariant &result, const QString &failure)>;

    explicit FileWriter(QObject *parent = nullptr);
    // Runs what is still queued, as finish() does, reporting nothing.
    ~FileWriter() override;
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // The writer of the program: the latest one created of those alive;
    // null when there is none. Call it on the owner's thread.
    static FileWriter *active();
    // The writer shared by everyone who holds it: the one made by an
    // earlier call while it is held, else a new one. Windows of one process
    // share it, so that their writes keep one order.
    static std::shared_ptr<FileWriter> shared();

    void enqueue(const QString &key, Task task, Done done = {});
    // Replaces the file as writeFileAtomically() does.
    void writeFile(const QString &path, const QByteArray &bytes, Done done = {});
    // Sets values of `section` in the settings file at `settingsPath`
    // (name to text); until written, readers in this process see them
    // through pendingSetting().
    void changeSettings(
        const QString &settingsPath, const QString &section, const QMap<QString, QString> &values, Done done = {});

    // The value of a settings change still to be written, if any. Any thread.
    static std::optional<QString> pendingSetting(
        const QString &settingsPath, const QString &section, const QString &name);

    // Nothing queued or under way.
    bool isIdle() const;
    // Runs what is queued and waits for it, up to `waitMs`; past that, a
    // write waiting for another copy of the game to let go of the data
    // folder gives up, nothing more is started, and only a write already at
    // the disk is waited for. Returns what could not be written: the
    // failures whose Done was not called yet (those are called no more) and
    // the writes never made.
    QStringList finish(int waitMs = QuitWriteWaitMs);

    // Says that a remembered choice could not be stored; for the window to
    // show where the player made it.
    void reportChoiceNotKept(const QString &message);

signals:
    void choiceNotKept(const QString &message);

private:
    struct State;
    void deliverOutcomes();

    std::shared_ptr<State> m_state;
    std::unique_ptr<BackgroundJob> m_thread;
    bool m_delivering = false; // deliverOutcomes() runs, maybe under a nested event loop
};
