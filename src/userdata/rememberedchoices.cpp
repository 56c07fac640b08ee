// The remembered board size, picture folder and other choices, in the
// settings file.
#include "userdata/rememberedchoices.h"

#include "game/boardgeometry.h"
#include "game/game.h"
#include "userdata/filewriter.h"
#include "userdata/settings.h"

#include <QFileInfo>

#include <exception>

namespace {
// Both ends count as valid. The settings' default of 0 lies outside the range, so a count that was
// never stored fails here just as a damaged one does.
bool isBoardCount(int n)
{
    return n >= MinBoardCount && n <= MaxBoardCount;
}

// Queued on the program's writer, which reports a failure for the window to
// show; without a writer (a test's set-up) written at once, throwing.
void remember(const QMap<QString, QString> &values)
{
    // The writer is looked up again when the failure arrives, not captured here, because the
    // callback can run long after this call and the writer may be gone by then. Without a writer
    // the callback is never used: the exception goes straight to the caller.
    changeProgramSettings(values, [](const QString &why) {
        if (FileWriter *writer = FileWriter::active())
            writer->reportChoiceNotKept(why);
    });
}

QString key(IntegerSetting setting)
{
    return QString::fromLatin1(setting.key);
}
QString key(TextSetting setting)
{
    return QString::fromLatin1(setting.key);
}
} // namespace

std::optional<BoardSize> readRememberedBoardSize()
{
    // Opening can throw as well as reading, so both stand inside the try. Either failure ends at
    // the same empty result as a size never stored.
    try {
        const Settings settings = openSettings();
        const BoardSize size {settings.read(Setting::Columns), settings.read(Setting::Rows)};
        // One bad count discards the pair: 4 columns with the rows missing reads as 4 and 0, and
        // nothing is returned.
        if (isBoardCount(size.columns) && isBoardCount(size.rows))
            return size;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void writeRememberedBoardSize(BoardSize size)
{
    // Both counts go in one map and so form one change. Two separate changes could fail
    // independently and leave the columns of one size beside the rows of another.
    remember(
        {{key(Setting::Columns), QString::number(size.columns)}, {key(Setting::Rows), QString::number(size.rows)}});
}

std::optional<QSize> readRememberedWindowSize()
{
    try {
        const Settings settings = openSettings();
        const QSize size(settings.read(Setting::WindowWidth), settings.read(Setting::WindowHeight));
        // A missing width or height reads as 0, so half a size counts as none.
        if (size.width() > 0 && size.height() > 0)
            return size;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void writeRememberedWindowSize(QSize size)
{
    remember({{key(Setting::WindowWidth), QString::number(size.width())},
        {key(Setting::WindowHeight), QString::number(size.height())}});
}

QString readRememberedPictureFolder()
{
    try {
        const QString folder = openSettings().read(Setting::PictureFolder);
        // The folder is checked at each read and the stored value is left alone, so a folder that
        // is missing now is offered again once it is back.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    } catch (const std::exception &) {
    }
    return QString();
}

void writeRememberedPictureFolder(const QString &picturePath)
{
    // absolutePath() drops the file name: "/home/a/cat.png" is stored as "/home/a". A relative
    // path is resolved against the current directory.
    remember({{key(Setting::PictureFolder), QFileInfo(picturePath).absolutePath()}});
}

bool readAskBeforeAbandoning()
{
    try {
        return openSettings().read(Setting::AskBeforeAbandoning) != 0;
    } catch (const std::exception &) {
        // Agrees with the setting's default of 1: when the choice can't be read, the player is
        // asked rather than losing a game unasked.
        return true;
    }
}

void writeAskBeforeAbandoning(bool ask)
{
    remember({{key(Setting::AskBeforeAbandoning), QString::number(ask ? 1 : 0)}});
}

bool readUseSquarePart()
{
    try {
        return openSettings().read(Setting::SquarePart) != 0;
    } catch (const std::exception &) {
        // The same answer as the default of 0, so an unreadable file and a missing value behave
        // alike.
        return false;
    }
}

void writeUseSquarePart(bool use)
{
    remember({{key(Setting::SquarePart), QString::number(use ? 1 : 0)}});
}

int readGlideDuration()
{
    try {
        // Only an exact match gives the quick glide; a stored 300, say, gives the normal one.
        // Callers therefore get one of two values, whatever the file holds.
        return openSettings().read(Setting::GlideMilliseconds) == QuickGlideMs ? QuickGlideMs : NormalGlideMs;
    } catch (const std::exception &) {
        return NormalGlideMs;
    }
}

void writeGlideDuration(int milliseconds)
{
    remember({{key(Setting::GlideMilliseconds), QString::number(milliseconds)}});
}

bool readShowTileNumbers()
{
    try {
        return openSettings().read(Setting::TileNumbers) != 0;
    } catch (const std::exception &) {
        return false;
    }
}

void writeShowTileNumbers(bool show)
{
    remember({{key(Setting::TileNumbers), QString::number(show ? 1 : 0)}});
}

GameKind readGameKind()
{
    try {
        // Two fallbacks meet in Swap: a name that is not recognised gives an empty optional here,
        // and a failed read ends in the catch below.
        return gameKindFromName(openSettings().read(Setting::GameKindSetting)).value_or(GameKind::Swap);
    } catch (const std::exception &) {
        return GameKind::Swap;
    }
}

void writeGameKind(GameKind kind)
{
    // Stored by name, which readGameKind() must be able to turn back; a name that
    // gameKindFromName() does not know would come back as Swap.
    remember({{key(Setting::GameKindSetting), gameKindName(kind)}});
}

bool readTurnedTiles()
{
    try {
        return openSettings().read(Setting::TurnedTiles) != 0;
    } catch (const std::exception &) {
        return false;
    }
}

void writeTurnedTiles(bool turned)
{
    remember({{key(Setting::TurnedTiles), QString::number(turned ? 1 : 0)}});
}
