// A window of the game's own for reading: How to Play, and a text file such
// as the licence when no program of the desktop takes it.
#pragma once

#include <QString>

class QWidget;

// The How to Play page in the running language, English where that language
// has none: help/<language>.html beside the language files' folder.
// Empty when not even the English page is installed.
QString howToPlayPath();

// Opens How to Play in a reading window over `parent` (one at a time: a
// second call brings the open one forward). A page that is missing says so
// in the window.
void showHowToPlay(QWidget *parent);

// Hands the file at `path` to the desktop's viewer; where no program takes
// it, shows it as plain text in a reading window titled `title`.
void openOrShowTextFile(const QString &path, const QString &title, QWidget *parent);
