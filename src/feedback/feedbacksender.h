// The feedback post on a BackgroundJob, so that the window stays responsive
// however long the server takes, and can be closed meanwhile.
#pragma once

#include "common/backgroundjob.h"
#include "feedback/feedback.h"

#include <QObject>
#include <QStringList>

// How long a FeedbackSender that is cancelled or goes away waits for its
// post to end.
inline constexpr int SendExitWaitMs = 1000;

// One send of the feedback lines: sendFeedback() in the background.
//
// Create, use and destroy it on the GUI thread. The post runs on copies of
// the target and the lines, so the sender may go away while it runs. Once the
// post has ended, `finished` is emitted on this object's thread with what
// sendFeedback() returned, once, unless the send was cancelled first.
//
// cancel() and destruction end a wait on the server at once: the posts fail
// and nothing more is sent. They then wait up to SendExitWaitMs for the
// post; one held up anywhere else is left to end by itself, touching
// nothing but its own copies.
class FeedbackSender : public QObject {
    Q_OBJECT
public:
    FeedbackSender(
        FeedbackTarget target, QStringList lines, int timeoutMs = FeedbackTimeoutMs, QObject *parent = nullptr);
    ~FeedbackSender() override;

    // Starts the post; later calls do nothing.
    void start();
    // Started, and neither finished nor cancelled.
    bool isSending() const { return m_started && !m_done; }
    // Ends the send without a `finished`, and waits up to `waitMs` for the
    // post to end. True when no post runs any more.
    bool cancel(int waitMs = SendExitWaitMs);

signals:
    void finished(bool delivered);

private:
    void deliver(bool delivered);

    BackgroundJob *m_job; // a child
    bool m_started = false;
    bool m_done = false;
};
