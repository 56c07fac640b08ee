// What the feedback window sends: the e-mail rule, the feedback text, and
// the post with its plain-HTTP retry against loopback servers.
#include "feedback/feedback.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Checks the functions behind the feedback window without opening it. The address rule, the
// feedback text, the request lines and the target URLs are compared directly, while sendFeedback
// runs against loopback servers. Each network test sets the servers' answers, sends, and then
// looks at which requests arrived. The two shared servers live through the whole run and keep
// their request lists, so tests on them count from a mark taken before sending. This macro lets
// FeedbackRating travel through the test data tables.
Q_DECLARE_METATYPE(FeedbackRating)

namespace {
// The same path that feedbackTargetFor puts into its URLs, so answers set here also serve targets
// built by it.
const QByteArray FeedbackPath = "/php/feedback.php";
// Sent as the body `cmd=feedback&feedback=x`, joined by an ampersand.
const QStringList Lines {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=x")};

ServerAnswer answer(const QByteArray &body, int status = 200)
{
    ServerAnswer a;
    a.status = status;
    // Any status but 200 gets the same error phrase; the tests vary the number and the body only.
    a.reason = status == 200 ? "OK" : "Internal Server Error";
    a.body = body;
    return a;
}

// Makes an attempt run into its time-out instead of getting a reply.
ServerAnswer stall()
{
    ServerAnswer a;
    a.mode = ServerAnswer::Mode::Stall;
    return a;
}
} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void isValidEmail_data();
    void isValidEmail();
    void feedbackText_data();
    void feedbackText();
    void requestLines();
    void targetsOnOneHost();
    void replyDecides_data();
    void replyDecides();
    void retryOnlyWhenSecureRaises_data();
    void retryOnlyWhenSecureRaises();
    void stalledServersBoundedByTimeouts();

private:
    // Declared before the servers, so it is destroyed after them.
    QTemporaryDir m_folder;
    std::unique_ptr<TestServer> m_secure;
    std::unique_ptr<TestServer> m_plain; // speaks no TLS: https:// to it fails at once
};

void TestFeedback::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QString error;
    ServerPair servers = ServerPair::startTrusted(m_folder.path(), &error);
    // The pointer is checked before it is moved out; on failure `error` carries the reason into
    // the test log.
    QVERIFY2(servers.secure, qPrintable(error));
    m_secure = std::move(servers.secure);
    m_plain = std::move(servers.plain);
    QVERIFY(m_secure->port() && m_plain->port());
}

void TestFeedback::isValidEmail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain address") << "player@example.com" << true;
    // Covers both letter cases, a digit, dot, underscore, plus and hyphen before the at sign, and
    // a hyphen in the domain.
    QTest::newRow("every allowed sign") << "A.b_c+d-9@sub-domain.example.co.uk" << true;
    QTest::newRow("shortest") << "a@b.c" << true;
    // The rule is looser than a full address grammar: two dots in a row pass here, while a dot
    // directly after the at sign does not.
    QTest::newRow("doubled dot in the tail") << "a@b..c" << true;
    QTest::newRow("no dot after the at sign") << "player@localhost" << false;
    QTest::newRow("ends in a dot") << "player@example.com." << false;
    QTest::newRow("ends in a hyphen") << "player@example.co-" << false;
    QTest::newRow("dot right after the at sign") << "player@.example.com" << false;
    QTest::newRow("non-ASCII letter before the at sign") << QStringLiteral("j\u00fcrgen@example.de") << false;
    QTest::newRow("non-ASCII letter in the domain") << QStringLiteral("player@b\u00fccher.de") << false;
    QTest::newRow("two at signs") << "a@b@example.com" << false;
    QTest::newRow("nothing before the at sign") << "@example.com" << false;
    QTest::newRow("space inside") << "play er@example.com" << false;
    // Trimming is left to the caller; the window does it before it checks the address.
    QTest::newRow("surrounding spaces are not trimmed here") << " player@example.com " << false;
    // In many pattern dialects $ also matches before a final line break, so this row demands a
    // match up to the true end.
    QTest::newRow("trailing line break") << "player@example.com\n" << false;
    QTest::newRow("leading line break") << "\nplayer@example.com" << false;
    QTest::newRow("address on a second line") << "junk\nplayer@example.com" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFeedback::isValidEmail()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // The :: reaches the function under test; without it the name would mean this very slot.
    QCOMPARE(::isValidEmail(text), valid);
}

