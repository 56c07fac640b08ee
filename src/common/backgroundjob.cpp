// The job's thread, and the hand-over of its outcome.
#include "common/backgroundjob.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
std::atomic<int> RunningWorks {0};
} // namespace

int finishProcess(int status)
{
    if (BackgroundJob::runningWorks() == 0)
        return status;
    std::fflush(nullptr);
    std::_Exit(status);
}

// Shared by the job and its thread, so that either may go first. The thread
// writes `result` or `error`, then stores `ended` with release; the job loads
// `ended` with acquire before it reads them. (The hand-over through Qt's
// event queue orders them too, but that is out of the sanitizers' sight.)
struct BackgroundJob::State {
    std::atomic<bool> cancelled {false};
    std::atomic<bool> ended {false};
    QVariant result;
    std::exception_ptr error;
};

// Holds the work and its share of the state, and nothing of the job's.
class BackgroundJob::Runner : public QThread {
public:
    Runner(Work work, std::shared_ptr<State> state)
        : m_work(std::move(work))
        , m_state(std::move(state))
    {
    }
    ~Runner() override
    {
        // Deleted only once run() has returned: this makes what it wrote
        // visible here before the members go.
        (void)m_state->ended.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        // Nothing leaves run(): what the work throws is the job's outcome.
        try {
            m_state->result = m_work(Control(m_state->cancelled));
        } catch (...) {
            m_state->error = std::current_exception();
        }
        // What the work captured goes now, not whenever this object does.
        m_work = nullptr;
        m_state->ended.store(true, std::memory_order_release);
        // Only the thread's own ending follows.
        RunningWorks.fetch_sub(1, std::memory_order_release);
    }

private:
    Work m_work;
    const std::shared_ptr<State> m_state;
};

BackgroundJob::BackgroundJob(Work work, int exitWaitMs, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
    , m_exitWaitMs(exitWaitMs)
    , m_state(std::make_shared<State>())
{
}

BackgroundJob::~BackgroundJob()
{
    if (!m_runner)
        return;
    if (!m_cancelled) {
        cancel();
        m_runner->wait(QDeadlineTimer(m_exitWaitMs));
    }
    // An ended thread goes now, with its pending deleteLater(); one still
    // running frees itself when it ends.
    if (m_runner->isFinished())
        delete m_runner.data();
}

void BackgroundJob::start()
{
    if (m_started || m_cancelled)
        return;
    m_started = true;
    auto *runner = new Runner(std::exchange(m_work, nullptr), m_state);
    connect(runner, &QThread::finished, runner, &QObject::deleteLater);
    // Queued to this object's thread; dropped when this object goes first.
    connect(runner, &QThread::finished, this, &BackgroundJob::deliver);
    m_runner = runner;
    // Counted from here, so that no start is missed by a process ending now.
    RunningWorks.fetch_add(1, std::memory_order_relaxed);
    runner->start();
}

void BackgroundJob::cancel()
{
    m_cancelled = true;
    m_work = nullptr;
    m_state->cancelled.store(true, std::memory_order_relaxed);
    if (m_runner)
        m_runner->quit();
}

bool BackgroundJob::isRunning() const
{
    return m_started && !m_state->ended.load(std::memory_order_acquire);
}

int BackgroundJob::runningWorks()
{
    return RunningWorks.load(std::memory_order_acquire);
}

bool BackgroundJob::wait(int waitMs)
{
    if (m_runner && !m_runner->wait(QDeadlineTimer(waitMs)))
        return false;
    if (m_started)
        deliver();
    return true;
}

void BackgroundJob::deliver()
{
    if (m_cancelled || m_delivered || !m_state->ended.load(std::memory_order_acquire))
        return;
    m_delivered = true;
    const std::exception_ptr error = std::exchange(m_state->error, nullptr);
    const QVariant result = std::exchange(m_state->result, QVariant());
    // A handler may delete this job: nothing of it is touched after the emit.
    // Handlers are to be guarded; this only keeps a stray exception out of Qt.
    try {
        if (error)
            emit failed(error);
        else
            emit finished(result);
    } catch (const std::exception &e) {
        qCritical("An exception escaped a background job's handler: %s", e.what());
    } catch (...) {
        qCritical("An exception escaped a background job's handler");
    }
}
