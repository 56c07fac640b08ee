// Pictures loaded in the background, one at a time and in the order they
// were asked for, where only the latest load counts: a load overtaken before
// it began is never started, and one overtaken while it ran is dropped.
#pragma once

#include <QObject>

#include <deque>
#include <functional>

class BackgroundJob;

class PictureLoader : public QObject {
    Q_OBJECT
public:
    // What a load hands back to the thread that asked for it: applies the
    // result there and says whether anything changed, or throws what went
    // wrong.
    using Apply = std::function<bool()>;
    // A load's work, run on a thread of its own: it must touch only what it
    // captured by value. What it throws comes back inside the Apply.
    using Work = std::function<Apply()>;
    // Called once per load, in the order they were asked for: `apply` is
    // empty for a load that was overtaken.
    using Finished = std::function<void(const Apply &apply)>;

    explicit PictureLoader(Finished finished, QObject *parent = nullptr);
    // Drops the loads not begun and waits a bounded time for the one running
    // (the decoders' own limits keep it to about a second); a result that
    // comes later is never applied.
    ~PictureLoader() override;

    void load(Work work);
    // Whether a load has yet to finish.
    bool isBusy() const { return m_running || !m_waiting.empty(); }

private:
    struct Waiting {
        quint64 number;
        Work work;
    };
    void startNext();
    void jobEnded(quint64 number, const Apply &apply);
    void finish(quint64 number, const Apply &apply);

    Finished m_finished;
    std::deque<Waiting> m_waiting;
    BackgroundJob *m_running = nullptr;
    quint64 m_latest = 0;
};
