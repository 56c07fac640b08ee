// Who this program is, set once at start before the language, any window or
// any other thread, and read-only afterwards.
#pragma once

#include <QString>

// Who this program is, as its version note says, and where its per-user
// files go.
struct AppIdentity {
    QString companyName;
    QString productName;
    QString title; // company, " - ", product: the main window's caption and the settings key's name
    QString version; // "major.minor" of the file version
    QString dataFolder; // always ends in '/'
    QString programFolder; // the executable's folder, ending in '/': the game's own picture and languages
};

// Set once at start, before any other thread runs, and read-only afterwards
// (tests set their own). A worker thread takes a copy when it is created.
const AppIdentity &appIdentity();
void setAppIdentity(const AppIdentity &identity);

// The application title used as the caption of message boxes.
inline constexpr const char *ApplicationTitle = "Tilvaro";
