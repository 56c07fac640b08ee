// The files' number reader: what the game writes is read back, and nothing
// looser gets through.
#include "game/decimal.h"

#include <QTest>

#include <optional>

// Runs parseDecimal over a table of texts, each with an inclusive range, and compares the result
// with the number expected. Plain ASCII digits within the range are read, leading zeros included;
// signs, blanks, other notations and overflow must give an empty optional.
class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
};

void TestDecimal::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("expected"); // -1: refused

    QTest::newRow("zero") << "0" << 0 << 10 << 0;
    QTest::newRow("lowest") << "2" << 2 << 10 << 2;
    QTest::newRow("highest") << "10" << 2 << 10 << 10;
    QTest::newRow("leading zeros") << "007" << 0 << 10 << 7;
    QTest::newRow("largest value") << "1000000000" << 0 << 1000000000 << 1000000000;
    QTest::newRow("below") << "1" << 2 << 10 << -1;
    QTest::newRow("above") << "11" << 2 << 10 << -1;
    // Twenty digits exceed even 64 bits, so this must be refused, not wrapped into the range.
    QTest::newRow("past int") << "99999999999999999999" << 0 << 1000000000 << -1;
    QTest::newRow("empty") << "" << 0 << 10 << -1;
    QTest::newRow("plus sign") << "+3" << 0 << 10 << -1;
    QTest::newRow("minus sign") << "-0" << 0 << 10 << -1;
    QTest::newRow("leading blank") << " 3" << 0 << 10 << -1;
    QTest::newRow("trailing blank") << "3 " << 0 << 10 << -1;
    QTest::newRow("hex") << "0x3" << 0 << 10 << -1;
    QTest::newRow("fraction") << "3.0" << 0 << 10 << -1;
    // Unicode gives this character the digit value 3, which is in range, so only its not being
    // ASCII can refuse it.
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0663)) << 0 << 10 << -1;
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF13)) << 0 << 10 << -1;
}

void TestDecimal::reads()
{
    QFETCH(QString, text);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(int, expected);
    const std::optional<int> read = parseDecimal(text, lowest, highest);
    // Minus one can stand for a refusal only while no row's range reaches below zero.
    QCOMPARE(read.value_or(-1), expected);
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
