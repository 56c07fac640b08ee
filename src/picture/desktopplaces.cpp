// The desktop's own folders for the Open dialog.
#include "picture/desktopplaces.h"

#include "localization/languagetexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Either file is a few lines; a larger one is no such file.
constexpr qint64 MaxListBytes = 64 * 1024;

// A file that can't be opened reads as empty text, just as an empty one does, so callers fall back
// without an error path.
QString readSmallText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(MaxListBytes));
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

QString userFolder(const QString &userDirsText, const QString &name, const QString &home)
{
    // The key ends in the equals sign and must start the trimmed line, so commented-out lines
    // never match.
    const QString key = u"XDG_"_s + name + u"_DIR="_s;
    for (QString line : splitTextLines(userDirsText)) {
        line = line.trimmed();
        if (!line.startsWith(key))
            continue;
        QString value = line.mid(key.size());
        // The length test stops a lone quote, which both starts and ends with one, from passing as
        // a quoted value.
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            continue;
        value = value.mid(1, value.size() - 2);
        // $HOME counts only as a whole path part: with home "/home/ann", "$HOME/Pictures" gives
        // "/home/ann/Pictures", while "$HOMEWORK/x" fails both tests and the search goes on with
        // the next line.
        if (value.startsWith(u"$HOME"_s) && (value.size() == 5 || value[5] == u'/'))
            return QDir::cleanPath(home + value.mid(5));
        if (value.startsWith(u'/'))
            return QDir::cleanPath(value);
    }
    return name == u"DESKTOP"_s ? QDir(home).filePath(u"Desktop"_s) : home;
}

QList<QUrl> bookmarkedFolders(const QString &bookmarksText)
{
    QList<QUrl> folders;
    for (const QString &line : splitTextLines(bookmarksText)) {
        // Only the text before the first space is the address; the label after it is dropped. An
        // empty line gives an invalid URL, and one naming a host is left out below.
        const QUrl url(line.section(u' ', 0, 0), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty())
            folders.append(url);
    }
    return folders;
}

QList<QUrl> pictureDialogPlaces(const QString &home, const QString &configFolder)
{
    const QString userDirs = readSmallText(QDir(configFolder).filePath(u"user-dirs.dirs"_s));
    QStringList folders;
    for (const QString &name : {u"PICTURES"_s, u"DESKTOP"_s, u"DOWNLOAD"_s})
        folders.append(userFolder(userDirs, name, home));
    folders.append(home);
    QString bookmarks = readSmallText(QDir(configFolder).filePath(u"gtk-3.0/bookmarks"_s));
    if (bookmarks.isEmpty())
        bookmarks = readSmallText(QDir(home).filePath(u".gtk-bookmarks"_s));
    for (const QUrl &url : bookmarkedFolders(bookmarks))
        folders.append(QDir::cleanPath(url.toLocalFile()));

    QList<QUrl> places;
    QStringList seen;
    for (const QString &folder : folders) {
        // Duplicates are found by comparing path text, and the first place wins: without a
        // user-dirs.dirs file, Pictures and Downloads both fall back to home, so the list starts
        // with home, then Desktop.
        if (seen.contains(folder) || !isFolder(folder))
            continue;
        seen.append(folder);
        places.append(QUrl::fromLocalFile(folder));
    }
    return places;
}

QString picturesFolder(const QString &home, const QString &configFolder)
{
    const QString pictures
        = userFolder(readSmallText(QDir(configFolder).filePath(u"user-dirs.dirs"_s)), u"PICTURES"_s, home);
    return isFolder(pictures) ? pictures : home;
}

QString userConfigFolder(const QString &home)
{
    // An unset variable reads as empty and so takes the same fallback as a relative path.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    return configured.startsWith(u'/') ? configured : QDir(home).filePath(u".config"_s);
}
