// One window per data folder: a second start reaches the first through the
// channel and hands over its picture.
#include "app/singleinstance.h"

#include <QSignalSpy>
#include <QTest>

#include <future>

namespace {
// A name of this test run's own, so that parallel runs never meet.
QByteArray uniqueName(const char *what)
{
    return "tilvaro-test-" + QByteArray::number(QCoreApplication::applicationPid()) + '-' + what;
}

// The second start runs on a thread of its own: it waits for the answer,
// which the first gives from this thread's event loop.
InstanceChannel::Start startElsewhere(const QByteArray &name, std::optional<QByteArray> picture)
{
    auto result = std::async(std::launch::async, [name, picture] {
        InstanceChannel second(name);
        return second.start(picture);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverItsPicture_data();
    void secondStartHandsOverItsPicture();
    void firstStartListensAndNamesDiffer();
    void channelGoesWithItsWindow();
};

void TestSingleInstance::secondStartHandsOverItsPicture_data()
{
    QTest::addColumn<QByteArray>("picture"); // empty: none named
    QTest::newRow("with a picture") << QByteArray("/home/p/\xff sky.png");
    QTest::newRow("without") << QByteArray();
}

void TestSingleInstance::secondStartHandsOverItsPicture()
{
    QFETCH(QByteArray, picture);
    const QByteArray name = uniqueName(QTest::currentDataTag());
    InstanceChannel first(name);
    QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    QVERIFY(first.isListening());
    QSignalSpy raised(&first, &InstanceChannel::activationRequested);
    QSignalSpy handed(&first, &InstanceChannel::pictureHandedOver);

    const std::optional<QByteArray> named = picture.isEmpty() ? std::nullopt : std::optional(picture);
    QCOMPARE(startElsewhere(name, named), InstanceChannel::Start::HandedOver);
    QTRY_COMPARE(raised.size(), 1);
    QCOMPARE(handed.size(), picture.isEmpty() ? 0 : 1);
    if (!picture.isEmpty())
        QCOMPARE(handed.at(0).at(0).toByteArray(), picture);
}

void TestSingleInstance::firstStartListensAndNamesDiffer()
{
    QVERIFY(instanceChannelName(u"/a/"_qs) != instanceChannelName(u"/b/"_qs));
    QCOMPARE(instanceChannelName(u"/a/"_qs), instanceChannelName(u"/a/"_qs));
    // Two channels on different names don't hear each other.
    InstanceChannel first(uniqueName("one"));
    QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    QCOMPARE(startElsewhere(uniqueName("two"), QByteArray("/x.png")), InstanceChannel::Start::First);
}

void TestSingleInstance::channelGoesWithItsWindow()
{
    // Once the first is gone (the game has ended), a new start is first
    // again: nothing stays behind to answer.
    const QByteArray name = uniqueName("gone");
    {
        InstanceChannel first(name);
        QCOMPARE(first.start(std::nullopt), InstanceChannel::Start::First);
    }
    InstanceChannel again(name);
    QCOMPARE(again.start(std::nullopt), InstanceChannel::Start::First);
    QVERIFY(again.isListening());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
