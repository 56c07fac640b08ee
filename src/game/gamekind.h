// The ways to play a board, as the settings, saves and best results name
// them. Each kind has its own moves and its own idea of a solved board; the
// rules of each live beside the board.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

enum class GameKind {
    Swap, // two picked tiles change places
    Slide, // one tile taken away; the tiles in the gap's row or column slide into it
    Shift, // a whole row or column turns round by one cell
};

// The kinds in the order the menu lists them.
inline constexpr GameKind AllGameKinds[] = {GameKind::Swap, GameKind::Slide, GameKind::Shift};

// "swap", "slide" or "shift": the name stored in files, never translated.
QString gameKindName(GameKind kind);
// Reads gameKindName()'s form (exactly, lower case); nothing for any other text.
std::optional<GameKind> gameKindFromName(QStringView name);
