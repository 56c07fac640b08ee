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

// A path to `folder` (the system's bytes of an absolute path) that Qt's
// file functions can use: the folder's own path when its bytes read as
// UTF-8 text, else a path through a descriptor of the folder held open for
// the rest of the process ("/proc/self/fd/N"): Qt spells every path as
// text, and a name that is not UTF-8 has no spelling. Empty when such a
// folder can't be opened.
QString reachableFolder(const QByteArray &folder);

// The running executable and its folder, as reachableFolder() gives them
// (the executable through "/proc/self/exe" where its own name has no
// spelling); the folder without its final '/'. Qt's own answers where the
// system does not say.
struct ProgramLocation {
    QString executable;
    QString folder;
};
ProgramLocation locateProgram();
