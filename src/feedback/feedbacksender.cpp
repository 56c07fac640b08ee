// The feedback post's worker thread.
#include "feedback/feedbacksender.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <utility>

// Written by the worker with release before it ends; read with acquire on the
// owner's thread once the worker's `finished` has come through.
struct FeedbackSender::Outcome {
    std::atomic<bool> delivered {false};
};

class FeedbackSender::Worker : public QThread {
public:
    Worker(FeedbackTarget target, QStringList lines, int timeoutMs, std::shared_ptr<Outcome> outcome)
        : m_target(std::move(target))
        , m_lines(std::move(lines))
        , m_timeoutMs(timeoutMs)
        , m_outcome(std::move(outcome))
    {
    }

protected:
    void run() override
    {
        // Nothing leaves run(); only running out of memory gets past
        // sendFeedback(), and then the feedback was not delivered.
        bool delivered = false;
        try {
            delivered = sendFeedback(m_target, m_lines, m_timeoutMs);
        } catch (...) {
        }
        m_outcome->delivered.store(delivered, std::memory_order_release);
    }

private:
    const FeedbackTarget m_target;
    const QStringList m_lines;
    const int m_timeoutMs;
    const std::shared_ptr<Outcome> m_outcome;
};

FeedbackSender::FeedbackSender(FeedbackTarget target, QStringList lines, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_target(std::move(target))
    , m_lines(std::move(lines))
    , m_timeoutMs(timeoutMs)
    , m_outcome(std::make_shared<Outcome>())
{
}

FeedbackSender::~FeedbackSender()
{
    // An ended worker goes now, with its pending deleteLater(); one that is
    // still held up frees itself when it ends, if an event loop is left.
    if (cancel())
        delete m_worker.data();
}

void FeedbackSender::start()
{
    if (m_started)
        return;
    m_started = true;
    auto *worker = new Worker(m_target, m_lines, m_timeoutMs, m_outcome);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Queued to this object's thread; dropped when this object goes first.
    connect(worker, &QThread::finished, this, [this] {
        if (m_done)
            return;
        m_done = true;
        emit finished(m_outcome->delivered.load(std::memory_order_acquire));
    });
    m_worker = worker;
    worker->start();
}

bool FeedbackSender::cancel(int waitMs)
{
    m_done = true;
    if (!m_worker)
        return true;
    // Leaves the post's wait at once; a post started after this fails
    // straight away.
    m_worker->quit();
    return m_worker->wait(QDeadlineTimer(waitMs));
}
