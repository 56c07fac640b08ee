// The remembered board size, picture folder and other choices, in the
// settings file.
#include "userdata/rememberedchoices.h"

#include "game/boardgeometry.h"
#include "game/game.h"
#include "userdata/settings.h"

#include <QFileInfo>

#include <exception>

namespace {
// Both ends are included: with bounds of 2 and 10, a count of 10 passes and 11 does not. The
// stored default of 0 fails, which is how a missing value is recognised.
bool isBoardCount(int n)
{
    return n >= MinBoardCount && n <= MaxBoardCount;
}
} // namespace

// Both counts must pass: 4 columns with no stored rows read as 4 x 0 and give nothing. An
// exception ends in the same empty result.
std::optional<BoardSize> readRememberedBoardSize()
{
    try {
        const Settings settings = openSettings();
        const BoardSize size {settings.read(Setting::Columns), settings.read(Setting::Rows)};
        if (isBoardCount(size.columns) && isBoardCount(size.rows))
            return size;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// Stores the size unchecked; the range is tested when it is read back.
void writeRememberedBoardSize(BoardSize size)
{
    try {
        Settings settings = openSettings();
        settings.write(Setting::Columns, size.columns);
        settings.write(Setting::Rows, size.rows);
    } catch (const std::exception &) {
    }
}

// One positive side is not enough: 800 x 0 gives nothing. There is no upper limit here, so the
// caller must expect a size larger than the screen.
std::optional<QSize> readRememberedWindowSize()
{
    try {
        const Settings settings = openSettings();
        const QSize size(settings.read(Setting::WindowWidth), settings.read(Setting::WindowHeight));
        if (size.width() > 0 && size.height() > 0)
            return size;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void writeRememberedWindowSize(QSize size)
{
    try {
        Settings settings = openSettings();
        settings.write(Setting::WindowWidth, size.width());
        settings.write(Setting::WindowHeight, size.height());
    } catch (const std::exception &) {
    }
}

QString readRememberedPictureFolder()
{
    try {
        const QString folder = openSettings().read(Setting::PictureFolder);
        // The folder may have been removed or unmounted since it was stored, so it is looked up at
        // each read.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    } catch (const std::exception &) {
    }
    return QString();
}

// Expects the path of the file, not of its folder: "/pictures/cat.png" stores "/pictures", but
// "/pictures" alone would store "/".
void writeRememberedPictureFolder(const QString &picturePath)
{
    try {
        openSettings().write(Setting::PictureFolder, QFileInfo(picturePath).absolutePath());
    } catch (const std::exception &) {
    }
}

bool readAskBeforeAbandoning()
{
    try {
        return openSettings().read(Setting::AskBeforeAbandoning) != 0;
    } catch (const std::exception &) {
        // Matches the setting's default of 1, so an unreadable file still leads to the question.
        return true;
    }
}

void writeAskBeforeAbandoning(bool ask)
{
    try {
        openSettings().write(Setting::AskBeforeAbandoning, ask ? 1 : 0);
    } catch (const std::exception &) {
    }
}

bool readUseSquarePart()
{
    try {
        return openSettings().read(Setting::SquarePart) != 0;
    } catch (const std::exception &) {
        // The same answer as the setting's default of 0.
        return false;
    }
}

void writeUseSquarePart(bool use)
{
    try {
        openSettings().write(Setting::SquarePart, use ? 1 : 0);
    } catch (const std::exception &) {
    }
}

// Only an exact match counts as quick: a stored 500 gives NormalGlideMs, so callers get one of two
// values whatever the file holds.
int readGlideDuration()
{
    try {
        return openSettings().read(Setting::GlideMilliseconds) == QuickGlideMs ? QuickGlideMs : NormalGlideMs;
    } catch (const std::exception &) {
        return NormalGlideMs;
    }
}

void writeGlideDuration(int milliseconds)
{
    try {
        openSettings().write(Setting::GlideMilliseconds, milliseconds);
    } catch (const std::exception &) {
    }
}
