// The desktop's own folders for the Open dialog: the player's Pictures,
// Desktop and Downloads folders as the desktop names them
// (~/.config/user-dirs.dirs, which xdg-user-dir reads), the home folder,
// and the folders the player bookmarked in GTK's file chooser.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The folder `name` ("PICTURES", "DESKTOP", "DOWNLOAD") stands for in the
// text of a user-dirs.dirs file, as xdg-user-dir reads it: a line
// XDG_<name>_DIR="$HOME/Pictures" or ="/absolute/path"; `home` when the file
// names none (for DESKTOP, home's "Desktop").
QString userFolder(const QString &userDirsText, const QString &name, const QString &home);

// The local folders of a GTK bookmarks file's lines ("file:///path label"),
// in order; other kinds of address are left out.
QList<QUrl> bookmarkedFolders(const QString &bookmarksText);

// What the Open dialog offers beside its list for the player whose home and
// configuration folders are these: Pictures, Desktop, Downloads, home, then
// the bookmarks; only folders that exist, each once.
QList<QUrl> pictureDialogPlaces(const QString &home, const QString &configFolder);

// The folder the Open dialog opens in until the player has chosen one: the
// Pictures folder when it exists, else home.
QString picturesFolder(const QString &home, const QString &configFolder);

// XDG_CONFIG_HOME when it is an absolute path, else home's ".config".
QString userConfigFolder(const QString &home);
