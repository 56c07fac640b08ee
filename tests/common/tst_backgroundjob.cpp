// BackgroundJob: the outcome comes back by a signal on the starting thread,
// a cancelled job says nothing, and deleting one waits only so long.
#include "common/backgroundjob.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <future>
#include <memory>
#include <stdexcept>

namespace {
// A gate the work waits at until the test opens it; shared, so that work
// left running after its test has ended still finds it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> waiting = opened.get_future().share();
    void open() { opened.set_value(); }
};

// What a test sees of the job's outcome, gathered where it is emitted.
struct Outcome {
    int finished = 0;
    int failed = 0;
    QVariant result;
    std::exception_ptr error;
    QThread *deliveredOn = nullptr;

    void watch(BackgroundJob &job)
    {
        QObject::connect(&job, &BackgroundJob::finished, [this](const QVariant &r) {
            ++finished;
            result = r;
            deliveredOn = QThread::currentThread();
        });
        QObject::connect(&job, &BackgroundJob::failed, [this](const std::exception_ptr &e) {
            ++failed;
            error = e;
            deliveredOn = QThread::currentThread();
        });
    }
};

QString rethrownText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("(not a std::exception)");
    }
}
} // namespace

class TestBackgroundJob : public QObject {
    Q_OBJECT
private slots:
    void resultComesOnTheStartingThread();
    void exceptionComesAsFailed_data();
    void exceptionComesAsFailed();
    void waitDeliversAtOnceAndOnlyOnce();
    void cancelDropsTheResult_data();
    void cancelDropsTheResult();
    void onlyTheLatestCounts();
    void deletionWaitsBounded_data();
    void deletionWaitsBounded();
};

void TestBackgroundJob::resultComesOnTheStartingThread()
{
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto ranOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    BackgroundJob job([runs, ranOn](const BackgroundJob::Control &) {
        ++*runs;
        ranOn->store(QThread::currentThread());
        return QVariant(QStringLiteral("done"));
    });
    Outcome outcome;
    outcome.watch(job);
    QVERIFY(!job.isRunning());
    job.start();
    job.start(); // once only
    QTRY_COMPARE(outcome.finished, 1);
    QCOMPARE(outcome.failed, 0);
    QCOMPARE(outcome.result, QVariant(QStringLiteral("done")));
    QCOMPARE(outcome.deliveredOn, QThread::currentThread());
    QVERIFY(ranOn->load() != nullptr);
    QVERIFY(ranOn->load() != QThread::currentThread());
    QCOMPARE(runs->load(), 1);
    QVERIFY(!job.isRunning());
    QVERIFY(job.wait(0)); // nothing twice
    QCOMPARE(outcome.finished, 1);
}

void TestBackgroundJob::exceptionComesAsFailed_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("text");

    QTest::newRow("std::exception") << true << QStringLiteral("the disk is full");
    QTest::newRow("anything else") << false << QStringLiteral("(not a std::exception)");
}

void TestBackgroundJob::exceptionComesAsFailed()
{
    QFETCH(bool, standard);
    QFETCH(QString, text);

    BackgroundJob job([standard](const BackgroundJob::Control &) -> QVariant {
        if (standard)
            throw std::runtime_error("the disk is full");
        throw 7;
    });
    Outcome outcome;
    outcome.watch(job);
    job.start();
    QTRY_COMPARE(outcome.failed, 1);
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.deliveredOn, QThread::currentThread());
    QCOMPARE(rethrownText(outcome.error), text);
}

void TestBackgroundJob::waitDeliversAtOnceAndOnlyOnce()
{
    // As the saved picture's writer uses it: no event loop between start
    // and the outcome.
    BackgroundJob job([](const BackgroundJob::Control &) {
        QThread::msleep(50);
        return QVariant(5);
    });
    Outcome outcome;
    outcome.watch(job);
    job.start();
    QVERIFY(job.wait(-1));
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.result, QVariant(5));
    // The thread's own word of its end comes later and changes nothing.
    QTest::qWait(50);
    QCOMPARE(outcome.finished, 1);
}

