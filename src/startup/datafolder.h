// Where the program's per-user files go.
#pragma once

#include <QString>

// True when a new file can be created in the folder: creates an unnamed
// file there, or where the file system has none, a file of a name of this
// process's own (pid and a random part) exclusively and removes it again. No
// other file in the folder is touched or counts.
bool isFolderWritable(const QString &folder);

// The folder of the running executable's per-user files: the executable's own
// folder when writable, else <generic data dir>/<company>/<product>/ (created
// on a best-effort basis). A company name that can't be one folder name
// (empty, "." or "..", or holding a '/') is left out; such a product name
// gives way to `programName` (the executable's file name), and that to
// "Tilvaro". Always ends in '/'.
QString chooseDataFolder(
    const QString &exeFolder, const QString &company, const QString &product, const QString &programName);
