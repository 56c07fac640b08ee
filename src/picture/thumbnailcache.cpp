// Thumbnails by the desktop's cache rules, and their background loader.
#include "picture/thumbnailcache.h"

#include "common/backgroundjob.h"
#include "picture/picture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {
// These text keys tie a stored PNG to its source: writeThumbnail() sets all three, and
// readValidThumbnail() compares them with the file as it is now.
const char UriKey[] = "Thumb::URI";
const char MTimeKey[] = "Thumb::MTime";
const char SizeKey[] = "Thumb::Size";

// The folders of the cache are the user's alone.
bool makePrivateFolders(const QString &folder)
{
    // The path is rebuilt from the root, one part at a time, so `folder` must be absolute:
    // "/home/u/.cache" tries "/home", then "/home/u", then "/home/u/.cache".
    const QStringList parts = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QByteArray path;
    for (const QString &part : parts) {
        path += '/' + QFile::encodeName(part);
        // A folder that is already there counts as success and keeps the mode it has; 0700 applies
        // to new ones only.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

struct FileStamp {
    qint64 mtime = 0;
    qint64 size = 0;
};

// Missing: the file has gone (or is no plain file to be read).
std::optional<FileStamp> stampOf(const QByteArray &nativePath)
{
    // stat() follows links, so a link is judged and stamped by the file it leads to.
    struct stat info { };
    if (::stat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp {qint64(info.st_mtime), qint64(info.st_size)};
}

// The name depends on the URI alone, not on the file's time or size, so a new thumbnail of a
// changed file replaces the stale one instead of piling up beside it.
QByteArray md5Name(const QByteArray &uri)
{
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}
} // namespace

QString desktopThumbnailFolder()
{
    // Qt reads XDG_CACHE_HOME (the start drops a relative one), else ~/.cache.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/");
}

QByteArray thumbnailUri(const QByteArray &absoluteNativePath)
{
    // The characters a URI's path carries as they are; the rest encoded.
    return "file://" + absoluteNativePath.toPercentEncoding("!$&'()*+,;=:@/");
}

QString thumbnailPath(const ThumbnailPlace &place, const QByteArray &uri)
{
    const QString folder = place.size == ThumbnailSize::Large ? QStringLiteral("large/") : QStringLiteral("normal/");
    // The parts are joined as they stand, so cacheFolder must end in a slash, as
    // desktopThumbnailFolder() does.
    return place.cacheFolder + folder + QString::fromLatin1(md5Name(uri));
}

QString thumbnailFailPath(const ThumbnailPlace &place, const QByteArray &uri)
{
    // The size plays no part here: one mark stands for both the normal and the large thumbnail.
    return place.cacheFolder + QStringLiteral("fail/") + place.failName + QLatin1Char('/')
        + QString::fromLatin1(md5Name(uri));
}

QImage readValidThumbnail(const QString &thumbnail, const QByteArray &uri, qint64 mtime, qint64 fileSize)
{
    QImageReader reader(thumbnail, "png");
    // A thumbnail is small; anything else in its place is not one.
    if (!reader.canRead() || reader.size().width() > 512 || reader.size().height() > 512)
        return QImage();
    // The pixels are decoded only after the size from the header has passed the limit above.
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.text(QString::fromLatin1(UriKey)).toUtf8() != uri)
        return QImage();
    bool ok = false;
    // The conversion on the left sets `ok` before the right side reads it. A missing key converts
    // to 0 with `ok` false, so it can't pass for a file whose time really is 0.
    if (image.text(QString::fromLatin1(MTimeKey)).toLongLong(&ok) != mtime || !ok)
        return QImage();
    // The size is compared only when the thumbnail carries one; without it the URI and the time
    // decide.
    if (const QString size = image.text(QString::fromLatin1(SizeKey)); !size.isEmpty() && size.toLongLong() != fileSize)
        return QImage();
    return image;
}

bool writeThumbnail(const QString &thumbnail, const QImage &image, const QByteArray &uri, qint64 mtime, qint64 fileSize)
{
    const QString folder = QFileInfo(thumbnail).path();
    if (!makePrivateFolders(folder))
        return false;
    // Setting text detaches this copy, so the caller's image gains no keys.
    QImage keyed = image;
    keyed.setText(QString::fromLatin1(UriKey), QString::fromUtf8(uri));
    keyed.setText(QString::fromLatin1(MTimeKey), QString::number(mtime));
    keyed.setText(QString::fromLatin1(SizeKey), QString::number(fileSize));
    keyed.setText(QStringLiteral("Software"), QStringLiteral("Tilvaro"));
    // QTemporaryFile makes its file 0600, in the same folder, so the
    // rename puts it in place in one step: no reader sees half a file.
    QTemporaryFile temporary(folder + QStringLiteral("/.tilvaro-XXXXXX.png"));
    if (!temporary.open())
        return false;
    // Flushing here brings a late write error, such as a full disk, to light before the rename. On
    // failure the temporary file removes itself and the old thumbnail stays.
    if (!QImageWriter(&temporary, "png").write(keyed) || !temporary.flush()) {
        return false;
    }
    temporary.close();
    // rename() replaces an existing thumbnail, which QFile::rename() would refuse to do.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(thumbnail).constData()) != 0)
        return false;
    // The file now lives under its final name, so there is nothing left to remove under the
    // temporary one.
    temporary.setAutoRemove(false);
    return true;
}

ThumbnailOutcome findThumbnail(
    const QByteArray &nativePath, const ThumbnailPlace &place, const std::function<bool()> &cancelled)
{
    ThumbnailOutcome outcome;
    outcome.nativePath = nativePath;
    // The stamp is taken before any decoding. If the file changes meanwhile, the thumbnail is
    // stored with the old stamp and no longer matches at the next look.
    const std::optional<FileStamp> stamp = stampOf(nativePath);
    if (!stamp) {
        outcome.state = ThumbnailOutcome::State::Missing;
        return outcome;
    }
    const QByteArray uri = thumbnailUri(nativePath);
    const QString cached = thumbnailPath(place, uri);
    outcome.image = readValidThumbnail(cached, uri, stamp->mtime, stamp->size);
    if (outcome.image.isNull() && place.size == ThumbnailSize::Normal) {
        // A large one made by another program serves as well, brought down.
        ThumbnailPlace large = place;
        // Only the size differs, so the same URI and stamp serve for the large folder.
        large.size = ThumbnailSize::Large;
        const QImage larger = readValidThumbnail(thumbnailPath(large, uri), uri, stamp->mtime, stamp->size);
        if (!larger.isNull())
            outcome.image = larger.scaled(QSize(int(ThumbnailSize::Normal), int(ThumbnailSize::Normal)),
                Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!outcome.image.isNull()) {
        outcome.state = ThumbnailOutcome::State::Ready;
        return outcome;
    }
    const QString failMark = thumbnailFailPath(place, uri);
    // A mark is checked like a thumbnail, so it holds only while the file keeps its time and size;
    // a repaired file is tried again.
    if (!readValidThumbnail(failMark, uri, stamp->mtime, stamp->size).isNull()) {
        outcome.state = ThumbnailOutcome::State::Unreadable;
        return outcome;
    }
    // The enum's value is the side of the thumbnail's square in pixels.
    const int side = int(place.size);
    try {
        QImage image = decodePicturePreview(
            QFile::decodeName(nativePath), QSize(side, side), DecodeBounds {PreviewTimeLimitMs, cancelled});
        outcome.state = ThumbnailOutcome::State::Ready;
        // Transparent parts on white, as the board shows them.
        outcome.image = QImage(image.size(), QImage::Format_RGB32);
        outcome.image.fill(Qt::white);
        // The unnamed painter ends with this statement, so the painting is finished before the
        // image is written.
        QPainter(&outcome.image).drawImage(0, 0, image);
        // The result is ignored on purpose: if storing fails, the picture is still shown and is
        // merely decoded again next time.
        writeThumbnail(cached, outcome.image, uri, stamp->mtime, stamp->size);
    } catch (const DecodeCancelled &) {
        // A cancelled decode says nothing about the file, so no mark is left.
        outcome.state = ThumbnailOutcome::State::Unreadable;
    } catch (const PictureError &error) {
        outcome.state = ThumbnailOutcome::State::Unreadable;
        // A file too slow to read this time may be quicker the next: only
        // what is wrong with the file itself is marked for good.
        if (error.kind() != PictureError::Kind::TooSlow && error.kind() != PictureError::Kind::Unreadable) {
            // Its single pixel means nothing; a non-null image is needed to carry the keys.
            QImage mark(1, 1, QImage::Format_ARGB32);
            mark.fill(Qt::transparent);
            writeThumbnail(failMark, mark, uri, stamp->mtime, stamp->size);
        }
    }
    return outcome;
}

QList<QByteArray> listPictureFolder(const QString &folder)
{
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::Readable);
    // QDir matches these without regard to case, so "A.PNG" is listed too. Only the name is looked
    // at; the contents are judged when the thumbnail is sought.
    dir.setNameFilters({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
        QStringLiteral("*.gif"), QStringLiteral("*.bmp")});
    dir.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    QList<QByteArray> files;
    const QFileInfoList entries = dir.entryInfoList();
    files.reserve(entries.size());
    for (const QFileInfo &entry : entries)
        files.append(QFile::encodeName(entry.absoluteFilePath()));
    return files;
}

ThumbnailLoader::ThumbnailLoader(ThumbnailPlace place, QObject *parent)
    : QObject(parent)
    , m_place(std::move(place))
{
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Cancelled first, so that deleting does not wait for each in turn.
    for (BackgroundJob *job : std::as_const(m_running))
        job->cancel();
    qDeleteAll(m_running);
}

void ThumbnailLoader::request(const QList<QByteArray> &nativePaths)
{
    // Paths join the end of the queue and repeats are kept, so a path asked for twice is looked up
    // twice.
    m_waiting.insert(m_waiting.end(), nativePaths.begin(), nativePaths.end());
    startJobs();
}

void ThumbnailLoader::startJobs()
{
    while (m_running.size() < ParallelJobs && !m_waiting.empty()) {
        QList<QByteArray> batch;
        // The last batch may be short: were BatchSize 4, ten paths would go out as 4, 4 and 2.
        while (batch.size() < BatchSize && !m_waiting.empty()) {
            batch.append(m_waiting.front());
            m_waiting.pop_front();
        }
        // The job gets its own copies of the place and the batch, so its work never touches the
        // loader's members.
        const ThumbnailPlace place = m_place;
        auto *job = new BackgroundJob([batch, place](const BackgroundJob::Control &control) {
            QList<ThumbnailOutcome> outcomes;
            const auto cancelled = [&control] { return control.isCancelled(); };
            for (const QByteArray &path : batch) {
                // Stops between files, while the function passed on stops a decode midway.
                // Outcomes gathered so far are still returned.
                if (control.isCancelled())
                    break;
                outcomes.append(findThumbnail(path, place, cancelled));
            }
            return QVariant::fromValue(outcomes);
        });
        connect(job, &BackgroundJob::finished, this,
            [this, job](const QVariant &result) { jobEnded(job, result.value<QList<ThumbnailOutcome>>()); });
        connect(job, &BackgroundJob::failed, this, [this, job, batch] {
            // Whatever went wrong, these files get no thumbnail this time.
            QList<ThumbnailOutcome> outcomes;
            // Each path still gets an answer, and no fail mark is written for it.
            for (const QByteArray &path : batch)
                outcomes.append(ThumbnailOutcome {path, ThumbnailOutcome::State::Unreadable, QImage()});
            jobEnded(job, outcomes);
        });
        // Listed before it starts, so that jobEnded() finds it however soon it ends.
        m_running.append(job);
        job->start();
    }
}

void ThumbnailLoader::jobEnded(BackgroundJob *job, const QList<ThumbnailOutcome> &outcomes)
{
    // Taking the job off the list frees its place for startJobs() below.
    m_running.removeOne(job);
    // This runs inside the job's own signal, so the job can't be deleted on the spot.
    job->deleteLater();
    // The next batch starts before the outcomes are handed out, so it need not wait for the
    // receivers.
    startJobs();
    for (const ThumbnailOutcome &outcome : outcomes)
        emit thumbnailReady(outcome);
    // Asked last, after receivers of thumbnailReady() have had the chance to request more.
    if (isIdle())
        emit idle();
}