void TestFeedback::feedbackText_data()
{
    QTest::addColumn<FeedbackRating>("rating");
    QTest::addColumn<QString>("likeCaption");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("expected");
    const QString like = QStringLiteral("I like it!");
    // An empty result stands for nothing to send.
    QTest::newRow("no rating, only blanks and empty lines")
        << FeedbackRating::None << like << QStringLiteral("  \r\n\t\r\n \r\n") << QString();
    // The choice ends in its CR even when no remarks follow.
    QTest::newRow("like, empty memo") << FeedbackRating::Like << like << QString() << QStringLiteral("I like it!\r");
    QTest::newRow("dislike, blank memo") << FeedbackRating::Dislike << like << QStringLiteral(" \r\n ")
                                         << QStringLiteral("I dislike it!\r");
    QTest::newRow("no rating, remarks alone")
        << FeedbackRating::None << like << QStringLiteral("\r\n  Nice tiles.  \r\n") << QStringLiteral("Nice tiles.");
    // Only the outer blanks and line breaks go. The empty line between the remarks stays, as does
    // CR LF inside them.
    QTest::newRow("lines keep CR LF, the choice a lone CR")
        << FeedbackRating::Like << like << QStringLiteral("  first\r\n\r\nsecond \r\n\r\n")
        << QStringLiteral("I like it!\rfirst\r\n\r\nsecond");
    // Trimming takes the control characters at both ends but stops at the no-break space in front
    // and at \x7f behind, so the \x1b after it goes and \x7f itself stays.
    QTest::newRow("control characters trimmed, no-break spaces kept")
        << FeedbackRating::None << like << QStringLiteral("\x01\x1f\u00a0text\u00a0\x7f\x1b")
        << QStringLiteral("\u00a0text\u00a0\x7f");
    // The English words come first, so the receiver can read the choice whatever the player's
    // language.
    QTest::newRow("translated caption after the English words")
        << FeedbackRating::Like << QStringLiteral("Gef\u00e4llt mir!") << QString()
        << QStringLiteral("I like it! (Gef\u00e4llt mir!)\r");
}

void TestFeedback::feedbackText()
{
    QFETCH(FeedbackRating, rating);
    QFETCH(QString, likeCaption);
    QFETCH(QString, remarks);
    QFETCH(QString, expected);
    // The dislike caption is fixed to the English words, which is why the Dislike row expects no
    // translation in brackets.
    QCOMPARE(::feedbackText(rating, likeCaption, QStringLiteral("I dislike it!"), remarks), expected);
}

void TestFeedback::requestLines()
{
    const QStringList base {QStringLiteral("cmd=feedback"), QStringLiteral("appname=Tambrix - Tilvaro"),
        QStringLiteral("version=1.0"), QStringLiteral("feedback=I like it!\r")};
    QCOMPARE(feedbackRequestLines(
                 QStringLiteral("Tambrix - Tilvaro"), QStringLiteral("1.0"), QStringLiteral("I like it!\r"), QString()),
        base);
    // An address adds one line at the end; an empty one, as above, leaves the line out altogether
    // rather than sending it blank.
    QCOMPARE(feedbackRequestLines(QStringLiteral("Tambrix - Tilvaro"), QStringLiteral("1.0"),
                 QStringLiteral("I like it!\r"), QStringLiteral("me@example.com")),
        base + QStringList {QStringLiteral("email=me@example.com")});
}

void TestFeedback::targetsOnOneHost()
{
    const FeedbackTarget target = feedbackTargetFor(QStringLiteral("tambrix.example"));
    QCOMPARE(target.secureUrl, QStringLiteral("https://tambrix.example/php/feedback.php"));
    QCOMPARE(target.plainUrl, QStringLiteral("http://tambrix.example/php/feedback.php"));
}

void TestFeedback::replyDecides_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("OK") << QByteArray("OK") << true;
    // Blanks and line breaks around the word are ignored, but what remains must be exactly OK in
    // capitals.
    QTest::newRow("OK and a line break") << QByteArray("OK\n") << true;
    QTest::newRow("OK between blank lines") << QByteArray("\r\n\r\n  OK\t\r\n\r\n") << true;
    QTest::newRow("lower case") << QByteArray("ok") << false;
    QTest::newRow("with a full stop") << QByteArray("OK.") << false;
    QTest::newRow("more text after it") << QByteArray("OK\nthanks") << false;
    // The bytes C2 A0 are a no-break space in UTF-8, which is not among the blanks ignored here.
    QTest::newRow("no-break space before it") << QByteArray("\xc2\xa0OK") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestFeedback::replyDecides()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    m_secure->setAnswer(FeedbackPath, answer(body));
    // Earlier rows may have left requests in the list, so only the difference says something about
    // this row.
    const qsizetype plainBefore = m_plain->requests().size();
    const FeedbackTarget target {
        m_secure->url(QString::fromLatin1(FeedbackPath)), m_plain->url(QString::fromLatin1(FeedbackPath))};
    QCOMPARE(sendFeedback(target, Lines), delivered);
    // A reply that arrived is never retried, whatever it says.
    QCOMPARE(m_plain->requests().size(), plainBefore);
}

