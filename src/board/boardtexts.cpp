// The status line's and the cells' texts.
#include "board/boardtexts.h"

#include "localization/languagetexts.h"

QString formatMovesText(int moves)
{
    return translateText(QStringLiteral("Moves: %1")).arg(moves);
}

QString formatTimeText(int seconds)
{
    return translateText(QStringLiteral("(%1 sec)")).arg(seconds);
}

QString formatHintsText(int hints)
{
    return translateText(QStringLiteral("Hints: %1")).arg(hints);
}

QString statusText(const Game &game)
{
    if (!game.hasBoard())
        return QString();
    QString text;
    if (game.moves() == 0 && game.seconds() == 0)
        text = formatMovesText(0);
    else
        text = formatMovesText(game.moves()) + QLatin1Char(' ')
            + (game.seconds() > 0 ? formatTimeText(game.seconds()) : QString());
    if (game.hints() == 0)
        return text;
    // Two spaces set the count of hints apart from the moves and time.
    return text.trimmed() + QLatin1String("  ") + formatHintsText(game.hints());
}

QString cellAccessibleName(const Game &game, Cell cell)
{
    QString text;
    if (game.firstPick() == cell)
        text = translateText(QStringLiteral("Row %1, column %2, picked"));
    else if (game.emptyCellOf(game.board()) == cell)
        text = translateText(QStringLiteral("Row %1, column %2, empty"));
    else if (game.board().contains(cell) && game.board().isHome(cell))
        text = translateText(QStringLiteral("Row %1, column %2, home"));
    else
        text = translateText(QStringLiteral("Row %1, column %2"));
    return text.arg(cell.row + 1).arg(cell.column + 1);
}
