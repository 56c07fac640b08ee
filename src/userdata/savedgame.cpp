// The saved game's files: reading, setting aside, and writing them.
#include "userdata/savedgame.h"

#include "common/errors.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"
#include "userdata/userfiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>

namespace {
// A saved 10 x 10 game is about 1.3 kB; anything far larger is not ours.
constexpr qint64 MaxTextBytes = 64 * 1024;
// The picture is saved at the board's size in device pixels; no screen
// scales the board by more than this.
constexpr int SavedPictureMaxScale = 4;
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
} // namespace

QString savedGameTextPath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("saved-game.txt");
}

QString savedGamePicturePath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("saved-game.png");
}

Game gameAtRest(Game game)
{
    // A glide lands on its 34th step; the bound only guards against a
    // glide that never would.
    for (int step = 0; step < 10000 && game.advanceGlide() == Game::StepResult::Stepped; ++step) { }
    return game;
}

QByteArray encodeSavedPicture(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(PictureQuality);
    if (!writer.write(picture))
        throw OsError(EIO,
            translateText(QStringLiteral("Cannot save the picture of the game. %1"))
                .arg(writer.errorString())
                .toStdString());
    return bytes;
}

SavedGameRead readSavedGame(const QString &dataFolder, QSize boardArea, const QDateTime &now)
{
    SavedGameRead read;
    const QString textPath = savedGameTextPath(dataFolder);
    const QString picturePath = savedGamePicturePath(dataFolder);
    std::optional<Game> game;
    try {
        const std::optional<QByteArray> text = readSmallFile(textPath, MaxTextBytes);
        if (!text)
            return read;
        game = Game::fromText(QString::fromUtf8(*text));
        // Nothing of ours saves a glide in flight, but one would stand still
        // for ever: land it.
        if (game)
            game = gameAtRest(std::move(*game));
    } catch (const DecodeError &) {
        // Too large to be ours: set aside below.
    }
    QImage picture;
    if (game && game->hasBoard() && !game->isWon() && game->geometry().area == boardArea) {
        // The file is ours, but anyone may have put another there: it gets
        // the checks of any picture before a decoder trusts its lengths.
        try {
            picture = decodePicture(PictureSource(picturePath), boardArea * SavedPictureMaxScale);
        } catch (const PictureError &) {
            // Unusable: set aside below.
        }
    }
    if (!picture.isNull()) {
        read.saved = SavedGame {std::move(*game), std::move(picture)};
        return read;
    }
    read.setAside << setFileAside(textPath, now);
    if (QFileInfo::exists(picturePath))
        read.setAside << setFileAside(picturePath, now);
    return read;
}

SavedGameWriter::SavedGameWriter(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
{
}

SavedGameWriter::~SavedGameWriter()
{
    // A job still running waits up to PictureExitWaitMs as it goes, before
    // the members its handler writes.
    m_pictureWrite.reset();
}

std::exception_ptr SavedGameWriter::finishPictureWrite()
{
    if (m_pictureWrite) {
        // Its `failed`, if any, comes from here at the latest.
        m_pictureWrite->wait(-1);
        m_pictureWrite.reset();
    }
    return m_pictureError;
}

void SavedGameWriter::preparePicture(const QImage &picture)
{
    if (picture.isNull() || (picture.cacheKey() == m_pictureKey && !m_pictureError))
        return;
    // Two writers renaming over the same file could land in either order.
    finishPictureWrite();
    m_pictureError = nullptr;
    m_pictureKey = picture.cacheKey();
    // The job works on its own copies: QImage shares its pixels safely and
    // nobody changes them in place.
    m_pictureWrite = std::make_unique<BackgroundJob>(
        [picture, path = savedGamePicturePath(m_dataFolder)](const BackgroundJob::Control &) {
            writeFileAtomically(path, encodeSavedPicture(picture));
            return QVariant();
        },
        PictureExitWaitMs);
    QObject::connect(m_pictureWrite.get(), &BackgroundJob::failed,
        [this](const std::exception_ptr &error) { m_pictureError = error; });
    m_pictureWrite->start();
}

void SavedGameWriter::adoptPicture(const QImage &picture)
{
    finishPictureWrite();
    m_pictureError = nullptr;
    m_pictureKey = picture.cacheKey();
}

void SavedGameWriter::save(const Game &game, const QImage &shown)
{
    const QImage &picture = shown.isNull() ? blankPicture() : shown;
    preparePicture(picture);
    if (const std::exception_ptr error = finishPictureWrite()) {
        // Tried afresh at the next save.
        m_pictureKey = 0;
        std::rethrow_exception(error);
    }
    // Written earlier, but gone since (a tidy player, another copy of the game).
    const QString picturePath = savedGamePicturePath(m_dataFolder);
    if (!QFileInfo::exists(picturePath))
        writeFileAtomically(picturePath, encodeSavedPicture(picture));
    writeFileAtomically(savedGameTextPath(m_dataFolder), game.toText().toUtf8());
}

void SavedGameWriter::discardGame()
{
    removeFileIfPresent(savedGameTextPath(m_dataFolder));
}

void SavedGameWriter::discardAll()
{
    // Its errors no longer matter: the picture goes anyway.
    finishPictureWrite();
    m_pictureError = nullptr;
    m_pictureKey = 0;
    removeFileIfPresent(savedGameTextPath(m_dataFolder));
    removeFileIfPresent(savedGamePicturePath(m_dataFolder));
}
