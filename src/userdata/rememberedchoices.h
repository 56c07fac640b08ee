// Choices that come back at the next start: the board size of the last
// Start Game, the folder of the last picture chosen and the glide speed, kept
// in the settings as Setting::Columns, Rows, PictureFolder and
// GlideMilliseconds (userdata/settings.h).
#pragma once

#include "userdata/bestresults.h"

#include <QString>

#include <optional>

// Remembering is a convenience: a settings file that can't be read or
// written gives the defaults back and keeps play going, without a message.

// The size of the last Start Game; nothing when none was remembered or the
// stored counts are not 2 to 10.
std::optional<BoardSize> readRememberedBoardSize();
void writeRememberedBoardSize(BoardSize size);

// The remembered folder while it still exists; empty otherwise.
QString readRememberedPictureFolder();
// Remembers the folder that holds the picture file at `picturePath`.
void writeRememberedPictureFolder(const QString &picturePath);

// Whether to ask before a game with moves is thrown away; yes unless the
// player said not to (Setting::AskBeforeAbandoning).
bool readAskBeforeAbandoning();
void writeAskBeforeAbandoning(bool ask);

// How long a glide takes: NormalGlideMs unless the player chose
// QuickGlideMs (Game > Glide Speed).
int readGlideDuration();
void writeGlideDuration(int milliseconds);
