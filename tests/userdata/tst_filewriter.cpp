// The background writer: the order of its writes, the latest of each file,
// one write of the settings for several changes, failures told to whoever
// asked, and a quit that gives up on another copy's lock in bounded time.
#include "syncprobe.h"
#include "testfiles.h"
#include "userdata/filewriter.h"
#include "userdata/settingsstore.h"
#include "userdata/userfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Holds the writer's thread in a task until opened, so that what is queued
// meanwhile waits behind it.
class Gate {
public:
    void hold(FileWriter &writer)
    {
        writer.enqueue(QStringLiteral("gate"), [state = m_open] {
            QElapsedTimer waited;
            waited.start();
            while (!state->load() && waited.elapsed() < 20000)
                QThread::msleep(1);
            return QVariant();
        });
    }
    void open() { m_open->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(false);
};

// What the tasks did, in order.
struct Log {
    std::mutex mutex;
    QStringList entries;
    void add(const QString &entry)
    {
        const std::lock_guard lock(mutex);
        entries << entry;
    }
};

bool settled(FileWriter &writer)
{
    if (!QTest::qWaitFor([&] { return writer.isIdle(); }, 20000))
        return false;
    // The outcomes, to their Done.
    QCoreApplication::processEvents();
    return true;
}
} // namespace

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    void latestOfEachFileInTheOrderAsked();
    void settingsChangesMergeIntoOneWrite();
    void failureIsToldToWhoeverAsked();
    void finishGivesUpOnAHeldLockAndSaysSo();
};

void TestFileWriter::latestOfEachFileInTheOrderAsked()
{
    FileWriter writer;
    Gate gate;
    gate.hold(writer);
    auto log = std::make_shared<Log>();
    QStringList outcomes;
    const auto asked = [&](const QString &key, const QString &what) {
        writer.enqueue(
            key,
            [log, what] {
                log->add(what);
                return QVariant(what);
            },
            [&outcomes, what](const QVariant &result, const QString &failure) {
                outcomes << what + QStringLiteral(" -> ") + result.toString() + failure;
            });
    };
    asked(QStringLiteral("a"), QStringLiteral("a1"));
    asked(QStringLiteral("b"), QStringLiteral("b1"));
    asked(QStringLiteral("a"), QStringLiteral("a2"));
    asked(QStringLiteral("c"), QStringLiteral("c1"));
    asked(QStringLiteral("a#other"), QStringLiteral("a-other"));
    asked(QStringLiteral("b"), QStringLiteral("b2"));
    gate.open();
    QVERIFY(settled(writer));
    // Each file as the latest write made it, none made before what was
    // asked ahead of it; a write replaced is not run, and only the write
    // that replaced it tells how the file ended.
    QCOMPARE(log->entries, (QStringList {u"a2"_s, u"c1"_s, u"a-other"_s, u"b2"_s}));
    outcomes.sort();
    QCOMPARE(outcomes, (QStringList {u"a-other -> a-other"_s, u"a2 -> a2"_s, u"b2 -> b2"_s, u"c1 -> c1"_s}));
}

void TestFileWriter::settingsChangesMergeIntoOneWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    write(path, "[Settings]\nLanguage=German\n");
    const QString section = QStringLiteral("Settings");
    FileWriter writer;
    Gate gate;
    gate.hold(writer);
    writer.changeSettings(path, section, {{QStringLiteral("Columns"), QStringLiteral("3")}});
    writer.changeSettings(path, section, {{QStringLiteral("Rows"), QStringLiteral("4")}});
    writer.changeSettings(path, section, {{QStringLiteral("Columns"), QStringLiteral("5")}});
    // Read as made before they are written.
    const IniSettingsStore store(path);
    QCOMPARE(store.readInteger(section, QStringLiteral("Columns"), 0), 5);
    QCOMPARE(store.readInteger(section, QStringLiteral("Rows"), 0), 4);
    QCOMPARE(contentOf(path), QByteArray("[Settings]\nLanguage=German\n"));

    SyncProbe::reset();
    gate.open();
    QVERIFY(settled(writer));
    // One new file, flushed once, and its folder once for the rename.
    QCOMPARE(SyncProbe::onOtherThreads.load(), 2);
    QCOMPARE(SyncProbe::onMainThread.load(), 0);
    QVERIFY(!FileWriter::pendingSetting(path, section, QStringLiteral("Columns")));
    QCOMPARE(store.readInteger(section, QStringLiteral("Columns"), 0), 5);
    QCOMPARE(store.readInteger(section, QStringLiteral("Rows"), 0), 4);
    QCOMPARE(store.readText(section, QStringLiteral("Language"), QString()), QStringLiteral("German"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("settings.ini")});
}

void TestFileWriter::failureIsToldToWhoeverAsked()
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be written below it.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    write(notAFolder, "x");
    FileWriter writer;
    QString failure;
    writer.writeFile(notAFolder + QStringLiteral("/results.txt"), "data",
        [&failure](const QVariant &, const QString &why) { failure = why; });
    QVERIFY(settled(writer));
    QVERIFY2(failure.startsWith(QStringLiteral("Cannot write file \"%1/results.txt\"").arg(notAFolder)),
        qPrintable(failure));
    // Told once: quitting has nothing more to say of it.
    QCOMPARE(writer.finish(1000), QStringList());
}

void TestFileWriter::finishGivesUpOnAHeldLockAndSaysSo()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Another copy of the game in the middle of its turn: flock() locks of
    // two open files exclude each other within one process too.
    const int held = ::open(
        QFile::encodeName(folder + QStringLiteral("files.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    FileWriter writer;
    const QString first = folder + QStringLiteral("saved-game.txt");
    const QString second = folder + QStringLiteral("best-results.txt");
    writer.enqueue(first, [folder, first] {
        const DataFolderLock lock(folder);
        writeFileAtomically(first, "game");
        return QVariant();
    });
    writer.writeFile(second, "results");
    QElapsedTimer quitting;
    quitting.start();
    const QStringList failures = writer.finish(300);
    QVERIFY2(quitting.elapsed() < 1500, qPrintable(QString::number(quitting.elapsed())));
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures[0], QStringLiteral("Another copy of the game holds the files in %1.").arg(folder));
    QCOMPARE(failures[1],
        QStringLiteral("The file \"%1\" was not written: another copy of the game or the disk held it too long.")
            .arg(second));
    QVERIFY(!QFile::exists(first) && !QFile::exists(second));

    // Once the other copy lets go, writing goes on.
    ::close(held);
    writer.writeFile(second, "results");
    QVERIFY(settled(writer));
    QCOMPARE(contentOf(second), QByteArray("results"));
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
