// What the picture chooser offers, without its window: the groups, one
// entry of a group, and the game's own collection of pictures.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The chooser's groups, in the order it shows them.
enum class PictureGroup { Collection, Recent, Folder };

// One picture to choose: its file (the system's bytes of an absolute
// path), the name it goes by and a line about it ("4 × 4, won"; may be
// empty).
struct ChooserEntry {
    QByteArray nativePath;
    QString title;
    QString detail;
};

// The folder the collection is installed in, beside the program.
QString collectionFolder(const QString &programFolder);
// The game's own pictures in `folder`, titled in the player's language.
QList<ChooserEntry> collectionEntries(const QString &folder);
// The file names of the collection, in the order shown.
QStringList collectionFileNames();
