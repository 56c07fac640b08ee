// The remembered board size and picture folder, in the settings file.
#include "userdata/rememberedchoices.h"

#include "common/appglobals.h"
#include "game/boardgeometry.h"
#include "userdata/settingsstore.h"

#include <QFileInfo>

#include <exception>

namespace {
const QString Section = QString::fromLatin1(SettingsSection);
const QString ColumnsKey = QStringLiteral("Columns");
const QString RowsKey = QStringLiteral("Rows");
const QString PictureFolderKey = QStringLiteral("PictureFolder");

IniSettingsStore store()
{
    return openSettingsStore(appSettingsPath(appIdentity().title));
}

bool isBoardCount(int n)
{
    return n >= MinBoardCount && n <= MaxBoardCount;
}
} // namespace

std::optional<BoardSize> readRememberedBoardSize()
{
    try {
        const IniSettingsStore settings = store();
        const BoardSize size {settings.readInteger(Section, ColumnsKey, 0), settings.readInteger(Section, RowsKey, 0)};
        if (isBoardCount(size.columns) && isBoardCount(size.rows))
            return size;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void writeRememberedBoardSize(BoardSize size)
{
    try {
        IniSettingsStore settings = store();
        settings.writeInteger(Section, ColumnsKey, size.columns);
        settings.writeInteger(Section, RowsKey, size.rows);
    } catch (const std::exception &) {
    }
}

QString readRememberedPictureFolder()
{
    try {
        const QString folder = store().readText(Section, PictureFolderKey, QString());
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    } catch (const std::exception &) {
    }
    return QString();
}

void writeRememberedPictureFolder(const QString &picturePath)
{
    try {
        store().writeText(Section, PictureFolderKey, QFileInfo(picturePath).absolutePath());
    } catch (const std::exception &) {
    }
}
