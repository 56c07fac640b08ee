// The status line's and the cells' texts.
#include "board/boardtexts.h"

#include "board/tilenumbers.h"
#include "localization/languagetexts.h"
#include "localization/localnumbers.h"

#include <QStringList>

// Turns the counts and cells of a Game into translated text, passing each number through
// localNumber() before it fills a placeholder. The status line is put together from the short
// formatters, while changeAnnouncement() compares two states of a game and reuses
// cellAccessibleName() for the cells that differ. No state is kept here between calls.
QString formatMovesText(int moves)
{
    return translateText(QStringLiteral("Moves: %1")).arg(localNumber(moves));
}

QString formatTimeText(int seconds)
{
    return translateText(QStringLiteral("(%1 sec)")).arg(localNumber(seconds));
}

QString formatHintsText(int hints)
{
    return translateText(QStringLiteral("Hints: %1")).arg(localNumber(hints));
}

QString statusText(const Game &game)
{
    if (!game.hasBoard())
        return QString();
    QString text;
    // Both must be zero for the short form: 0 moves after 5 seconds gives "Moves: 0 (5 sec)".
    if (game.moves() == 0 && game.seconds() == 0)
        text = formatMovesText(0);
    else
        text = formatMovesText(game.moves()) + QLatin1Char(' ')
            + (game.seconds() > 0 ? formatTimeText(game.seconds()) : QString());
    // trimmed() below drops the space left by an empty time part, so "Moves: 1 " becomes "Moves: 1
    // Hints: 1".
    if (game.hints() == 0)
        return text;
    // Two spaces set the count of hints apart from the moves and time.
    return text.trimmed() + QLatin1String("  ") + formatHintsText(game.hints());
}

// BoardView compares this name before and after a change to decide whether to send NameChanged, so
// whatever the name leaves out goes unreported there.
QString cellAccessibleName(const Game &game, Cell cell)
{
    if (!game.board().contains(cell))
        return translateText(QStringLiteral("Row %1, column %2"))
            .arg(localNumber(cell.row + 1), localNumber(cell.column + 1));
    QString text;
    // The order decides: a picked tile that is also home is called picked, not home.
    if (game.firstPick() == cell)
        text = translateText(QStringLiteral("Row %1, column %2, tile %3, picked"));
    else if (game.emptyCellOf(game.board()) == cell)
        return translateText(QStringLiteral("Row %1, column %2, empty"))
            .arg(localNumber(cell.row + 1), localNumber(cell.column + 1));
    else if (game.board().isHome(cell))
        text = translateText(QStringLiteral("Row %1, column %2, tile %3, home"));
    else
        text = translateText(QStringLiteral("Row %1, column %2, tile %3"));
    // The number comes from the part's home, so it travels with the tile, while row and column
    // stay the cell's.
    return text.arg(localNumber(cell.row + 1), localNumber(cell.column + 1),
        localNumber(tileNumber(game.board().homeOf(cell), game.geometry())));
}

QString changeAnnouncement(const Game &before, const Game &after)
{
    if (!after.hasBoard())
        return QString();
    QStringList said;
    // Another board (a deal, a resumed game) is no move: its cells are read
    // afresh.
    const bool sameBoard = before.hasBoard() && before.geometry() == after.geometry();
    if (sameBoard) {
        const BoardGeometry &g = after.geometry();
        for (int row = 0; row < g.rows; ++row) {
            for (int column = 0; column < g.columns; ++column) {
                const Cell cell {column, row};
                // Only the parts are compared, so a new pick alone adds nothing.
                if (before.board().homeOf(cell) != after.board().homeOf(cell))
                    said << cellAccessibleName(after, cell);
            }
        }
    }
    // A board already won before the change isn't announced again.
    if (after.isWon() && !(sameBoard && before.isWon()))
        said << translateText(QStringLiteral("You win!"));
    if (sameBoard && after.hints() > before.hints()) {
        if (const std::optional<Hint> hint = after.hint())
            said << translateText(QStringLiteral("Hint: tile %1, in row %2, column %3, belongs in row %4, column %5"))
                        .arg(localNumber(tileNumber(hint->home, after.geometry())), localNumber(hint->tile.row + 1),
                            localNumber(hint->tile.column + 1), localNumber(hint->home.row + 1),
                            localNumber(hint->home.column + 1));
    }
    return said.join(QStringLiteral("; "));
}
