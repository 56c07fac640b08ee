// What the game's process holds on to once work is done: the resident memory
// that picture loads leave behind in the real window, and the threads that
// stay after a load. The process runs with the game's own process settings
// (limitIdleMemory(), as launchGame() makes them) on a screen as large as a
// desktop's, so pictures are decoded as large as a player's are.
#include "app/application.h"
#include "app/mainwindow.h"
#include "common/appidentity.h"
#include "common/backgroundjob.h"
#include "common/processmemory.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "procmem.h"
#include "startup/versioninfo.h"
#include "userdata/filewriter.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TILVARO_OWN_ALLOCATOR 1
#endif

namespace {
// What twenty loads may add to the resident size after the first: the
// caches of the decoders and fonts settle within this. With glibc's own
// settings, which keep the freed decode buffers of each load, they added
// tens of MiB here.
constexpr long MaxLoadGrowthKiB = 3 * 1024;

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Waits until the background work of the loads (the decode, the picture
// packed for the board) has ended.
bool waitForQuiet()
{
    // The file writer's thread lives as long as the window; every other work ends.
    return QTest::qWaitFor(
        [] {
            const FileWriter *writer = FileWriter::active();
            return BackgroundJob::runningWorks() == (writer ? 1 : 0) && (!writer || writer->isIdle());
        },
        10000);
}

// A photo-like picture: gradients under fine noise, which JPEG keeps large.
QImage photoLike(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x * 255 / width + noise) & 0xff, (y * 255 / height + noise) & 0xff, (x + y + noise) & 0xff);
        }
    }
    return image;
}
} // namespace

class TestMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadsLeaveResidentMemoryFlat();
    void threadsEndOnceALoadIsDone();

private:
    QTemporaryDir m_folders;
    QStringList m_photos;
    int m_threadsAtStart = 0; // before any window or load
};

void TestMemory::initTestCase()
{
    m_threadsAtStart = threadCount();
    QVERIFY(m_folders.isValid());
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_folders));
    const QList<QSize> sizes {QSize(4000, 3000), QSize(3000, 2000), QSize(2400, 2400)};
    for (int k = 0; k < sizes.size(); ++k) {
        const QString path = m_folders.filePath(QStringLiteral("photo-%1.jpg").arg(k));
        QVERIFY(photoLike(sizes[k].width(), sizes[k].height(), quint32(k + 1)).save(path, "JPEG", 90));
        m_photos << path;
    }
}

void TestMemory::loadsLeaveResidentMemoryFlat()
{
#ifdef TILVARO_OWN_ALLOCATOR
    QSKIP("A sanitizer's allocator keeps freed memory in quarantine on purpose: resident memory says nothing here");
#endif
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(waitForLoads(window)); // the start finds no picture of its own
    QVERIFY(loadAndWait(window, m_photos.first()));
    QVERIFY(waitForQuiet());
    const long afterFirst = StatusKiB("VmRSS");
    for (int k = 1; k < 20; ++k)
        QVERIFY2(loadAndWait(window, m_photos.at(k % m_photos.size())), qPrintable(QString::number(k)));
    QVERIFY(waitForQuiet());
    const long growth = StatusKiB("VmRSS") - afterFirst;
    qInfo("resident after the first load %ld KiB, growth over 19 more %ld KiB", afterFirst, growth);
    QVERIFY2(growth <= MaxLoadGrowthKiB, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
}

void TestMemory::threadsEndOnceALoadIsDone()
{
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(waitForLoads(window));
    // A large photo scales and converts on Qt's global pool.
    QVERIFY(loadAndWait(window, m_photos.first()));
    // The decode, the packing and the pool's few, whatever the cores.
    QVERIFY(threadCount() <= m_threadsAtStart + MaxPoolThreads + 2);
    // Idle threads leave within a second or so, those of earlier tests
    // too; Qt's default kept them 30 s.
    QVERIFY2(QTest::qWaitFor([&] { return threadCount() <= m_threadsAtStart + 1; }, 5000),
        qPrintable(QStringLiteral("%1 threads, %2 at start").arg(threadCount()).arg(m_threadsAtStart)));
}

int main(int argc, char **argv)
{
    // As the game does, before any thread.
    limitIdleMemory();
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1024, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    TilvaroApplication app(argc, argv);
    TestMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_memory.moc"
