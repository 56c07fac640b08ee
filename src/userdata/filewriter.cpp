// The writer's queue and its thread.
#include "userdata/filewriter.h"

#include "common/backgroundjob.h"
#include "common/errors.h"
#include "localization/languagetexts.h"
#include "userdata/settingsstore.h"
#include "userdata/userfiles.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace {
// A write under way when quitting gives up on the rest is waited for this
// long at most: a disk that takes longer is not coming back.
constexpr int LastWriteWaitMs = 20000;

// Every writer alive, the latest last. Touched on the owners' thread only.
std::vector<FileWriter *> &liveWriters()
{
    static std::vector<FileWriter *> writers;
    return writers;
}

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

// The file a key names: the key up to any '#'.
QString fileOfKey(const QString &key)
{
    return key.section(QLatin1Char('#'), 0, 0);
}

QString notWritten(const QString &key)
{
    return translateText(
        QStringLiteral("The file \"%1\" was not written: another copy of the game or the disk held it too long."))
        .arg(fileOfKey(key));
}

// Settings changes not yet written, by file, section and name, with the
// number of the change that set them: what readers in this process see
// until the file holds them. Never destroyed: a worker thread may read
// settings while the program's statics go.
struct PendingValue {
    QString value;
    quint64 generation = 0;
};
QBasicMutex PendingMutex;
quint64 PendingGeneration = 0;
QHash<QString, PendingValue> &pendingValues()
{
    static auto *values = new QHash<QString, PendingValue>;
    return *values;
}
QString pendingKey(const QString &path, const QString &section, const QString &name)
{
    return path + QLatin1Char('\n') + section + QLatin1Char('\n') + name;
}
} // namespace

struct SettingsChange {
    QString path;
    QString section;
    QMap<QString, QString> values;
    quint64 generation = 0;
};

namespace {
struct Entry {
    QString key;
    FileWriter::Task task;
    std::vector<FileWriter::Done> dones;
    std::optional<SettingsChange> settings;
};

struct Outcome {
    std::vector<FileWriter::Done> dones;
    QVariant result;
    QString failure;
};

// Forgets the pending values a written (or failed) change held, unless a
// later change has set them again.
void settle(const SettingsChange &change)
{
    const QMutexLocker locker(&PendingMutex);
    for (auto it = change.values.cbegin(); it != change.values.cend(); ++it) {
        const QString key = pendingKey(change.path, change.section, it.key());
        const auto found = pendingValues().find(key);
        if (found != pendingValues().end() && found->generation <= change.generation)
            pendingValues().erase(found);
    }
}
} // namespace

struct FileWriter::State {
    std::mutex mutex;
    std::condition_variable wake; // the thread: work to do, or the end
    std::condition_variable settled; // finish(): a task has run
    std::deque<Entry> queue;
    bool running = false;
    QString runningKey; // of the task under way
    bool stopping = false;
    // Set while finish() gives up: waits for the lock end at once.
    std::atomic<bool> givingUp {false};
    std::vector<Outcome> outcomes;
    bool deliveryPosted = false;
    FileWriter *owner = nullptr; // null once it is going

    // The thread's loop; returns when stopping with nothing queued.
    void run()
    {
        setLockWaitGiveUp(&givingUp);
        for (;;) {
            Entry entry;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || (!queue.empty() && !givingUp); });
                // Woken with nothing to do only to end.
                if (queue.empty())
                    return;
                entry = std::move(queue.front());
                queue.pop_front();
                running = true;
                runningKey = entry.key;
            }
            Outcome outcome;
            outcome.dones = std::move(entry.dones);
            try {
                if (entry.settings) {
                    IniSettingsStore(entry.settings->path).writeTexts(entry.settings->section, entry.settings->values);
                } else {
                    outcome.result = entry.task();
                }
            } catch (...) {
                outcome.failure = messageOf(std::current_exception());
            }
            // What the task captured goes here, on its thread.
            entry.task = nullptr;
            if (entry.settings)
                settle(*entry.settings);
            std::lock_guard lock(mutex);
            running = false;
            deliver(std::move(outcome));
            settled.notify_all();
        }
    }

    // Hands the outcome to the owner's thread; called under the mutex.
    void deliver(Outcome outcome)
    {
        outcomes.push_back(std::move(outcome));
        if (owner && !deliveryPosted) {
            deliveryPosted = true;
            // Dropped with the owner's posted events if it goes first.
            QMetaObject::invokeMethod(owner, &FileWriter::deliverOutcomes, Qt::QueuedConnection);
        }
    }
};

FileWriter::FileWriter(QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    liveWriters().push_back(this);
    m_state->owner = this;
    m_thread = std::make_unique<BackgroundJob>(
        [state = m_state](const BackgroundJob::Control &) {
            state->run();
            return QVariant();
        },
        JobExitWaitMs);
    m_thread->start();
}

FileWriter::~FileWriter()
{
    finish();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // Waits a moment for the thread to end; it only has to see `stopping`.
    m_thread.reset();
    std::erase(liveWriters(), this);
}

