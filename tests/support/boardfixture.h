// What window tests of the board share: a picture where every misplaced pixel
// shows, the test as the window's only clock, and the board's pixels as
// freshly painted and as left on screen by the partial repaints.
#pragma once

#include "app/mainwindow.h"
#include "board/boardview.h"
#include "modalcloser.h"
#include "windowparts.h"

#include <QApplication>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

// A picture whose every pixel differs from its neighbours.
inline QString makeBoardPicture(const QTemporaryDir &dir)
{
    QImage img(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    const QString path = dir.filePath(QStringLiteral("board.png"));
    img.save(path);
    return path;
}

// Pixels alone: a decoded file's colour space would make equal pixels compare
// unequal, and nothing on screen carries one.
inline QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}

// The timers stay active, as the window left them, but never fire on their
// own; the test ticks them itself.
inline void holdTimers(MainWindow &window)
{
    for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
}

// The board freshly painted from the game as it is now.
inline QImage boardPixels(const MainWindow &window)
{
    return pixelsOf(part<BoardView>(window, "boardView")->grab().toImage());
}

// The board as it stands on screen after the pending repaints.
inline QImage boardOnScreen(MainWindow &window)
{
    QCoreApplication::processEvents();
    const QPoint at = part<BoardView>(window, "boardView")->mapTo(&window, QPoint(0, 0));
    return pixelsOf(window.screen()
                        ->grabWindow(window.winId(), at.x(), at.y(), part<BoardView>(window, "boardView")->width(),
                            part<BoardView>(window, "boardView")->height())
                        .toImage());
}

// Steps the glide to its end, with the repaint after each tick; the ticks taken.
inline int finishGlide(MainWindow &window)
{
    int ticks = 0;
    while (part<QTimer>(window, "glideTimer")->isActive() && ticks < 100) {
        sessionOf(window).advanceGlide();
        QCoreApplication::processEvents();
        ++ticks;
    }
    // "You win!" is opened, not run: give whoever answers it the time to.
    if (window.game().isWon() && !waitForBoxesClosed())
        qWarning("the box at the win stayed open");
    return ticks;
}

// The cell that holds the part belonging home in `home`.
inline Cell cellHolding(const Game &game, Cell home)
{
    for (Cell cell : game.board().stackingOrder())
        if (game.board().homeOf(cell) == home)
            return cell;
    return Cell {-1, -1};
}

// The smallest rect holding every pixel where the two images differ; empty
// when they are equal.
inline QRect differingArea(const QImage &a, const QImage &b)
{
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}
