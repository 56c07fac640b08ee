// One window per data folder: the folder's lock, and the channel a second
// start speaks to. The first start runs on the test's thread, as the window
// does; a second start runs on a thread of its own, as another process would.
#include "app/singleinstance.h"
#include "common/quitsignals.h"
#include "eventloopwatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// Short deadlines: only a failing run waits for them.
constexpr ChannelTiming QuickTiming {400, 400, 400};

// A data folder and a private runtime folder of the test's own.
struct Folders {
    QTemporaryDir dir;
    Folders()
    {
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        QDir(dir.path()).mkdir(QStringLiteral("run"));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700);
    }
    WindowPlace place(const QByteArray &display = "xcb::80") const
    {
        return {QFile::encodeName(dir.filePath(QStringLiteral("data/"))), display, QByteArray(),
            QFile::encodeName(dir.filePath(QStringLiteral("run")))};
    }
};

// A start elsewhere: it waits for its answer, which the first gives from
// this thread's event loop (unless `loopRuns` is false: a busy window).
InstanceChannel::Start startElsewhere(
    const WindowPlace &place, std::optional<QByteArray> picture, ChannelTiming timing = {}, bool loopRuns = true)
{
    auto result = std::async(std::launch::async, [place, picture, timing] {
        InstanceChannel second(place, timing);
        return second.start(picture);
    });
    while (result.wait_for(5ms) != std::future_status::ready)
        if (loopRuns)
            QCoreApplication::processEvents();
    return result.get();
}

sockaddr_un addressOf(const QByteArray &address, socklen_t &length)
{
    sockaddr_un socket {};
    socket.sun_family = AF_UNIX;
    std::memcpy(socket.sun_path, address.constData(), size_t(address.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()) + (address.startsWith('\0') ? 0 : 1));
    return socket;
}

int connectTo(const QByteArray &address)
{
    socklen_t length = 0;
    const sockaddr_un socket = addressOf(address, length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&socket), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other side closed `fd`, within `ms`: a read ends, or a write
// is refused.
bool closedByPeer(int fd, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            return true;
        if (clock.elapsed() >= ms)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}
} // namespace

Q_DECLARE_METATYPE(InstanceChannel::Start)

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverItsPicture_data();
    void secondStartHandsOverItsPicture();
    void secondStartOpensNoSecondWindow_data();
    void secondStartOpensNoSecondWindow();
    void addressIsTheUsersOwn_data();
    void addressIsTheUsersOwn();
    void lockAndChannelGoWithTheirWindow();
    void squattingUserHoldsNoStart();
    void unwantedSpeakersHoldNothing_data();
    void unwantedSpeakersHoldNothing();
};

void TestSingleInstance::secondStartHandsOverItsPicture_data()
{
    QTest::addColumn<QByteArray>("picture"); // empty: none named
    QTest::newRow("with a picture") << QByteArray("/home/p/\xff sky.png");
    QTest::newRow("without") << QByteArray();
    QTest::newRow("a path as long as can be") << '/' + QByteArray(MaxPicturePathBytes - 1, 'a');
}

void TestSingleInstance::secondStartHandsOverItsPicture()
{
    QFETCH(QByteArray, picture);
    Folders folders;
    InstanceChannel first(folders.place());
    QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    QVERIFY(first.isListening());
    QSignalSpy raised(&first, &InstanceChannel::activationRequested);
    QSignalSpy handed(&first, &InstanceChannel::pictureHandedOver);

    const std::optional<QByteArray> named = picture.isEmpty() ? std::nullopt : std::optional(picture);
    QCOMPARE(startElsewhere(folders.place(), named), InstanceChannel::Start::HandedOver);
    QTRY_COMPARE(raised.size(), 1);
    QCOMPARE(handed.size(), picture.isEmpty() ? 0 : 1);
    if (!picture.isEmpty())
        QCOMPARE(handed.at(0).at(0).toByteArray(), picture);
}

void TestSingleInstance::secondStartOpensNoSecondWindow_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("windowListens");
    QTest::addColumn<bool>("windowBusy");
    QTest::addColumn<InstanceChannel::Start>("expected");
    // The picture belongs on the screen it was asked for from.
    QTest::newRow("window on another display")
        << QByteArray("xcb::81") << true << false << InstanceChannel::Start::OpenElsewhere;
    // Its thread stuck (a slow disk) for longer than the start waits.
    QTest::newRow("window busy") << QByteArray("xcb::80") << true << true << InstanceChannel::Start::Unanswered;
    // Holding the folder but not listening (its channel could not be made).
    QTest::newRow("window without a channel")
        << QByteArray("xcb::80") << false << false << InstanceChannel::Start::OpenElsewhere;
}