FileWriter *FileWriter::active()
{
    return liveWriters().empty() ? nullptr : liveWriters().back();
}

std::shared_ptr<FileWriter> FileWriter::shared()
{
    static std::weak_ptr<FileWriter> current;
    std::shared_ptr<FileWriter> writer = current.lock();
    if (!writer) {
        writer = std::make_shared<FileWriter>();
        current = writer;
    }
    return writer;
}

void FileWriter::enqueue(const QString &key, Task task, Done done)
{
    {
        std::lock_guard lock(m_state->mutex);
        Entry entry {key, std::move(task), {}, std::nullopt};
        for (auto it = m_state->queue.begin(); it != m_state->queue.end(); ++it) {
            if (it->key == key && !it->settings) {
                // The file ends as the new write makes it, whose Done tells
                // how: the old one's is not called (a success it never had
                // would hide the new one's failure).
                m_state->queue.erase(it);
                break;
            }
        }
        if (done)
            entry.dones.push_back(std::move(done));
        m_state->queue.push_back(std::move(entry));
    }
    m_state->wake.notify_all();
}

void FileWriter::writeFile(const QString &path, const QByteArray &bytes, Done done)
{
    enqueue(
        path,
        [path, bytes] {
            writeFileAtomically(path, bytes);
            return QVariant();
        },
        std::move(done));
}

void FileWriter::changeSettings(
    const QString &settingsPath, const QString &section, const QMap<QString, QString> &values, Done done)
{
    quint64 generation = 0;
    {
        const QMutexLocker locker(&PendingMutex);
        generation = ++PendingGeneration;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            pendingValues().insert(pendingKey(settingsPath, section, it.key()), PendingValue {it.value(), generation});
    }
    {
        std::lock_guard lock(m_state->mutex);
        const QString key = QStringLiteral("%1#settings:%2").arg(settingsPath, section);
        Entry entry {key, {}, {}, SettingsChange {settingsPath, section, {}, generation}};
        for (auto it = m_state->queue.begin(); it != m_state->queue.end(); ++it) {
            if (it->key == key) {
                entry = std::move(*it);
                m_state->queue.erase(it);
                entry.settings->generation = generation;
                break;
            }
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            entry.settings->values.insert(it.key(), it.value());
        if (done)
            entry.dones.push_back(std::move(done));
        m_state->queue.push_back(std::move(entry));
    }
    m_state->wake.notify_all();
}

std::optional<QString> FileWriter::pendingSetting(
    const QString &settingsPath, const QString &section, const QString &name)
{
    const QMutexLocker locker(&PendingMutex);
    const auto found = pendingValues().constFind(pendingKey(settingsPath, section, name));
    if (found == pendingValues().cend())
        return std::nullopt;
    return found->value;
}

bool FileWriter::isIdle() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.empty() && !m_state->running;
}

QStringList FileWriter::finish(int waitMs)
{
    QStringList failures;
    std::vector<Outcome> outcomes;
    {
        std::unique_lock lock(m_state->mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
        m_state->settled.wait_until(lock, deadline, [this] { return m_state->queue.empty() && !m_state->running; });
        if (!m_state->queue.empty() || m_state->running) {
            m_state->givingUp = true;
            for (const Entry &entry : m_state->queue) {
                failures << notWritten(entry.key);
                if (entry.settings)
                    settle(*entry.settings);
            }
            m_state->queue.clear();
            m_state->settled.wait_for(
                lock, std::chrono::milliseconds(LastWriteWaitMs), [this] { return !m_state->running; });
            if (m_state->running)
                failures << notWritten(m_state->runningKey);
            m_state->givingUp = false;
        }
        outcomes = std::exchange(m_state->outcomes, {});
    }
    QStringList reported;
    for (const Outcome &outcome : outcomes)
        if (!outcome.failure.isEmpty() && !reported.contains(outcome.failure))
            reported << outcome.failure;
    return reported + failures;
}

void FileWriter::reportChoiceNotKept(const QString &message)
{
    emit choiceNotKept(message);
}

void FileWriter::deliverOutcomes()
{
    // In order, one delivery at a time: a Done that opens a box runs a
    // nested event loop, and what came meanwhile waits for it to return.
    if (m_delivering)
        return;
    m_delivering = true;
    for (;;) {
        std::vector<Outcome> outcomes;
        {
            std::lock_guard lock(m_state->mutex);
            outcomes = std::exchange(m_state->outcomes, {});
            if (outcomes.empty()) {
                m_state->deliveryPosted = false;
                break;
            }
        }
        for (const Outcome &outcome : outcomes) {
            for (const Done &done : outcome.dones) {
                try {
                    done(outcome.result, outcome.failure);
                } catch (const std::exception &e) {
                    qCritical("An exception escaped a file write's handler: %s", e.what());
                } catch (...) {
                    qCritical("An exception escaped a file write's handler");
                }
            }
        }
    }
    m_delivering = false;
}