void TestFeedback::retryOnlyWhenSecureRaises_data()
{
    QTest::addColumn<bool>("secureReachable");
    QTest::addColumn<int>("secureStatus");
    QTest::addColumn<QByteArray>("secureBody");
    QTest::addColumn<int>("plainStatus");
    QTest::addColumn<QByteArray>("plainBody");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<int>("plainRequests");
    QTest::newRow("secure delivers") << true << 200 << QByteArray("OK") << 200 << QByteArray("OK") << true << 0;
    // An error page is still a reply, so it ends the send without a plain attempt although the
    // plain server would say OK.
    QTest::newRow("secure error page, no plain attempt")
        << true << 500 << QByteArray("<html>Internal error</html>") << 200 << QByteArray("OK") << false << 0;
    // The status 0 and the empty body are fillers: in these rows no request reaches the secure
    // server.
    QTest::newRow("secure raises, plain delivers")
        << false << 0 << QByteArray() << 200 << QByteArray("OK\r\n") << true << 1;
    QTest::newRow("secure raises, plain says something else")
        << false << 0 << QByteArray() << 200 << QByteArray("Busy") << false << 1;
    // A body of OK does not help when it comes with an error status.
    QTest::newRow("both raise") << false << 0 << QByteArray() << 500 << QByteArray("OK") << false << 1;
}

void TestFeedback::retryOnlyWhenSecureRaises()
{
    QFETCH(bool, secureReachable);
    QFETCH(int, secureStatus);
    QFETCH(QByteArray, secureBody);
    QFETCH(int, plainStatus);
    QFETCH(QByteArray, plainBody);
    QFETCH(bool, delivered);
    QFETCH(int, plainRequests);

    m_secure->setAnswer(FeedbackPath, answer(secureBody, secureStatus));
    m_plain->setAnswer(FeedbackPath, answer(plainBody, plainStatus));
    const qsizetype secureBefore = m_secure->requests().size();
    const qsizetype plainBefore = m_plain->requests().size();
    // One host for both schemes, as in the program: the plain server turns
    // the TLS handshake away, so the secure attempt raises at once.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(secureReachable ? m_secure->port() : m_plain->port());
    FeedbackTarget target = feedbackTargetFor(host);
    // The target built from the host would send plain HTTP to the TLS port. Pointing it at m_plain
    // makes an unwanted retry show up in that server's count.
    if (secureReachable)
        target.plainUrl = m_plain->url(QString::fromLatin1(FeedbackPath));

    QCOMPARE(sendFeedback(target, Lines), delivered);
    // In the unreachable rows both attempts go to m_plain, so the secure server must see nothing.
    QCOMPARE(m_secure->requests().size() - secureBefore, secureReachable ? 1 : 0);
    const QList<ReceivedRequest> plain = m_plain->requests().mid(plainBefore);
    // A TLS attempt that was turned away does not count as a request, so only the HTTP post is
    // expected here.
    QCOMPARE(plain.size(), plainRequests);
    for (const ReceivedRequest &request : plain) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, FeedbackPath);
        // The retry must carry the full set of lines, not an empty or shortened post.
        QCOMPARE(request.body, QByteArray("cmd=feedback&feedback=x"));
    }
}

void TestFeedback::stalledServersBoundedByTimeouts()
{
    // A server of its own starts with an empty request list, so its count can be compared with 1
    // directly below.
    TestServer plainStall(TestServer::Transport::Http);
    m_secure->setAnswer(FeedbackPath, stall());
    plainStall.setAnswer(FeedbackPath, stall());
    const FeedbackTarget target {
        m_secure->url(QString::fromLatin1(FeedbackPath)), plainStall.url(QString::fromLatin1(FeedbackPath))};
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!sendFeedback(target, Lines));
    // Read at once, so that logging is not part of the measured time.
    const qint64 ms = clock.elapsed();
    qInfo("both attempts stalled: failed after %lld ms", ms);
    // Two waits of FeedbackTimeoutMs (Qt may fire up to 5 % early).
    QVERIFY2(
        ms >= 2 * FeedbackTimeoutMs * 95 / 100 && ms < 2 * FeedbackTimeoutMs + 1500, qPrintable(QString::number(ms)));
    // Shows that a time-out of the secure attempt leads to the plain one, just as a refused
    // handshake does.
    QCOMPARE(plainStall.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestFeedback)
#include "tst_feedback.moc"