void TestSingleInstance::secondStartOpensNoSecondWindow()
{
    QFETCH(QByteArray, display);
    QFETCH(bool, windowListens);
    QFETCH(bool, windowBusy);
    QFETCH(InstanceChannel::Start, expected);
    Folders folders;
    std::optional<InstanceChannel> first;
    std::optional<WindowLock> lockOnly;
    if (windowListens) {
        first.emplace(folders.place());
        QCOMPARE(first->start(std::nullopt), InstanceChannel::Start::First);
    } else {
        lockOnly.emplace(folders.place().dataFolder);
        QCOMPARE(lockOnly->state(), WindowLock::State::Held);
    }
    std::optional<QSignalSpy> raised;
    if (first)
        raised.emplace(&*first, &InstanceChannel::activationRequested);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(startElsewhere(folders.place(display), QByteArray("/x.png"), QuickTiming, !windowBusy), expected);
    // Bounded: the deadlines and a little more, never the window's pace.
    QCOMPARE_LT(clock.elapsed(), QuickTiming.findWindowMs + QuickTiming.answerMs + 1000);
    // A start that gave up is not answered later: it has told its player.
    // The window takes its starts in turn: once a later one is answered,
    // the one before has been dealt with.
    if (raised) {
        QCOMPARE(startElsewhere(folders.place(), std::nullopt), InstanceChannel::Start::HandedOver);
        QTRY_VERIFY(!raised->isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(raised->size(), 1);
    }
}

void TestSingleInstance::addressIsTheUsersOwn_data()
{
    QTest::addColumn<int>("runtimeMode"); // 0: no runtime folder
    QTest::addColumn<bool>("inRuntimeFolder");
    QTest::newRow("private runtime folder") << 0700 << true;
    QTest::newRow("runtime folder open to others") << 0755 << false;
    QTest::newRow("no runtime folder") << 0 << false;
}

void TestSingleInstance::addressIsTheUsersOwn()
{
    QFETCH(int, runtimeMode);
    QFETCH(bool, inRuntimeFolder);
    Folders folders;
    const QByteArray runtime = folders.place().runtimeFolder;
    ::chmod(runtime.constData(), mode_t(runtimeMode ? runtimeMode : 0700));
    const WindowPlace usual {"/srv/g\xff/", "xcb::80", QByteArray(), runtimeMode ? runtime : QByteArray()};
    const QByteArray address = channelAddress(usual);
    QCOMPARE(address.startsWith(runtime + '/'), inRuntimeFolder);
    QCOMPARE(address.startsWith('\0'), !inRuntimeFolder);
    QCOMPARE(channelAddress(usual), address);
    // Any difference in what the window is for makes another channel: the
    // folder's bytes (names that are not UTF-8 read alike as text), the
    // display, the session.
    WindowPlace other = usual;
    other.dataFolder = "/srv/g\xfe/";
    QVERIFY(channelAddress(other) != address);
    other = usual;
    other.display = "xcb::81";
    QVERIFY(channelAddress(other) != address);
    other = usual;
    other.session = "7";
    QVERIFY(channelAddress(other) != address);
}

void TestSingleInstance::lockAndChannelGoWithTheirWindow()
{
    Folders folders;
    const QByteArray lockFile = folders.place().dataFolder + "window.lock";
    QByteArray socketFile;
    {
        InstanceChannel first(folders.place());
        QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
        socketFile = channelAddress(folders.place());
        QVERIFY(QFile::exists(QFile::decodeName(lockFile)));
        QVERIFY(QFile::exists(QFile::decodeName(socketFile)));
        WindowLock another(folders.place().dataFolder);
        QCOMPARE(another.state(), WindowLock::State::HeldElsewhere);
    }
    // Once the window is gone (the game has ended), nothing stays behind:
    // a new start is first again.
    QVERIFY(!QFile::exists(QFile::decodeName(lockFile)));
    QVERIFY(!QFile::exists(QFile::decodeName(socketFile)));
    {
        // A crash leaves the files, but holds neither.
        QFile(QFile::decodeName(lockFile)).open(QIODevice::WriteOnly);
        socklen_t length = 0;
        const sockaddr_un stale = addressOf(socketFile, length);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&stale), length), 0);
        ::close(fd);
    }
    InstanceChannel again(folders.place());
    QCOMPARE(again.start(std::nullopt), InstanceChannel::Start::First);
    QVERIFY(again.isListening());
    QCOMPARE(startElsewhere(folders.place(), std::nullopt), InstanceChannel::Start::HandedOver);

    // A folder that takes no files holds no lock; the channel still works.
    WindowLock nowhere(folders.place().dataFolder + "missing/");
    QCOMPARE(nowhere.state(), WindowLock::State::Unavailable);
}

