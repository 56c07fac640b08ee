// The one number reader of the game's files (the saved game and the best
// results): what the game writes, and nothing looser.
#pragma once

#include <QStringView>

#include <optional>

// ASCII digits only (no sign, no blanks, no other script's digits), read as a
// number from `lowest` to `highest`; nothing when the text is anything else
// or the number lies outside that range.
std::optional<int> parseDecimal(QStringView text, int lowest, int highest);
