// Thumbnails by the desktop's cache rules: names by the MD5 of the file's
// URI, what makes a cached one valid, how one is written, the marks for
// files that can't be loaded, and the loader that finds them in the
// background.
#include "picture/thumbnailcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

namespace {
QString fixture(const char *name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}

int modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QImage redSquare(int side = 64)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// A picture file of our own in `folder`, with a known modification time.
QByteArray pictureIn(const QTemporaryDir &folder, const char *name, const QImage &image, qint64 mtime)
{
    const QString path = folder.filePath(QLatin1String(name));
    image.save(path, "png");
    const utimbuf times {time_t(mtime), time_t(mtime)};
    ::utime(QFile::encodeName(path).constData(), &times);
    return QFile::encodeName(path);
}

qint64 sizeOf(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).size();
}
} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void namesByTheUriMd5_data();
    void namesByTheUriMd5();
    void validity_data();
    void validity();
    void writtenByTheRules();
    void roundMakesThenReuses();
    void unreadableFileIsMarked();
    void goneFileIsMissing();
    void loaderTellsEveryFile();
};

void TestThumbnailCache::namesByTheUriMd5_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QString>("name");
    // The example every implementation of the cache checks itself against.
    QTest::newRow("plain") << QByteArray("/home/jens/photos/me.png") << QByteArray("file:///home/jens/photos/me.png")
                           << "c6ee772d9e49320e97ec29a7eb5b1697.png";
    // Spaces and bytes beyond ASCII are percent-encoded, the characters a
    // path may carry are not, as the desktop's libraries write them.
    const QByteArray odd("file:///tmp/a%20b/%C3%A9t%C3%A9%25(1)&x=y,z@!$'+;:~.png");
    QTest::newRow("escaped") << QByteArray("/tmp/a b/\xc3\xa9t\xc3\xa9%(1)&x=y,z@!$'+;:~.png") << odd
                             << QString::fromLatin1(
                                    QCryptographicHash::hash(odd, QCryptographicHash::Md5).toHex() + ".png");
}

void TestThumbnailCache::namesByTheUriMd5()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QFETCH(QString, name);
    QCOMPARE(thumbnailUri(path), uri);
    const ThumbnailPlace normal {QStringLiteral("/c/thumbnails/"), ThumbnailSize::Normal};
    const ThumbnailPlace large {QStringLiteral("/c/thumbnails/"), ThumbnailSize::Large};
    QCOMPARE(thumbnailPath(normal, uri), QStringLiteral("/c/thumbnails/normal/") + name);
    QCOMPARE(thumbnailPath(large, uri), QStringLiteral("/c/thumbnails/large/") + name);
    QCOMPARE(thumbnailFailPath(normal, uri), QStringLiteral("/c/thumbnails/fail/tilvaro/") + name);
}

void TestThumbnailCache::validity_data()
{
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<qint64>("mtime");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("valid");
    QTest::newRow("made for this file as it is") << QByteArray("file:///p/a.png") << qint64(1000) << qint64(77) << true;
    QTest::newRow("the file changed since") << QByteArray("file:///p/a.png") << qint64(1001) << qint64(77) << false;
    QTest::newRow("of another file") << QByteArray("file:///p/b.png") << qint64(1000) << qint64(77) << false;
    QTest::newRow("another size") << QByteArray("file:///p/a.png") << qint64(1000) << qint64(78) << false;
}

void TestThumbnailCache::validity()
{
    QFETCH(QByteArray, uri);
    QFETCH(qint64, mtime);
    QFETCH(qint64, size);
    QFETCH(bool, valid);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("normal/x.png"));
    QVERIFY(writeThumbnail(path, redSquare(), "file:///p/a.png", 1000, 77));
    QCOMPARE(!readValidThumbnail(path, uri, mtime, size).isNull(), valid);
}

void TestThumbnailCache::writtenByTheRules()
{
    QTemporaryDir folder;
    const QString cache = folder.filePath(QStringLiteral("cache/thumbnails/"));
    const QString path = cache + QStringLiteral("large/x.png");
    QVERIFY(writeThumbnail(path, redSquare(200), "file:///p/a.png", 1234, 5678));
    // Another program of the desktop reads the keys with any PNG reader.
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage read = reader.read();
    QCOMPARE(read.size(), QSize(200, 200));
    QCOMPARE(read.text(QStringLiteral("Thumb::URI")), QStringLiteral("file:///p/a.png"));
    QCOMPARE(read.text(QStringLiteral("Thumb::MTime")), QStringLiteral("1234"));
    QCOMPARE(read.text(QStringLiteral("Thumb::Size")), QStringLiteral("5678"));
    // The user's alone, and nothing half-written left beside it.
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(cache), 0700);
    QCOMPARE(modeOf(cache + QStringLiteral("large")), 0700);
    QCOMPARE(QDir(cache + QStringLiteral("large")).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("x.png")});
    // Replaced whole by a newer one.
    QVERIFY(writeThumbnail(path, redSquare(100), "file:///p/a.png", 1300, 5678));
    QCOMPARE(readValidThumbnail(path, "file:///p/a.png", 1300, 5678).size(), QSize(100, 100));
}

