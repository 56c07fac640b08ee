// The status line as a screen reader meets it, and the line that speaks up
// when something happens on the board.
#pragma once

#include "game/game.h"

#include <QLabel>

// The counts of the game: "Moves: 3 (17 sec)  Hints: 1" on screen. Its
// accessible name is the same line without the clock ("Moves: 3  Hints: 1"),
// so that assistive tools hear of a move or a hint, not of every second; the
// whole line, clock and all, is its accessible description, read when asked.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    // Shows the counts of `game` (statusText()); "Moves: 0" before any.
    void showGame(const Game &game);
};

// Tells assistive tools what just happened on the board (board/boardtexts.h
// changeAnnouncement()): a notification whose name is the latest
// announcement, shown anew for each one, as a screen reader expects of a
// notification in the status bar. Nothing of it shows on screen: the board
// itself shows what it says.
class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent = nullptr);

    // An empty text says nothing.
    void announce(const QString &text);
};
