// The keyboard's way over the board: where the focus mark goes on an arrow
// key or a jump to the next tile still to place. No widgets.
#pragma once

#include "game/game.h"

enum class FocusStep { Left, Right, Up, Down };

// The neighbour of `from` one cell in `step`'s direction. At the board's
// edge the mark stays where it is: a wrap to the far side would lose a
// player who can't see the board.
Cell moveFocus(Cell from, FocusStep step, const BoardGeometry &geometry);

// The next cell after `from` that shows a tile, passing over the cells whose
// part is home. Right and Left go along the rows in reading order (Left
// backwards), Down and Up along the columns, so pressing one of them again
// and again visits every tile left to place. `from` when there is none
// further that way.
Cell jumpFocus(Cell from, FocusStep step, const Game &game);

// `cell` kept on a board of `geometry`: the nearest cell of a smaller board.
Cell clampToBoard(Cell cell, const BoardGeometry &geometry);