void TestBackgroundJob::cancelDropsTheResult_data()
{
    // How the work notices: it polls the flag, it waits in an event loop of
    // its thread (as a web request does), or it does not notice at all and
    // ends when it is done.
    QTest::addColumn<QString>("work");
    QTest::newRow("polls the flag") << QStringLiteral("polls");
    QTest::newRow("waits in an event loop") << QStringLiteral("event loop");
    QTest::newRow("notices nothing") << QStringLiteral("ignores");
}

void TestBackgroundJob::cancelDropsTheResult()
{
    QFETCH(QString, work);

    auto gate = std::make_shared<Gate>();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    BackgroundJob job([work, gate, sawCancel, started](const BackgroundJob::Control &control) {
        started->store(true);
        if (work == QLatin1String("polls")) {
            while (!control.isCancelled())
                QThread::msleep(1);
        } else if (work == QLatin1String("event loop")) {
            QEventLoop loop;
            loop.exec();
        } else {
            gate->waiting.wait();
        }
        sawCancel->store(control.isCancelled());
        return QVariant(1);
    });
    Outcome outcome;
    outcome.watch(job);
    job.start();
    QTRY_VERIFY(started->load());
    QVERIFY(job.isRunning());

    job.cancel();
    QVERIFY(job.isCancelled());
    if (work == QLatin1String("ignores")) {
        QVERIFY(!job.wait(100)); // still at its gate
        gate->open();
    }
    QVERIFY(job.wait(5000));
    QVERIFY(sawCancel->load());
    QTest::qWait(50); // the thread's word of its end has come and gone
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.failed, 0);
    job.start(); // a cancelled job stays ended
    QVERIFY(!job.isRunning());
}

void TestBackgroundJob::onlyTheLatestCounts()
{
    // Each new request supersedes the one before, which is still held up;
    // giving an older one up costs its owner no wait.
    auto gate = std::make_shared<Gate>();
    Outcome outcome;
    std::unique_ptr<BackgroundJob> latest;
    QElapsedTimer clock;
    clock.start();
    for (int request = 1; request <= 3; ++request) {
        if (latest) {
            latest->cancel();
            latest.reset();
        }
        latest = std::make_unique<BackgroundJob>(
            [gate, request](const BackgroundJob::Control &) {
                gate->waiting.wait();
                return QVariant(request);
            },
            60000);
        outcome.watch(*latest);
        latest->start();
    }
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    gate->open();
    QTRY_COMPARE(outcome.finished, 1);
    QCOMPARE(outcome.result, QVariant(3));
    QTest::qWait(50);
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.failed, 0);
}

void TestBackgroundJob::deletionWaitsBounded_data()
{
    QTest::addColumn<int>("workMs"); // -1: held up until the test lets it go
    QTest::addColumn<int>("exitWaitMs");
    QTest::addColumn<bool>("waitsForTheWork");

    QTest::newRow("work ends within the wait") << 100 << 5000 << true;
    QTest::newRow("work held up") << -1 << 200 << false;
}

void TestBackgroundJob::deletionWaitsBounded()
{
    QFETCH(int, workMs);
    QFETCH(int, exitWaitMs);
    QFETCH(bool, waitsForTheWork);

    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<BackgroundJob>(
        [gate, ended, started, workMs](const BackgroundJob::Control &) {
            started->store(true);
            if (workMs < 0)
                gate->waiting.wait();
            else
                QThread::msleep(static_cast<unsigned long>(workMs));
            ended->store(true);
            return QVariant();
        },
        exitWaitMs);
    job->start();
    QTRY_VERIFY(started->load());

    QElapsedTimer clock;
    clock.start();
    job.reset();
    const qint64 tookMs = clock.elapsed();
    QCOMPARE(ended->load(), waitsForTheWork);
    if (waitsForTheWork) {
        QVERIFY2(tookMs < exitWaitMs, qPrintable(QString::number(tookMs)));
    } else {
        QVERIFY2(tookMs >= exitWaitMs - 5 && tookMs < exitWaitMs + 1000, qPrintable(QString::number(tookMs)));
        // Left to itself, the work ends on what it owns, and its thread
        // frees itself.
        gate->open();
        QTRY_VERIFY(ended->load());
        QTest::qWait(50);
    }
}

QTEST_GUILESS_MAIN(TestBackgroundJob)
#include "tst_backgroundjob.moc"