void TestSingleInstance::squattingUserHoldsNoStart()
{
    if (::getuid() != 0)
        QSKIP("another user's process needs root to make");
    // With no runtime folder the channel lives in the abstract namespace,
    // where anybody may take a name first: another user takes it, with a
    // full queue, before the game starts. The private runtime folder is
    // tried too: there the other user can't even make the socket.
    Folders folders;
    WindowPlace place = folders.place();
    const QByteArray privateAddress = channelAddress(place);
    place.runtimeFolder.clear();
    const QByteArray address = channelAddress(place);
    QVERIFY(address.startsWith('\0'));

    int ready[2];
    int release[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(release), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        // Only calls that are safe after fork() in a threaded process.
        ::close(ready[0]);
        ::close(release[1]);
        char report = 'x';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            socklen_t length = 0;
            sockaddr_un own = addressOf(privateAddress, length);
            const int blocked = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool privateTaken = ::bind(blocked, reinterpret_cast<const sockaddr *>(&own), length) == 0;
            sockaddr_un squatted = addressOf(address, length);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (!privateTaken && ::bind(fd, reinterpret_cast<const sockaddr *>(&squatted), length) == 0
                && ::listen(fd, 0) == 0) {
                // The queue filled by the squatter's own connections.
                for (int i = 0; i < 8; ++i) {
                    const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                    ::connect(filler, reinterpret_cast<const sockaddr *>(&squatted), length);
                }
                report = 'r';
            }
        }
        (void)!::write(ready[1], &report, 1);
        char byte;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char report = 0;
    QCOMPARE(::read(ready[0], &report, 1), 1);
    const auto endSquatter = qScopeGuard([&] {
        ::close(release[1]);
        ::waitpid(squatter, nullptr, 0);
        ::close(ready[0]);
    });
    QCOMPARE(report, 'r');

    // The real start opens its window at once, without the channel.
    QElapsedTimer clock;
    clock.start();
    InstanceChannel first(place, QuickTiming);
    QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    QCOMPARE_LT(clock.elapsed(), 500);
    QVERIFY(!first.isListening());
    // A later start gives the squatter nothing, opens no second window,
    // and ends in its own time.
    clock.restart();
    const InstanceChannel::Start second = startElsewhere(place, QByteArray("/x.png"), QuickTiming);
    QVERIFY(second == InstanceChannel::Start::Unanswered || second == InstanceChannel::Start::OpenElsewhere);
    QCOMPARE_LT(clock.elapsed(), QuickTiming.findWindowMs + QuickTiming.answerMs + 1000);
}

void TestSingleInstance::unwantedSpeakersHoldNothing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("pauseMs"); // between two bytes; 0: all at once, then silence
    QTest::addColumn<bool>("ends"); // the speaker ends what it says
    QTest::newRow("a byte at a time") << QByteArray("P/home/p/sky.png") << 100 << true;
    QTest::newRow("silent") << QByteArray() << 0 << false;
    QTest::newRow("more than a path holds") << "P/" + QByteArray(MaxPicturePathBytes + 10, 'a') << 0 << false;
    QTest::newRow("not a message") << QByteArray("hello") << 0 << true;
    QTest::newRow("a relative path") << QByteArray("Psky.png") << 0 << true;
    QTest::newRow("a path with a zero byte") << QByteArray("P/a\0b.png", 9) << 0 << true;
}

void TestSingleInstance::unwantedSpeakersHoldNothing()
{
    QFETCH(QByteArray, message);
    QFETCH(int, pauseMs);
    QFETCH(bool, ends);
    Folders folders;
    InstanceChannel first(folders.place(), QuickTiming);
    QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    QSignalSpy handed(&first, &InstanceChannel::pictureHandedOver);

    const int speaker = connectTo(channelAddress(folders.place()));
    QVERIFY(speaker >= 0);
    std::atomic<bool> dropped = false;
    std::thread speaking([&] {
        if (pauseMs == 0) {
            (void)!::send(speaker, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
        } else {
            // A byte at a time, for longer than the window listens.
            for (qsizetype i = 0; i < message.size() && !dropped; ++i) {
                if (::send(speaker, message.constData() + i, 1, MSG_NOSIGNAL) != 1)
                    dropped = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
        if (ends)
            ::shutdown(speaker, SHUT_WR);
    });
    const auto stopSpeaking = qScopeGuard([&] {
        dropped = true;
        speaking.join();
        ::close(speaker);
    });
    // Meanwhile the window answers at its usual pace: a real start gets
    // through, and the desktop's SIGTERM (the game put away at logout) is
    // taken at once.
    EventLoopWatch watch;
    QuitSignals quitSignals;
    QSignalSpy quit(&quitSignals, &QuitSignals::quitRequested);
    QCOMPARE(startElsewhere(folders.place(), QByteArray("/real.png")), InstanceChannel::Start::HandedOver);
    QTRY_COMPARE(handed.size(), 1);
    QCOMPARE(handed.at(0).at(0).toByteArray(), QByteArray("/real.png"));
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(::getpid(), SIGTERM);
    QTRY_COMPARE(quit.size(), 1);
    QCOMPARE_LT(sinceSignal.elapsed(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(dropped || closedByPeer(speaker, 0), QuickTiming.messageMs + 2000);
    // Anything it could have handed over would have been posted by now.
    QCoreApplication::processEvents();
    QCOMPARE(handed.size(), 1);
    QCOMPARE_LT(watch.longestStallMs(), 100.0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
