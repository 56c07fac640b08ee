// Waiting for the window's picture loads: they are decoded on a thread of
// their own and finish on a later turn of the event loop.
#pragma once

#include "app/mainwindow.h"
#include "picture/picture.h"

#include <QSignalSpy>
#include <QTest>

// Counts the loads a window finishes from the moment it is made; a few
// seconds' deadline for each wait, which only a failing run reaches.
class PictureLoads {
public:
    static constexpr int DeadlineMs = 10000;

    explicit PictureLoads(MainWindow &window)
        : m_spy(&window, &MainWindow::pictureLoadFinished)
    {
    }

    // Waits until `count` loads have finished in all; false at the deadline.
    bool waitFor(int count = 1)
    {
        return QTest::qWaitFor([&] { return m_spy.size() >= count; }, DeadlineMs);
    }
    int finished() const { return int(m_spy.size()); }
    // Whether the load that finished `index`th (from 0) replaced the board.
    bool applied(int index) const { return m_spy.at(index).at(0).toBool(); }

private:
    QSignalSpy m_spy;
};

// Waits until the window has no load on its way; false at the deadline.
inline bool waitForLoads(MainWindow &window)
{
    return QTest::qWaitFor([&] { return !window.isLoadingPicture(); }, PictureLoads::DeadlineMs);
}

// Loads `source` and waits until the window has dealt with it (and with any
// load before it, such as the one at start): true when it now stands on the
// board, false when it failed or never finished.
inline bool loadAndWait(MainWindow &window, const PictureSource &source)
{
    PictureLoads loads(window);
    window.loadPicture(source);
    return waitForLoads(window) && loads.finished() > 0 && loads.applied(loads.finished() - 1);
}
