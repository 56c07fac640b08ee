// The messages between the game and its network helper: whatever either side
// reads back is exactly what the other wrote, and anything else (cut short,
// with bytes after it, of another build) is no message at all.
#include "online/httppost.h"
#include "online/networkhelper.h"

#include <QTest>

class TestNetworkHelper : public QObject {
    Q_OBJECT
private slots:
    void requestsTravelIntact();
    void answersTravelIntact_data();
    void answersTravelIntact();
    void anythingElseIsRefused_data();
    void anythingElseIsRefused();
};

void TestNetworkHelper::requestsTravelIntact()
{
    // Holds what a careless format would lose: a non-ASCII letter, an empty line in the middle of
    // the list, and a CR LF inside a value.
    const HelperRequest sent {QStringLiteral("https://host.example/php/check2.php"),
        {QStringLiteral("a=Zoë"), QString(), QStringLiteral("line\r\nbreak")}, 10000};
    const std::optional<HelperRequest> read = decodeHelperRequest(encodeHelperRequest(sent));
    QVERIFY(read);
    QCOMPARE(read->url, sent.url);
    QCOMPARE(read->lines, sent.lines);
    QCOMPARE(read->timeoutMs, sent.timeoutMs);
}

void TestNetworkHelper::answersTravelIntact_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::newRow("a reply") << true << QStringLiteral("<version>2.1</version>\r\n") << 0;
    QTest::newRow("an empty reply") << true << QString() << 0;
    // The heaviest valid answer: each invalid byte of a reply can decode to one U+FFFD, so a reply
    // at the cap can give this many characters, each of which takes more than one byte to store.
    QTest::newRow("a reply of the largest size") << true << QString(int(MaxReplyBytes), QChar(0xfffd)) << 0;
    QTest::newRow("an error with its status") << false << QStringLiteral("HTTP/1.1 404 Not Found") << 404;
}

void TestNetworkHelper::answersTravelIntact()
{
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(int, status);
    const QByteArray bytes = encodeHelperAnswer(HelperAnswer {ok, text, status});
    // The encoded answer must fit the message limit, or a reply that httpPostForm accepts couldn't
    // be passed on.
    QVERIFY(bytes.size() <= MaxHelperMessageBytes);
    const std::optional<HelperAnswer> read = decodeHelperAnswer(bytes);
    QVERIFY(read);
    QCOMPARE(read->ok, ok);
    QCOMPARE(read->text, text);
    QCOMPARE(read->status, status);
}

// Starts from one valid request and one valid answer and spoils both in the same way for each row,
// so a refusal is due to that change alone.
void TestNetworkHelper::anythingElseIsRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray request
        = encodeHelperRequest(HelperRequest {QStringLiteral("http://h/"), {QStringLiteral("a=1")}, 5});
    const QByteArray answer = encodeHelperAnswer(HelperAnswer {true, QStringLiteral("body"), 0});
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("cut short") << request.chopped(1) << answer.chopped(1);
    QTest::newRow("a byte after it") << request + 'x' << answer + 'x';
    // Each one read as the other: their tags differ.
    QTest::newRow("the other kind") << answer << request;
    // Changes one of the first four bytes and leaves the length and the rest intact, so the
    // message can be told from a good one by its opening only.
    QByteArray otherRequest = request;
    otherRequest[3] = char(otherRequest[3] + 1);
    QByteArray otherAnswer = answer;
    otherAnswer[3] = char(otherAnswer[3] + 1);
    QTest::newRow("another build's") << otherRequest << otherAnswer;
}

// Both decoders must return an empty optional, never a partly filled message.
void TestNetworkHelper::anythingElseIsRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QVERIFY(!decodeHelperRequest(request));
    QVERIFY(!decodeHelperAnswer(answer));
}

QTEST_GUILESS_MAIN(TestNetworkHelper)
#include "tst_networkhelper.moc"
