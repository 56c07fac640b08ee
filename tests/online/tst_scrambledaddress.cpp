// The stored download address's scrambling: every text comes back, and
// anything that is not a scrambled form reads as empty.
#include "online/scrambledaddress.h"

#include <QRegularExpression>
#include <QTest>

// Feeds texts through scrambleText() and back through unscrambleText(). The round trip also pins
// the stored form to capital hexadecimal digits, two for each UTF-8 byte, while the input rows
// pass altered or foreign text and expect either the address or an empty string.
class TestScrambledAddress : public QObject {
    Q_OBJECT
private slots:
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void unscrambleInput_data();
    void unscrambleInput();
};

void TestScrambledAddress::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("address") << QStringLiteral("https://tambrix.example/download/tilvaro-setup.exe?v=2.1&lang=de");
    QTest::newRow("one character") << QStringLiteral("h");
    QTest::newRow("outside ASCII") << QStringLiteral("https://例え.jp/Zoë ü€ 😀");
    QTest::newRow("control characters") << QStringLiteral("a\r\nb\t\x01");
    QTest::newRow("leading byte-order mark kept") << QStringLiteral("\uFEFFhttps://x/\uFEFF");
}

void TestScrambledAddress::scrambleRoundTrip()
{
    QFETCH(QString, text);
    const QString scrambled = scrambleText(text);
    // The length goes by bytes, not by characters: "h" gives 2 digits, while "ü" takes two bytes
    // in UTF-8 and gives 4.
    QCOMPARE(scrambled.size(), text.toUtf8().size() * 2);
    static const QRegularExpression capitalHex(QStringLiteral("^[0-9A-F]*$"));
    QVERIFY(capitalHex.match(scrambled).hasMatch());
    QCOMPARE(unscrambleText(scrambled), text);
    QCOMPARE(unscrambleText(scrambled.toLower()), text); // digits of either case
    // The plain hexadecimal of the text's start must not show: "http" would read 68747470. An
    // empty text has to be left out, since every string contains the empty one.
    if (text.size() > 3)
        QVERIFY(!scrambled.contains(QString::fromLatin1(text.left(4).toLatin1().toHex().toUpper())));
}

void TestScrambledAddress::unscrambleInput_data()
{
    const QString address = QStringLiteral("https://tambrix.example/");
    const QString scrambled = scrambleText(address);

    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");

    QTest::newRow("odd last digit ignored") << scrambled + QLatin1Char('7') << address;
    QTest::newRow("odd last non-digit ignored") << scrambled + QLatin1Char('z') << address;
    QTest::newRow("mixed case") << scrambled.left(10).toLower() + scrambled.mid(10) << address;
    // Replaces the characters at 4 and 5, the third pair. The pairs around it stay good, so one
    // bad pair is enough to empty the whole result.
    QTest::newRow("non-hex pair") << scrambled.left(4) + QStringLiteral("G0") + scrambled.mid(6) << QString();
    QTest::newRow("space in a pair") << QStringLiteral(" A") + scrambled.mid(2) << QString();
    QTest::newRow("not scrambled at all") << address << QString();
    QTest::newRow("single digit") << QStringLiteral("A") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestScrambledAddress::unscrambleInput()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QCOMPARE(unscrambleText(input), text);
}

QTEST_GUILESS_MAIN(TestScrambledAddress)
#include "tst_scrambledaddress.moc"
