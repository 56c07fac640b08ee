// Work that runs on a thread of its own and reports back, by a signal, to the
// thread that started it: the one way the program does anything slow (asking
// the web server, writing the saved picture) without holding up a window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// How long deleting a job that still runs waits for its work by default.
inline constexpr int JobExitWaitMs = 1000;

// The end of main(): returns `status` when no job's work runs any more.
// Otherwise the process ends here, at once, with `status`, once the standard
// streams are flushed: exit() would destroy what such work may still reach
// (Qt's globals among them), and the work may wake up while it does, say
// when a blocking call is interrupted.
int finishProcess(int status);

// One piece of background work.
//
// Create, start, cancel and delete it on one thread with a running event loop
// (the GUI thread, usually); its signals come on that thread. The work runs
// on a new thread and must touch nothing but what it captured by value and
// state it shares by shared_ptr: the job may go away while the work runs, and
// the work then ends on its own with nobody listening.
//
// Once the work has returned, exactly one of `finished` (with what it
// returned) or `failed` (with what it threw) is emitted, unless the job was
// cancelled first. Connect guarded handlers: nothing that escapes them may
// unwind through Qt.
//
// cancel() raises the flag that the work may poll through its Control, and
// ends every event loop of the work's thread, so a blocking wait built on
// one (httpPostForm) gives up at once and later ones fail straight away.
// After cancel() nothing is emitted, whenever the work ends.
//
// Deleting a job whose work still runs cancels it and waits up to the job's
// exit wait for the work to end; work still running then is left to end by
// itself, and its thread frees itself if this thread's event loop is still
// there to do it. A job that was cancelled before it is deleted is not waited
// for: whoever cancelled it had the chance to wait().
//
// "Only the latest of several jobs counts" (a newer request makes an older
// one pointless): cancel() the older job and delete it, which then takes no
// time, and start the new one. Alternatively keep a generation number and
// let each job's handler ignore a result whose number is no longer the latest.
class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // What the work sees of its job.
    class Control {
    public:
        explicit Control(const std::atomic<bool> &cancelled)
            : m_cancelled(cancelled)
        {
        }
        // True once the job has been cancelled; nobody takes the result then.
        bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    private:
        const std::atomic<bool> &m_cancelled;
    };
    using Work = std::function<QVariant(const Control &)>;

    // `exitWaitMs` bounds the wait when the job is deleted while its work
    // runs (negative: no bound).
    explicit BackgroundJob(Work work, int exitWaitMs = JobExitWaitMs, QObject *parent = nullptr);
    ~BackgroundJob() override;

    // Starts the work; later calls, and a call after cancel(), do nothing.
    void start();
    // Ends the job as described above; returns at once.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Started, and the work has not ended yet.
    bool isRunning() const;
    // How many jobs' work runs right now, left running by deleted jobs included.
    static int runningWorks();
    // Waits up to `waitMs` (negative: no bound) for the work to end. When it
    // has ended and nothing was emitted yet, emits the outcome now, unless
    // the job was cancelled. True when no work runs any more.
    bool wait(int waitMs);

signals:
    void finished(const QVariant &result);
    void failed(const std::exception_ptr &error);

private:
    struct State;
    class Runner;

    void deliver();

    Work m_work; // until start() hands it to the thread
    const int m_exitWaitMs;
    std::shared_ptr<State> m_state;
    // Frees itself once its work has ended; null then, and before start().
    QPointer<Runner> m_runner;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_delivered = false;
};
