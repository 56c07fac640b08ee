// The board tables and the game state: one instance per process, beside the
// main window.
#pragma once

#include "app/boardlogic.h"

#include <QString>
#include <cstdint>

class PictureBox;
class BevelFrame;

struct TileCell {
    PictureBox *Image = nullptr; // the tile control standing in this cell
    std::int32_t HomeColumn = 0; // which part of the picture it shows
    std::int32_t HomeRow = 0;
    double GlideX = 0; // exact position while gliding
    double GlideY = 0;
};

// Indexed [column][row] from 1; index 0 is unused.
extern TileCell TileTable[TableSize + 1][TableSize + 1];
extern BevelFrame *FrameTable[TableSize + 1][TableSize + 1];
extern int BoardColumns;
extern int BoardRows;

extern std::uint8_t ClickPhase; // 1 at rest and after a second pick; 0 after a first pick
extern std::uint16_t PickedColumn[2]; // [0] tile A, [1] tile B
extern std::uint16_t PickedRow[2];
extern std::uint16_t StartLeftA, StartTopA, StartLeftB, StartTopB;
extern double GlideDistance;
extern double GlideSpeed; // pixels per second: every glide takes the same time
extern double GlideTick; // seconds per glide step
extern double GlideAngle;
extern std::int32_t MoveCount;
extern std::int32_t SecondCount;
extern QString MovesText;
extern QString TimeText;

inline bool cellAtHome(int c, int r)
{
    return TileTable[c][r].HomeColumn == c && TileTable[c][r].HomeRow == r;
}
