// The feedback post on a worker thread of its own, so that the window stays
// responsive however long the server takes, and can be closed meanwhile.
#pragma once

#include "feedback/feedback.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QThread;

// How long a FeedbackSender that is cancelled or goes away waits for its
// worker to end.
inline constexpr int SendExitWaitMs = 1000;

// One send of the feedback lines: sendFeedback() on a worker thread.
//
// Create, use and destroy it on the GUI thread. The worker runs on copies of
// the target and the lines, so the sender may go away while it runs. Once the
// worker has ended, `finished` is emitted on this object's thread with what
// sendFeedback() returned, once, unless the send was cancelled first.
//
// cancel() and destruction end a wait on the server at once: the posts fail
// and nothing more is sent. They then wait up to SendExitWaitMs for the
// worker; one held up anywhere else is left to end by itself, touching
// nothing but its own copies.
class FeedbackSender : public QObject {
    Q_OBJECT
public:
    FeedbackSender(
        FeedbackTarget target, QStringList lines, int timeoutMs = FeedbackTimeoutMs, QObject *parent = nullptr);
    ~FeedbackSender() override;

    // Starts the worker; later calls do nothing.
    void start();
    // Started, and neither finished nor cancelled.
    bool isSending() const { return m_started && !m_done; }
    // Ends the send without a `finished`, and waits up to `waitMs` for the
    // worker to end. True when no worker runs any more.
    bool cancel(int waitMs = SendExitWaitMs);

signals:
    void finished(bool delivered);

private:
    struct Outcome;
    class Worker;

    const FeedbackTarget m_target;
    const QStringList m_lines;
    const int m_timeoutMs;
    std::shared_ptr<Outcome> m_outcome;
    // Frees itself when it has ended; null then, and before start().
    QPointer<QThread> m_worker;
    bool m_started = false;
    bool m_done = false;
};
