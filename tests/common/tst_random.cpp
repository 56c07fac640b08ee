// The process's one generator: a seed repeats its draws.
#include "common/random.h"

#include <QTest>

// Checks that seeding the shared generator twice alike gives the same fifty draws, each within its
// bound.
class TestRandom : public QObject {
    Q_OBJECT
private slots:
    void seededDrawsRepeat();
};

void TestRandom::seededDrawsRepeat()
{
    seedRandom(42);
    QList<int> first;
    for (int i = 0; i < 50; ++i)
        first << randomInt(10);
    seedRandom(42);
    QList<int> second;
    for (int i = 0; i < 50; ++i)
        second << randomInt(10);
    QCOMPARE(first, second);
    for (int v : first)
        QVERIFY(v >= 0 && v < 10);
    // A bound of 1 leaves 0 as the sole result.
    QCOMPARE(randomInt(1), 0);
}

QTEST_GUILESS_MAIN(TestRandom)
#include "tst_random.moc"
