// The saved game's files: reading, setting aside, and writing them.
#include "userdata/savedgame.h"

#include "common/errors.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"
#include "userdata/filewriter.h"
#include "userdata/userfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace {
// A saved 10 x 10 game is about 1.3 kB, and its moves for undo and redo at
// most 8 bytes each, MaxHistory of them; anything far larger is not ours.
constexpr qint64 MaxTextBytes = 64 * 1024;
// The picture is saved as decoded for the largest board the screen can
// show, in device pixels; no screen makes that more than this many times
// the board's units.
constexpr int SavedPictureMaxScale = 4;
// The largest picture file taken as ours: a picture of the largest board at
// the largest scale, 2400 x 2400 pixels, is at most 23 MB even as noise.
constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
const QByteArray PictureLinePrefix = QByteArrayLiteral("picture ");

// zlib's fastest level: on photos within 1 % of the size of its default
// level, at a quarter of the time.
constexpr int PictureQuality = 80;

// What a board without a picture shows: white. One pixel of it is stretched
// over the board like any picture.
const QImage &blankPicture()
{
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }();
    return blank;
}
QByteArray pictureHash(const QByteArray &pictureBytes)
{
    return QCryptographicHash::hash(pictureBytes, QCryptographicHash::Sha256).toHex();
}

// The text of a save: the game, then the line naming its picture.
QByteArray saveText(const Game &game, const QByteArray &hash)
{
    return game.toText().toUtf8() + PictureLinePrefix + hash + '\n';
}

// The game's text and the picture's hash of a save's text; the hash is empty
// for a save written before the line existed.
std::pair<QByteArray, QByteArray> splitSaveText(const QByteArray &text)
{
    QByteArray body = text;
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    const qsizetype lineStart = body.lastIndexOf('\n') + 1;
    if (!body.mid(lineStart).startsWith(PictureLinePrefix))
        return {text, QByteArray()};
    return {body.left(lineStart), body.mid(lineStart + PictureLinePrefix.size()).trimmed()};
}

// The save's text on disk; empty when there is none or it can't be read.
QByteArray textOnDisk(const QString &path)
{
    try {
        return readSmallFile(path, MaxTextBytes).value_or(QByteArray());
    } catch (const std::exception &) {
        return QByteArray();
    }
}

// Which file stands at `path`: its device, inode, size and time. A file
// replaced by a rename is another inode, so the same identity means the same
// bytes as when it was last looked at. Empty when there is none.
QByteArray fileIdentity(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + ':'
        + QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec));
}

// True when the file at `path` is the picture of `hash` (never for an empty hash).
bool pictureOnDiskIs(const QString &path, const QByteArray &hash)
{
    try {
        const std::optional<QByteArray> bytes = readSmallFile(path, MaxPictureBytes);
        return bytes && !hash.isEmpty() && pictureHash(*bytes) == hash;
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

QString savedGameTextPath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("saved-game.txt");
}

QString savedGamePicturePath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("saved-game.png");
}

QByteArray encodeSavedPicture(const QImage &picture)
{
    return encodeSavedPicture(HeldPicture(picture));
}

QByteArray encodeSavedPicture(const HeldPicture &picture)
{
    QString error;
    QByteArray bytes = picture.png(PictureQuality, &error);
    if (bytes.isEmpty())
        throw OsError(
            EIO, translateText(QStringLiteral("Cannot save the picture of the game. %1")).arg(error).toStdString());
    return bytes;
}

SavedGameRead readSavedGame(const QString &dataFolder, QSize boardArea, const QDateTime &now)
{
    SavedGameRead read;
    const QString textPath = savedGameTextPath(dataFolder);
    const QString picturePath = savedGamePicturePath(dataFolder);
    std::optional<Game> game;
    SaveStamp stamp;
    try {
        const std::optional<QByteArray> text = readSmallFile(textPath, MaxTextBytes);
        if (!text)
            return read;
        stamp.text = *text;
        QByteArray gameText;
        std::tie(gameText, stamp.pictureHash) = splitSaveText(*text);
        game = Game::fromText(QString::fromUtf8(gameText));
    } catch (const DecodeError &) {
        // Too large to be ours, a folder, or not to be read: set aside below.
    }
    QImage picture;
    if (game && game->hasBoard() && !game->isWon() && game->geometry().area == boardArea) {
        // The file is ours, but anyone may have put another there: it gets
        // the checks of any picture before a decoder trusts its lengths.
        // Read once: the bytes hashed are the bytes decoded.
        try {
            const std::optional<QByteArray> bytes = readSmallFile(picturePath, MaxPictureBytes);
            const QByteArray hash = bytes ? pictureHash(*bytes) : QByteArray();
            // Another copy's picture, written over this save's: never
            // mixed with this text.
            if (bytes && (stamp.pictureHash.isEmpty() || stamp.pictureHash == hash)) {
                picture = decodePicture(PictureSource(*bytes), boardArea * SavedPictureMaxScale);
                stamp.pictureHash = hash;
            }
        } catch (const DecodeError &) {
            // Unusable: set aside below.
        }
    }
    if (!picture.isNull()) {
        read.saved = SavedGame {std::move(*game), std::move(picture), std::move(stamp)};
        return read;
    }
    read.setAside << setFileAside(textPath, now);
    if (QFileInfo::exists(picturePath) || QFileInfo(picturePath).isSymLink())
        read.setAside << setFileAside(picturePath, now);
    return read;
}

// What the writer's thread knows of the files on disk.
struct SavedGameWriter::State {
    qint64 pictureKey = 0; // cacheKey() of the picture whose hash is below; 0 for none
    QByteArray pictureHash; // of the picture file this writer wrote or adopted; empty for none
    QByteArray pictureFile; // which file held it when last looked at (see fileIdentity()); empty: unknown
    QByteArray ownText; // the save this writer wrote or adopted; empty for none
};

