// Choices that come back at the next start: the board size of the last
// Start Game, the folder of the last picture chosen, whether a picture that
// is not square is cut to a square, the window's size, the glide speed, the
// tile numbers and the kind of game, kept in the settings as Setting::Columns,
// Rows, PictureFolder, SquarePart, WindowWidth, WindowHeight,
// GlideMilliseconds, TileNumbers, GameKind and TurnedTiles
// (userdata/settings.h).
#pragma once

#include "game/gamekind.h"
#include "userdata/bestresults.h"

#include <QSize>
#include <QString>

#include <optional>

// Remembering is a convenience: a settings file that can't be read gives the
// defaults back and keeps play going. A choice is written in the background
// by the program's FileWriter (userdata/filewriter.h), read back as made
// meanwhile; one that can't be stored is reported by the writer's
// choiceNotKept() for the window to say. Without a writer it is written at
// once, and a failure throws OsError.

// The size of the last Start Game; nothing when none was remembered or the
// stored counts are not 2 to 10.
std::optional<BoardSize> readRememberedBoardSize();
void writeRememberedBoardSize(BoardSize size);

// The main window's client size at the last quit; nothing when none was
// remembered or the stored size is not positive.
std::optional<QSize> readRememberedWindowSize();
void writeRememberedWindowSize(QSize size);

// The remembered folder while it still exists; empty otherwise.
QString readRememberedPictureFolder();
// Remembers the folder that holds the picture file at `picturePath`.
void writeRememberedPictureFolder(const QString &picturePath);

// Whether to ask before a game with moves is thrown away; yes unless the
// player said not to (Setting::AskBeforeAbandoning).
bool readAskBeforeAbandoning();
void writeAskBeforeAbandoning(bool ask);

// Whether a picture that is not square is shown by a square part the player
// chooses; no (stretched over the board) unless the player said so.
bool readUseSquarePart();
void writeUseSquarePart(bool use);

// How long a glide takes: NormalGlideMs unless the player chose
// QuickGlideMs (Game > Glide Speed).
int readGlideDuration();
void writeGlideDuration(int milliseconds);

// Whether the tiles show their numbers (Game > Show Tile Numbers); no unless
// the player said so.
bool readShowTileNumbers();
void writeShowTileNumbers(bool show);
// The kind of game Start Game deals (Game > Kind of Game): Swap unless the
// player chose another.
GameKind readGameKind();
void writeGameKind(GameKind kind);
// Whether Swap deals its tiles turned too (Game > Turned Tiles).
bool readTurnedTiles();
void writeTurnedTiles(bool turned);
