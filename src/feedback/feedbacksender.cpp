// The feedback post's job.
#include "feedback/feedbacksender.h"

#include <utility>

FeedbackSender::FeedbackSender(FeedbackTarget target, QStringList lines, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(
          [target = std::move(target), lines = std::move(lines), timeoutMs](
              const BackgroundJob::Control &) { return QVariant(sendFeedback(target, lines, timeoutMs)); },
          SendExitWaitMs, this))
{
    connect(m_job, &BackgroundJob::finished, this, [this](const QVariant &delivered) { deliver(delivered.toBool()); });
    // sendFeedback() throws only when out of memory, and then the feedback
    // was not delivered.
    connect(m_job, &BackgroundJob::failed, this, [this] { deliver(false); });
}

FeedbackSender::~FeedbackSender()
{
    cancel();
}

void FeedbackSender::start()
{
    if (m_started)
        return;
    m_started = true;
    m_job->start();
}

bool FeedbackSender::cancel(int waitMs)
{
    m_done = true;
    // Leaves the post's wait at once; a post started after this fails
    // straight away.
    m_job->cancel();
    return m_job->wait(waitMs);
}

void FeedbackSender::deliver(bool delivered)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(delivered);
}
