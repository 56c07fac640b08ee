// The start-up picture, from the first place that holds one that loads.
#include "picture/startuppicture.h"

#include <QFileInfo>

StartupPicture readStartupPicture(const QStringList &paths, QSize needed, const DecodeBounds &bounds)
{
    StartupPicture found;
    QStringList tried;
    for (const QString &path : paths) {
        // A link to nothing counts as nothing there, like no file at all.
        if (!QFileInfo::exists(path))
            continue;
        // The data folder may be the program's own: one try, one reason.
        const QString place = QFileInfo(path).absoluteFilePath();
        if (tried.contains(place))
            continue;
        tried << place;
        try {
            found.picture = decodePicture(path, needed, bounds);
            return found;
        } catch (const PictureError &e) {
            found.problems << QString::fromUtf8(e.what());
        }
    }
    return found;
}
