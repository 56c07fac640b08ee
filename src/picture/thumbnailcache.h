// Small pictures of picture files for the picture chooser, shared with every
// other program of the desktop through the freedesktop thumbnail cache
// (~/.cache/thumbnails, or under $XDG_CACHE_HOME): PNGs named by the MD5 of
// the file's URI, holding the URI and the file's modification time, valid
// only while both match. What is missing or stale is made here, on a thread
// of its own, and stored by the same rules.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class BackgroundJob;

// The cache's two sizes: the longer side of a thumbnail at most 128 or 256
// pixels.
enum class ThumbnailSize { Normal = 128, Large = 256 };

// Where thumbnails live and how this program signs its failures.
struct ThumbnailPlace {
    QString cacheFolder; // ".../thumbnails/", ending in '/'
    ThumbnailSize size = ThumbnailSize::Normal;
    QString failName = QStringLiteral("tilvaro"); // fail/<failName>/
};
// The desktop's cache: $XDG_CACHE_HOME/thumbnails/, else ~/.cache/thumbnails/.
QString desktopThumbnailFolder();

// "file:///home/ana/My%20Pictures/cat.png": the file's absolute path as the
// URI the cache names thumbnails by (each byte outside the characters a
// path may carry percent-encoded, as the desktop's own libraries do).
QByteArray thumbnailUri(const QByteArray &absoluteNativePath);
// The thumbnail's path for `uri` in the cache: <folder><normal|large>/<md5 of uri>.png.
QString thumbnailPath(const ThumbnailPlace &place, const QByteArray &uri);
// The failure mark's path: <folder>fail/<failName>/<md5 of uri>.png.
QString thumbnailFailPath(const ThumbnailPlace &place, const QByteArray &uri);

// What the chooser learns of one file.
struct ThumbnailOutcome {
    enum class State { Ready, Missing, Unreadable };
    QByteArray nativePath;
    State state = State::Missing;
    QImage image; // Ready only
};
Q_DECLARE_METATYPE(ThumbnailOutcome)

// The thumbnail at `thumbnail` when it is a PNG made for `uri` of the file
// as it was at `mtime` (seconds; and of `fileSize` bytes when it says);
// null otherwise. Reads only the small thumbnail file.
QImage readValidThumbnail(const QString &thumbnail, const QByteArray &uri, qint64 mtime, qint64 fileSize);
// Stores `image` as the thumbnail at `thumbnail` with the keys the cache
// needs, atomically (a new file in the same folder, then renamed), the
// folders made 0700 and the file 0600. False when it could not be stored:
// the cache is a help, never a need.
bool writeThumbnail(
    const QString &thumbnail, const QImage &image, const QByteArray &uri, qint64 mtime, qint64 fileSize);

// The whole round for one file, for a background thread: the cached
// thumbnail when valid; else a failure mark made for this very file says
// it can't be loaded; else the picture decoded at thumbnail size (never at
// full size) and stored, or its failure marked. `cancelled` ends a decode.
ThumbnailOutcome findThumbnail(
    const QByteArray &nativePath, const ThumbnailPlace &place, const std::function<bool()> &cancelled = {});

// The picture files at the top level of `folder`, by name (what the game
// loads: PNG, JPEG, GIF and BMP by their endings; hidden files left out),
// as absolute native paths. Empty when the folder can't be listed.
QList<QByteArray> listPictureFolder(const QString &folder);

// Finds thumbnails in the background, a few files per job and a couple of
// jobs at once, and tells each as it comes, in no fixed order. Create and
// use it on the window's thread; deleting it cancels what is still under
// way (a decode stops at its next read) without waiting long.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(ThumbnailPlace place, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // Queues the files, after those already asked for.
    void request(const QList<QByteArray> &nativePaths);
    bool isIdle() const { return m_waiting.empty() && m_running.isEmpty(); }

    static constexpr int BatchSize = 8;
    static constexpr int ParallelJobs = 2;

signals:
    void thumbnailReady(const ThumbnailOutcome &outcome);
    void idle();

private:
    void startJobs();
    void jobEnded(BackgroundJob *job, const QList<ThumbnailOutcome> &outcomes);

    ThumbnailPlace m_place;
    std::deque<QByteArray> m_waiting;
    QList<BackgroundJob *> m_running;
};
