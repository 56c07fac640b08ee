// Fuzz target: the recent pictures file with any content, loaded as at the
// window's start, a picture played on top, written and loaded again.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "userdata/recentpictures.h"

#include <QDateTime>
#include <QDir>

using fuzz::require;

// Takes one input through load, checks on what was accepted, a round trip through text, and a
// second round trip with one more picture on top. State on disk would outlast an input, since one
// process runs many, so the folder is rebuilt before each load. Every check ends in an abort when
// it fails, so later steps can rely on the earlier ones.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = fuzz::scratchPath(QStringLiteral("data/"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = pictureChoicesPath(folder);
    fuzz::writeFile(path, fuzz::bytesOf(data, size));

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    LoadedPictureChoices loaded;
    try {
        // Only OsError is caught: any other exception leaves the function and ends the run too.
        loaded = loadPictureChoices(path, now);
    } catch (const OsError &e) {
        fuzz::fail("a recent pictures file in a writable folder is read or set aside", QString::fromUtf8(e.what()));
    }
    if (!loaded.setAsidePath.isEmpty()) {
        // Compared with a default-made value, so the collection's picture must be unset as well as
        // the list empty.
        require(loaded.choices == PictureChoices(), "a file set aside gives no pictures");
        require(!QFileInfo::exists(path) && QFileInfo::exists(loaded.setAsidePath), "a file set aside is kept");
    }
    const PictureChoices &choices = loaded.choices;
    require(choices.recent.size() <= RecentPicturesMax, "no more pictures than kept");
    for (const RecentPicture &picture : choices.recent) {
        require(picture.nativePath.startsWith('/') && !picture.nativePath.contains('\0'), "every path is absolute");
        require(picture.size.columns >= 2 && picture.size.columns <= 10 && picture.size.rows >= 2
                && picture.size.rows <= 10,
            "every size is a board the game deals");
    }
    // An empty name passes, as it holds no slash.
    require(!choices.collectionPicture.contains(QLatin1Char('/')), "the collection's picture is a name in its folder");
    const QString text = pictureChoicesToText(choices);
    const std::optional<PictureChoices> again = pictureChoicesFromText(text);
    require(again && *again == choices, "choices read back from their own text", text);

    // A picture played on top of whatever was read, and the file written
    // then reads back to what it holds.
    PictureChoices played = choices;
    // The space in the name checks that the text form keeps a path whole. When the file already
    // filled the list to RecentPicturesMax, putFirst must still keep it within that limit.
    putFirst(played.recent, RecentPicture {QByteArray("/home/x/y z.png"), BoardSize {4, 4}, false});
    require(played.recent.size() <= RecentPicturesMax && played.recent.first().nativePath == "/home/x/y z.png",
        "a played picture comes first");
    // This round trip stays in memory: the text is parsed straight back and the file on disk is
    // not written again.
    const std::optional<PictureChoices> written = pictureChoicesFromText(pictureChoicesToText(played));
    require(written && *written == played, "a played picture is written and read back");
    return 0;
}
