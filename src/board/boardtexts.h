// What the board and its status line say about a game, in the player's
// language. The game itself only counts; the words are made here.
#pragma once

#include "game/game.h"

#include <QString>

// "Moves: 3" and "(17 sec)", the two parts of the status line.
QString formatMovesText(int moves);
QString formatTimeText(int seconds);
// "Hints: 1", added to the status line once a hint was used.
QString formatHintsText(int hints);

// "Moves: 0" right after the deal, then "Moves: 3 (17 sec)"; the time part
// stays empty until the clock's first tick ("Moves: 1 "). Empty without a
// board. "  Hints: 1" follows once a hint was used: "Moves: 3 (17 sec)  Hints: 1".
QString statusText(const Game &game);

// The cell's name for assistive tools: "Row 2, column 3, tile 7", the tile
// being the number of the part standing there (board/tilenumbers.h), with
// ", home" when that part is home and ", picked" for the first pick. Rows and
// columns count from 1, as people count them.
QString cellAccessibleName(const Game &game, Cell cell);

// What a screen reader is told of a change of the game from `before` to
// `after` (empty: nothing worth saying): the cells whose tiles landed, by
// their names, "You win!" once the last tile is home, and a hint just taken
// ("Hint: tile 7, in row 1, column 2, belongs in row 2, column 3").
QString changeAnnouncement(const Game &before, const Game &after);
