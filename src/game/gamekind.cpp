/*
 * Turns a game kind into its stored name and back; reading compares against the names that writing
 * gives, so the two directions agree.
 */
#include "game/gamekind.h"

QString gameKindName(GameKind kind)
{
    switch (kind) {
    case GameKind::Slide: return QStringLiteral("slide");
    case GameKind::Shift: return QStringLiteral("shift");
    case GameKind::Swap: break;
    }
    return QStringLiteral("swap");
}

std::optional<GameKind> gameKindFromName(QStringView name)
{
    for (GameKind kind : AllGameKinds) {
        if (name == gameKindName(kind))
            return kind;
    }
    return std::nullopt;
}
