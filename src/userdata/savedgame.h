// A game put away when the player quits, and taken up again at the next start.
//
// Two files in the data folder:
//   saved-game.txt  the game in Game::toText()'s form (board size, where each
//                   part stands, the first pick, moves, seconds, hints, and
//                   the moves that undo and redo go through); its first line
//                   "tilvaro-game 2" names the format's version, and a save
//                   of version 1 (without hints and moves) still resumes
//   saved-game.png  the picture as it was decoded for the board: for the
//                   largest board the screen can show, in device pixels
// The text ends with a line "picture <SHA-256 of saved-game.png, in hex>",
// so a text is never resumed with a picture another copy of the game wrote
// meanwhile; a save of an earlier version without that line still resumes.
// The text is the save: without it the picture means nothing. Encoding the
// picture takes far longer than a player should wait at quitting, and it does
// not change during a game, so it is written in the background as the game
// begins; quitting then only writes the text.
#pragma once

#include "game/game.h"
#include "picture/heldpicture.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

QString savedGameTextPath(const QString &dataFolder);
QString savedGamePicturePath(const QString &dataFolder);

// The picture as saved-game.png holds it; throws OsError when it can't be
// encoded.
QByteArray encodeSavedPicture(const QImage &picture);
// The same of a held picture: a packed one as it is packed.
QByteArray encodeSavedPicture(const HeldPicture &picture);

// What ties a save on disk to the copy of the game that wrote or resumed it.
struct SaveStamp {
    QByteArray text; // saved-game.txt as written or read
    QByteArray pictureHash; // SHA-256 of saved-game.png, in hex
};

struct SavedGame {
    Game game;
    QImage picture;
    SaveStamp stamp;
};

struct SavedGameRead {
    std::optional<SavedGame> saved; // a game in progress, with its picture
    QStringList setAside; // where the files of a save that can't be used went
};

// The saved game in the folder, if there is one. A save that can't be used
// (damaged or cut text, a later format, a game that is over, a board of
// another area than `boardArea`, a missing or damaged picture, a picture
// other than the one the text names, a file that is a folder or may not be
// read) is set aside at `now`, both files, and nothing is returned. Throws
// OsError when a file can't be read (a FIFO or a device in its place) or set
// aside.
SavedGameRead readSavedGame(const QString &dataFolder, QSize boardArea, const QDateTime &now);

class FileWriter;

// Writes and removes the saved game of one data folder, on the program's
// FileWriter: each call queues its work and returns at once, and the writer
// makes the writes in the order asked, the latest of each file. Encoding the
// picture happens there too. Use it on the writer's owner's thread.
//
// Copies of the game sharing the folder take turns under its DataFolderLock,
// and each removes only the save it wrote or resumed itself: a save another
// copy wrote meanwhile stays, with its picture, for the next start. Saving
// replaces whatever save is there: the copy that quits last keeps its game.
// A data folder that went away is made again; a folder or another file that
// can't be ours in the place of a file is set aside, as reading does.
class SavedGameWriter {
public:
    using Done = std::function<void(const QVariant &result, const QString &failure)>;

    SavedGameWriter(QString dataFolder, FileWriter &writer);
    SavedGameWriter(const SavedGameWriter &) = delete;
    SavedGameWriter &operator=(const SavedGameWriter &) = delete;

    // Writes `picture` as saved-game.png ahead of the save, unless that very
    // picture (the same HeldPicture::key()) is written or on its way. A failure
    // waits for the save, which writes it again.
    void preparePicture(const HeldPicture &picture);
    // The files hold `picture` and the save stamped `stamp` (a game just
    // resumed from them); this writer may remove that save.
    void adoptSave(const HeldPicture &picture, const SaveStamp &stamp);
    // Saves `game` (at rest) with `picture` (null for a board without one,
    // saved as white): the picture first when the file does not hold it,
    // then the text. `done` hears how it went.
    void save(const Game &game, const HeldPicture &picture, Done done = {});
    // Removes the save (the text) this writer wrote or adopted; the prepared
    // picture stays for the next game on it.
    void discardGame(Done done = {});
    // Removes the save this writer wrote or adopted, and the picture unless
    // another copy's save is there.
    void discardAll(Done done = {});
    // discardAll() as work for the writer's thread, to run within a larger
    // turn there (a win's record); throws OsError when a file stays.
    std::function<void()> discardAllWork();

    const QString &dataFolder() const { return m_dataFolder; }

private:
    struct State;

    QString m_dataFolder;
    FileWriter &m_writer;
    std::shared_ptr<State> m_state; // touched on the writer's thread only
    qint64 m_pictureKey = 0; // HeldPicture::key() of the picture on disk or on its way; 0 for none
};