namespace {
// A folder (or a file we may not read) where a file of the save goes can't
// be replaced, and can't be ours: it is set aside as reading does, so that
// the save can go there.
void setAsideIfUnusable(const QString &path)
{
    try {
        readSmallFile(path, 0);
    } catch (const UnusableFileError &) {
        setFileAside(path, QDateTime::currentDateTime());
    } catch (const std::exception &) {
        // A file of ours, larger than nothing, or something the write refuses.
    }
}

// The folder ready for a write: there again when the player removed it.
void prepareFolder(const QString &folder, const QString &path)
{
    makeFolderIfMissing(folder);
    setAsideIfUnusable(path);
}
} // namespace

SavedGameWriter::SavedGameWriter(QString dataFolder, FileWriter &writer)
    : m_dataFolder(std::move(dataFolder))
    , m_writer(writer)
    , m_state(std::make_shared<State>())
{
}

void SavedGameWriter::preparePicture(const HeldPicture &picture)
{
    if (picture.isNull() || picture.key() == m_pictureKey)
        return;
    m_pictureKey = picture.key();
    // The work has its own copy: QImage and QByteArray share their data safely and nobody
    // changes them in place.
    m_writer.enqueue(savedGamePicturePath(m_dataFolder), [state = m_state, picture, folder = m_dataFolder] {
        state->pictureKey = 0;
        state->pictureHash.clear();
        state->pictureFile.clear();
        const QByteArray bytes = encodeSavedPicture(picture);
        const QString path = savedGamePicturePath(folder);
        prepareFolder(folder, path);
        const DataFolderLock lock(folder);
        // Another copy's save needs its picture until it is resumed; this
        // one is then written at the save.
        const QByteArray text = textOnDisk(savedGameTextPath(folder));
        if (!text.isEmpty() && text != state->ownText)
            return QVariant();
        writeFileAtomically(path, bytes);
        state->pictureKey = picture.key();
        state->pictureHash = pictureHash(bytes);
        state->pictureFile = fileIdentity(path);
        return QVariant();
    });
}

void SavedGameWriter::adoptSave(const HeldPicture &picture, const SaveStamp &stamp)
{
    m_pictureKey = picture.key();
    m_writer.enqueue(
        savedGameTextPath(m_dataFolder) + QStringLiteral("#adopt"), [state = m_state, key = picture.key(), stamp] {
            state->pictureKey = key;
            state->pictureHash = stamp.pictureHash;
            // Looked at afresh at the first save: the file may have changed
            // since it was read.
            state->pictureFile.clear();
            state->ownText = stamp.text;
            return QVariant();
        });
}

void SavedGameWriter::save(const Game &game, const HeldPicture &shown, Done done)
{
    const HeldPicture picture = shown.isNull() ? HeldPicture(blankPicture()) : shown;
    m_pictureKey = picture.key();
    m_writer.enqueue(
        savedGameTextPath(m_dataFolder),
        [state = m_state, game, picture, folder = m_dataFolder] {
            const QString picturePath = savedGamePicturePath(folder);
            const QString textPath = savedGameTextPath(folder);
            prepareFolder(folder, picturePath);
            setAsideIfUnusable(textPath);
            const DataFolderLock lock(folder);
            // Written earlier, but gone or replaced since (a tidy player,
            // another copy of the game): written again, as the text names
            // it. The same file as last time needs no reading and hashing.
            const bool ours = state->pictureKey == picture.key();
            const bool unchanged
                = ours && !state->pictureFile.isEmpty() && fileIdentity(picturePath) == state->pictureFile;
            if (!unchanged && !(ours && pictureOnDiskIs(picturePath, state->pictureHash))) {
                state->pictureKey = 0;
                const QByteArray bytes = encodeSavedPicture(picture);
                writeFileAtomically(picturePath, bytes);
                state->pictureKey = picture.key();
                state->pictureHash = pictureHash(bytes);
            }
            state->pictureFile = fileIdentity(picturePath);
            const QByteArray text = saveText(game, state->pictureHash);
            writeFileAtomically(textPath, text);
            state->ownText = text;
            return QVariant();
        },
        std::move(done));
}

void SavedGameWriter::discardGame(Done done)
{
    m_writer.enqueue(
        savedGameTextPath(m_dataFolder),
        [state = m_state, folder = m_dataFolder] {
            const DataFolderLock lock(folder);
            const QString textPath = savedGameTextPath(folder);
            // Another copy's save, written since this one was made or
            // resumed, stays.
            if (!state->ownText.isEmpty() && textOnDisk(textPath) == state->ownText)
                removeFileIfPresent(textPath);
            state->ownText.clear();
            return QVariant();
        },
        std::move(done));
}

std::function<void()> SavedGameWriter::discardAllWork()
{
    m_pictureKey = 0;
    return [state = m_state, folder = m_dataFolder] {
        state->pictureKey = 0;
        state->pictureHash.clear();
        state->pictureFile.clear();
        const DataFolderLock lock(folder);
        const QString textPath = savedGameTextPath(folder);
        const QByteArray text = textOnDisk(textPath);
        const bool own = !text.isEmpty() && text == state->ownText;
        state->ownText.clear();
        if (own)
            removeFileIfPresent(textPath);
        // The picture of another copy's save stays with it.
        if (!QFileInfo::exists(textPath))
            removeFileIfPresent(savedGamePicturePath(folder));
    };
}

void SavedGameWriter::discardAll(Done done)
{
    m_writer.enqueue(
        savedGameTextPath(m_dataFolder) + QStringLiteral("#all"),
        [work = discardAllWork()] {
            work();
            return QVariant();
        },
        std::move(done));
}
