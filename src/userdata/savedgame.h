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

#include "common/backgroundjob.h"
#include "game/game.h"

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

QString savedGameTextPath(const QString &dataFolder);
QString savedGamePicturePath(const QString &dataFolder);

// The game as it will stand once the glide in flight has landed: the form a
// game is saved in, since a glide is not worth resuming halfway. A game
// without a glide comes back as it is. The landing may win the game.
Game gameAtRest(Game game);

// The picture as saved-game.png holds it; throws OsError when it can't be
// encoded.
QByteArray encodeSavedPicture(const QImage &picture);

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

// How long a SavedGameWriter that goes away waits for a picture still being
// written; the file is replaced whole, so one given up on does no harm.
inline constexpr int PictureExitWaitMs = 5000;

// Writes and removes the saved game of one data folder, the picture ahead of
// time on a BackgroundJob. Use it on a thread with an event loop (the GUI
// thread); nothing waits for that loop, though.
//
// Copies of the game sharing the folder take turns under its DataFolderLock,
// and each removes only the save it wrote or resumed itself: a save another
// copy wrote meanwhile stays, with its picture, for the next start. Saving
// replaces whatever save is there: the copy that quits last keeps its game.
class SavedGameWriter {
public:
    explicit SavedGameWriter(QString dataFolder);
    // Waits up to PictureExitWaitMs for a picture still being written.
    ~SavedGameWriter();
    SavedGameWriter(const SavedGameWriter &) = delete;
    SavedGameWriter &operator=(const SavedGameWriter &) = delete;

    // Starts writing `picture` as saved-game.png in the background, unless
    // that very picture (the same QImage data) is written or being written.
    void preparePicture(const QImage &picture);
    // The files hold `picture` and the save stamped `stamp` (a game just
    // resumed from them); this writer may remove that save.
    void adoptSave(const QImage &picture, const SaveStamp &stamp);
    // Saves `game` (at rest) with `picture` (null for a board without one,
    // saved as white): waits for the picture, writing it now if it was not
    // prepared, then writes the text. Throws OsError.
    void save(const Game &game, const QImage &picture);
    // Removes the save (the text) this writer wrote or adopted; the prepared
    // picture stays for the next game on it. Throws OsError when the file
    // stays.
    void discardGame();
    // Removes the save this writer wrote or adopted, and the picture unless
    // another copy's save is there. Throws OsError when a file stays.
    void discardAll();

    const QString &dataFolder() const { return m_dataFolder; }

private:
    // Waits for the background write; what it threw, if anything.
    std::exception_ptr finishPictureWrite();

    QString m_dataFolder;
    qint64 m_pictureKey = 0; // QImage::cacheKey() of the picture on disk or on its way; 0 for none
    QByteArray m_pictureHash; // of the picture file this writer wrote or adopted; empty for none
    QByteArray m_pictureFile; // which file held it when last looked at (see fileIdentity()); empty: unknown
    QByteArray m_ownText; // the save this writer wrote or adopted; empty for none
    std::unique_ptr<BackgroundJob> m_pictureWrite;
    std::exception_ptr m_pictureError;
};
