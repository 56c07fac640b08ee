// Pictures loaded in the background, where only the latest load counts: a
// new load starts at once, and the one it overtakes is cancelled (its
// decode stops at its next read) and dropped, never waited for. Outcomes
// come in the order the loads were asked for.
#pragma once

#include <QObject>

#include <functional>

class BackgroundJob;

class PictureLoader : public QObject {
    Q_OBJECT
public:
    // What a load hands back to the thread that asked for it: applies the
    // result there and says whether anything changed, or throws what went
    // wrong.
    using Apply = std::function<bool()>;
    // True once the load is overtaken or the loader goes: the work should
    // stop then (a decode does, through its DecodeBounds). Callable from
    // the work's thread while the work runs.
    using Cancelled = std::function<bool()>;
    // A load's work, run on a thread of its own: it must touch only what it
    // captured by value. What it throws comes back inside the Apply.
    using Work = std::function<Apply(const Cancelled &cancelled)>;
    // Called once per load, in the order they were asked for: `apply` is
    // empty for a load that was overtaken.
    using Finished = std::function<void(const Apply &apply)>;

    explicit PictureLoader(Finished finished, QObject *parent = nullptr);
    // Cancels the load running and waits a bounded time for it (a cancelled
    // decode ends at its next read); a result that comes later is never
    // applied, and work still running then touches nothing of the loader.
    ~PictureLoader() override;

    void load(Work work);
    // Whether a load has yet to finish.
    bool isBusy() const { return m_running || m_unreported > 0; }

private:
    void jobEnded(const Apply &apply);

    Finished m_finished;
    BackgroundJob *m_running = nullptr;
    // Overtaken loads whose empty outcome is on its way.
    int m_unreported = 0;
};
