// The pictures the player played most recently, which of the game's own
// pictures was chosen last and which group of the picture chooser was used
// last: their small text file in the data folder, and the keeper that holds
// them for the window and writes them whole through the game's writer.
#pragma once

#include "game/boardgeometry.h"
#include "picture/picturechoice.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class FileWriter;

// One picture played: its file as the system spells it (bytes that need not
// be UTF-8), the board size it was last played at and whether a game of it
// was won.
struct RecentPicture {
    QByteArray nativePath;
    BoardSize size;
    bool won = false;
    bool operator==(const RecentPicture &) const = default;
};

struct PictureChoices {
    QList<RecentPicture> recent; // newest first, at most RecentPicturesMax
    QString collectionPicture; // file name of the game's picture chosen last
    PictureGroup lastGroup = PictureGroup::Collection;
    bool operator==(const PictureChoices &) const = default;
};

inline constexpr int RecentPicturesMax = 24;

// `played` at the front of `recent`: an entry of the same file moves there
// (keeping what it knew of a win), and the oldest beyond RecentPicturesMax
// drop off. Returns the entries that dropped off.
QList<RecentPicture> putFirst(QList<RecentPicture> &recent, const RecentPicture &played);

// The file, UTF-8 text:
//   Tilvaro recent pictures 1
//   group recent
//   collection balloons.png
//   picture 4 4 won /home/ana/Pictures/cat%20on%20a%20wall.jpg
//   picture 3 5 - /home/ana/.local/share/Tambrix/Tilvaro/pasted/pasted-20270104-101010-123.png
// Paths are percent-encoded bytes, so that any name (spaces, line breaks,
// bytes that are no UTF-8) comes back as it was. A later format raises the
// number on the first line.
inline constexpr int RecentPicturesVersion = 1;
QString pictureChoicesToText(const PictureChoices &choices);
// On any fault (another first line, a later version, a line it does not
// know, more pictures than kept) returns nothing and says why in `error`.
std::optional<PictureChoices> pictureChoicesFromText(const QString &text, QString *error = nullptr);

// The chooser's entries of the recent pictures: each titled by its file's
// name ("Pasted picture" for a paste kept in `dataFolder`), with its board
// size and whether it was won.
QList<ChooserEntry> recentEntries(const QList<RecentPicture> &recent, const QString &dataFolder);

// "recent-pictures.txt" in the data folder.
QString pictureChoicesPath(const QString &dataFolder);
// Where pasted pictures are kept as files, so they can be played again.
QString pastedPicturesFolder(const QString &dataFolder);

struct LoadedPictureChoices {
    PictureChoices choices;
    QString setAsidePath; // where an unusable file went; empty when there was none
};
// The choices in the file at `path`: empty when it does not exist; a file
// that can't be used is set aside at `now`. Throws OsError when the file
// can't be read or set aside.
LoadedPictureChoices loadPictureChoices(const QString &path, const QDateTime &now);

// Holds the choices for the window. The file is read once, on the writer's
// thread, and every change writes it whole through the same writer, in
// order, so the window's thread never touches the disk for it. Changes made
// before the read is back are made again on what it read.
class RecentPicturesKeeper : public QObject {
    Q_OBJECT
public:
    RecentPicturesKeeper(const QString &dataFolder, FileWriter &writer, QObject *parent = nullptr);

    const PictureChoices &choices() const { return m_choices; }
    // Whether the file has been read (or found missing or unusable).
    bool isRead() const { return m_read; }

    // A picture from a file now stands on the board at `size`.
    void filePlayed(const QByteArray &nativePath, BoardSize size);
    // A pasted picture now stands on the board: kept as a file of its own
    // in the data folder (written by the writer: the encoded bytes as they
    // came, or `image` as PNG when only an image came) and remembered.
    void pastePlayed(const QByteArray &encoded, const QImage &image, BoardSize size);
    // A picture without a file of the player's (the start-up picture): wins
    // count for no entry until the next one.
    void otherPicturePlayed();
    // A new game at `size` of the picture on the board.
    void gameStarted(BoardSize size);
    void gameWon(BoardSize size);
    void setLastGroup(PictureGroup group);
    void setCollectionPicture(const QString &fileName);

signals:
    // The choices changed, or were read.
    void changed();
    // The file could not be used and was set aside there.
    void setAside(const QString &path);

private:
    void readBack(const QVariant &result, const QString &failure);
    void change(const std::function<void(PictureChoices &)> &edit);
    void write(const QList<RecentPicture> &dropped);

    QString m_dataFolder;
    FileWriter &m_writer;
    PictureChoices m_choices;
    bool m_read = false;
    // Edits made before the read came back.
    QList<std::function<void(PictureChoices &)>> m_early;
    // The entry a win counts for; empty when the picture has no file of ours.
    QByteArray m_current;
    int m_pastes = 0;
};
