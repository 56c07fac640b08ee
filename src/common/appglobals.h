// Application-wide values: who this program is, set once at start before
// the language, any window or any other thread; the per-user folder; and the
// one random generator of the process.
#pragma once

#include <QString>
#include <cstdint>

// Who this program is, as its version note says, and where its per-user
// files go.
struct AppIdentity {
    QString companyName;
    QString productName;
    QString title; // company, " - ", product: the main window's caption and the settings key's name
    QString version; // "major.minor" of the file version
    QString dataFolder; // always ends in '/'
};

// Set once at start, before any other thread runs, and read-only afterwards
// (tests set their own). A worker thread takes a copy when it is created.
const AppIdentity &appIdentity();
void setAppIdentity(const AppIdentity &identity);

// The application title used as the caption of message boxes.
inline constexpr const char *ApplicationTitle = "Tilvaro";

// True when a new file can be created in the folder: creates "chk.tmp"
// exclusively and removes it again. An existing chk.tmp means not writable.
bool isFolderWritable(const QString &folder);

// The folder of the running executable's per-user files: the executable's own
// folder when writable, else <generic data dir>/<company>/<product>/ (created
// on a best-effort basis). A company name that can't be one folder name
// (empty, "." or "..", or holding a '/') is left out; such a product name
// gives way to `programName` (the executable's file name), and that to
// "Tilvaro". Always ends in '/'.
QString chooseDataFolder(
    const QString &exeFolder, const QString &company, const QString &product, const QString &programName);

// "%d.%d" of the high and low 16 bits of the file version's high double word.
QString formatAppVersion(std::uint32_t fileVersionMS);

// One generator per process. seedRandom() is called once at start from the
// clock; tests call it with a fixed seed for repeatable draws.
void seedRandom(std::uint64_t seed);
void seedRandomFromClock();
// A uniform integer from 0 to n-1 (n >= 1).
int randomInt(int n);
