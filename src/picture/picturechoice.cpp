// The game's collection of pictures.
#include "picture/picturechoice.h"

#include "localization/languagetexts.h"

#include <QFile>
#include <QStringList>

namespace {
// Keeps the fixed, ordered list of the game's own pictures and turns it into chooser entries or
// bare file names. Both functions walk the same list, so their orders agree. Nothing here looks at
// the disk: an entry may name a file that is absent.
struct CollectionPicture {
    QString fileName;
    QString title;
};
// From easy to hard, roughly: big shapes first, fine detail and large
// plain parts later.
QList<CollectionPicture> collection()
{
    // Built anew on each call, so the titles are translated at the time of the call.
    return {
        {QStringLiteral("valley.png"), translateText(QStringLiteral("Valley with a Lake"))},
        {QStringLiteral("balloons.png"), translateText(QStringLiteral("Balloons"))},
        {QStringLiteral("patchwork.png"), translateText(QStringLiteral("Patchwork"))},
        {QStringLiteral("fruitbowl.png"), translateText(QStringLiteral("Fruit Bowl"))},
        {QStringLiteral("koipond.png"), translateText(QStringLiteral("Koi Pond"))},
        {QStringLiteral("harbour.png"), translateText(QStringLiteral("Harbour"))},
        {QStringLiteral("autumnforest.png"), translateText(QStringLiteral("Autumn Wood"))},
        {QStringLiteral("snowfield.png"), translateText(QStringLiteral("Snowy Cabin"))},
        {QStringLiteral("nightsea.png"), translateText(QStringLiteral("Lighthouse at Night"))},
    };
}
} // namespace

QString collectionFolder(const QString &programFolder)
{
    // Nothing is put between the two parts, so programFolder must end in a slash: "/games/x/"
    // gives "/games/x/pictures/".
    return programFolder + QStringLiteral("pictures/");
}

QStringList collectionFileNames()
{
    QStringList names;
    for (const CollectionPicture &picture : collection())
        names.append(picture.fileName);
    return names;
}

QList<ChooserEntry> collectionEntries(const QString &folder)
{
    QList<ChooserEntry> entries;
    // The file name is appended directly, so folder needs its closing slash here too.
    for (const CollectionPicture &picture : collection())
        entries.append(ChooserEntry {QFile::encodeName(folder + picture.fileName), picture.title, QString()});
    return entries;
}