void TestThumbnailCache::roundMakesThenReuses()
{
    QTemporaryDir folder;
    const ThumbnailPlace place {folder.filePath(QStringLiteral("thumbnails/")), ThumbnailSize::Normal};
    const QByteArray file = pictureIn(folder, "wide.png", QImage(512, 256, QImage::Format_RGB32), 5000);
    const ThumbnailOutcome made = findThumbnail(file, place);
    QCOMPARE(made.state, ThumbnailOutcome::State::Ready);
    QCOMPARE(made.image.size(), QSize(128, 64)); // the longer side 128, the shape kept
    const QString stored = thumbnailPath(place, thumbnailUri(file));
    QVERIFY(!readValidThumbnail(stored, thumbnailUri(file), 5000, sizeOf(file)).isNull());

    // A valid thumbnail is used as it is: one of a different look put in
    // its place comes back.
    QVERIFY(writeThumbnail(stored, redSquare(), thumbnailUri(file), 5000, sizeOf(file)));
    QCOMPARE(findThumbnail(file, place).image.pixel(10, 10), QColor(Qt::red).rgb());
    // Without a normal one, a valid large one (another program's) serves.
    QVERIFY(QFile::remove(stored));
    const ThumbnailPlace large {place.cacheFolder, ThumbnailSize::Large};
    QVERIFY(writeThumbnail(
        thumbnailPath(large, thumbnailUri(file)), redSquare(256), thumbnailUri(file), 5000, sizeOf(file)));
    const ThumbnailOutcome fromLarge = findThumbnail(file, place);
    QCOMPARE(fromLarge.image.size(), QSize(128, 128));
    QCOMPARE(fromLarge.image.pixel(10, 10), QColor(Qt::red).rgb());
    QVERIFY(!QFile::exists(stored));
    // Once the file changes, the stale thumbnail is made again.
    pictureIn(folder, "wide.png", QImage(512, 256, QImage::Format_RGB32), 6000);
    const ThumbnailOutcome remade = findThumbnail(file, place);
    QCOMPARE(remade.image.size(), QSize(128, 64));
    QVERIFY(!readValidThumbnail(stored, thumbnailUri(file), 6000, sizeOf(file)).isNull());
}

void TestThumbnailCache::unreadableFileIsMarked()
{
    QTemporaryDir folder;
    const ThumbnailPlace place {folder.filePath(QStringLiteral("thumbnails/")), ThumbnailSize::Normal};
    const QString path = folder.filePath(QStringLiteral("broken.png"));
    QVERIFY(QFile::copy(fixture("truncated.png"), path));
    const QByteArray file = QFile::encodeName(path);
    QCOMPARE(findThumbnail(file, place).state, ThumbnailOutcome::State::Unreadable);
    const QString mark = thumbnailFailPath(place, thumbnailUri(file));
    QVERIFY(QFile::exists(mark));
    QVERIFY(!QFile::exists(thumbnailPath(place, thumbnailUri(file))));
    // The mark holds while the file is as it was...
    QCOMPARE(findThumbnail(file, place).state, ThumbnailOutcome::State::Unreadable);
    // ...and a good picture under the same name, later, is shown.
    QFile::remove(path);
    QVERIFY(redSquare().save(path, "png"));
    const utimbuf later {
        time_t(QDateTime::currentSecsSinceEpoch() + 10), time_t(QDateTime::currentSecsSinceEpoch() + 10)};
    ::utime(file.constData(), &later);
    QCOMPARE(findThumbnail(file, place).state, ThumbnailOutcome::State::Ready);
}

void TestThumbnailCache::goneFileIsMissing()
{
    QTemporaryDir folder;
    const ThumbnailPlace place {folder.filePath(QStringLiteral("thumbnails/")), ThumbnailSize::Normal};
    QCOMPARE(findThumbnail(QFile::encodeName(folder.filePath(QStringLiteral("gone.png"))), place).state,
        ThumbnailOutcome::State::Missing);
    // A folder is no picture file either.
    QCOMPARE(findThumbnail(QFile::encodeName(folder.path()), place).state, ThumbnailOutcome::State::Missing);
}

void TestThumbnailCache::loaderTellsEveryFile()
{
    QTemporaryDir folder;
    const ThumbnailPlace place {folder.filePath(QStringLiteral("thumbnails/")), ThumbnailSize::Large};
    QList<QByteArray> files;
    for (int i = 0; i < 20; ++i)
        files.append(pictureIn(folder, qPrintable(QStringLiteral("p%1.png").arg(i)), redSquare(300), 7000));
    files.append(QFile::encodeName(folder.filePath(QStringLiteral("gone.png"))));
    ThumbnailLoader loader(place);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QSignalSpy idle(&loader, &ThumbnailLoader::idle);
    loader.request(files);
    QVERIFY(!loader.isIdle());
    QVERIFY(QTest::qWaitFor([&] { return idle.size() > 0; }, 20000));
    QVERIFY(loader.isIdle());
    QCOMPARE(ready.size(), files.size());
    int readyCount = 0;
    for (const QList<QVariant> &signal : ready) {
        const auto outcome = signal.at(0).value<ThumbnailOutcome>();
        QVERIFY(files.contains(outcome.nativePath));
        if (outcome.state == ThumbnailOutcome::State::Ready) {
            QCOMPARE(outcome.image.size(), QSize(256, 256));
            ++readyCount;
        }
    }
    QCOMPARE(readyCount, 20);
    // A loader deleted while it works cancels and goes.
    auto *busy = new ThumbnailLoader(ThumbnailPlace {folder.filePath(QStringLiteral("other/")), ThumbnailSize::Large});
    busy->request(files);
    delete busy;
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
