// One move made the player's way on a main window: two shown tiles clicked
// at their centres, and the glide stepped to its landing.
#pragma once

#include "windowparts.h"

#include <QTest>

inline void makeOneMove(const QObject &window)
{
    const Game &game = sessionOf(window).game();
    int picked = 0;
    for (Cell cell : game.board().stackingOrder()) {
        if (!game.showsTile(cell))
            continue;
        QTest::mouseClick(
            part<BoardView>(window, "boardView"), Qt::LeftButton, {}, game.geometry().tileRect(cell).center());
        if (++picked == 2)
            break;
    }
    for (int tick = 0; part<QTimer>(window, "glideTimer")->isActive() && tick < 100; ++tick)
        sessionOf(window).advanceGlide();
}
