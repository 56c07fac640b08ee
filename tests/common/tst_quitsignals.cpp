// The desktop's ways of ending the program reach the event loop as a signal
// of its own, and the default actions come back afterwards.
#include "common/quitsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestQuitSignals : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
};

void TestQuitSignals::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("logout or shutdown (SIGTERM)") << SIGTERM;
    QTest::newRow("terminal closed (SIGHUP)") << SIGHUP;
    QTest::newRow("Ctrl+C (SIGINT)") << SIGINT;
}

void TestQuitSignals::signalReachesTheEventLoop()
{
    QFETCH(int, signalNumber);
    {
        QuitSignals quitSignals;
        QSignalSpy requested(&quitSignals, &QuitSignals::quitRequested);
        QCOMPARE(::raise(signalNumber), 0);
        // Nothing happens inside the handler: the loop hears of it later.
        QCOMPARE(requested.size(), 0);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
    }
    struct sigaction current { };
    QCOMPARE(::sigaction(signalNumber, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
