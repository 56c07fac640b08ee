// Fuzz target: the saved game's text with any content, taken up as at a
// start (beside a sound picture of the board's size), then played on.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "userdata/savedgame.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <set>

using fuzz::require;

namespace {
constexpr QSize BoardArea(600, 600);

// A text of ours holds the board as a permutation of its cells.
bool isPermutation(const Board &board)
{
    std::set<std::pair<int, int>> seen;
    for (int column = 0; column < board.columns(); ++column)
        for (int row = 0; row < board.rows(); ++row) {
            const Cell home = board.homeOf(Cell {column, row});
            if (!board.contains(home) || !seen.insert({home.column, home.row}).second)
                return false;
        }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A fresh folder for each input: a save that can't be used is set aside
    // beside itself, and the next input must not meet it.
    const QString folder = fuzz::scratchPath(QStringLiteral("data/"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    static const QByteArray picture = [] {
        QImage white(BoardArea, QImage::Format_RGB32);
        white.fill(Qt::white);
        return encodeSavedPicture(white);
    }();
    fuzz::writeFile(savedGameTextPath(folder), fuzz::bytesOf(data, size));
    fuzz::writeFile(savedGamePicturePath(folder), picture);

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    SavedGameRead read;
    try {
        read = readSavedGame(folder, BoardArea, now);
    } catch (const OsError &e) {
        fuzz::fail("a save in a writable folder is read or set aside", QString::fromUtf8(e.what()));
    }
    if (!read.saved) {
        // Never lost: both files moved aside, none left in the save's place.
        require(read.setAside.size() == 2, "a save that can't be used is set aside, text and picture");
        require(!QFileInfo::exists(savedGameTextPath(folder)) && !QFileInfo::exists(savedGamePicturePath(folder)),
            "a save set aside leaves no file in its place");
        for (const QString &path : read.setAside)
            require(QFileInfo::exists(path), "a file set aside is kept", path);
        return 0;
    }
    Game game = read.saved->game;
    require(game.hasBoard() && !game.isWon(), "a resumed game is on a board, not over");
    require(game.geometry().area == BoardArea, "a resumed game fills the board it was saved for");
    require(isPermutation(game.board()), "a resumed board holds every part once");
    require(read.saved->picture.size() == BoardArea, "the saved picture comes back");
    const QString text = game.toText();
    const std::optional<Game> again = Game::fromText(text);
    require(again && *again == game, "a resumed game's text reads back to the same game", text);

    // Undo as far as the history goes, then redo as many: the board and the
    // moves come back, unless a landing on the way won (a history may pass a
    // finished board).
    Game rewound = game;
    std::size_t undone = 0;
    while (rewound.undo()) {
        rewound.finishIfSolved();
        ++undone;
        require(isPermutation(rewound.board()), "an undone board holds every part once");
    }
    require(rewound.isWon() || (undone == game.history().size() && rewound.moves() == game.moves() - int(undone)),
        "undo goes back through the whole history, a move at a time");
    for (std::size_t k = 0; k < undone && rewound.redo(); ++k)
        rewound.finishIfSolved();
    require(rewound.isWon() || (rewound.board() == game.board() && rewound.moves() == game.moves()),
        "redo after undo comes back to the same board");

    // Play on, whatever the kind: the moves of the solution found here, each
    // one the rules take, and the win comes exactly once, at the end.
    require(game.hasHint(), "a resumed game has a move left to make");
    const std::vector<Step> plan = game.solution();
    require(!plan.empty() && plan.size() <= 20000, "a resumed game of any kind can be solved", game.toText());
    int wins = 0;
    for (const Step &step : plan) {
        require(!game.isWon(), "no move is left once the game is won");
        require(game.play(step), "every move of a solution can be made", game.toText());
        require(isPermutation(game.board()), "a move keeps every part once");
        if (game.finishIfSolved())
            ++wins;
    }
    require(game.isWon() && wins == 1, "a game played to the end is won exactly once", game.toText());
    // Restarted, the game is the deal again, when the deal is known.
    if (const std::optional<Game> restarted = game.restarted())
        require(restarted->moves() == 0 && restarted->board().homes() == game.dealtBoard().homes(),
            "a restart plays the deal again");
    return 0;
}
