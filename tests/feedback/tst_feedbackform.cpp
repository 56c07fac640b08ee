// The feedback window: layout, choosing, keys, and Send end to end against
// loopback servers, under the program's own look.
#include "app/appform.h"
#include "app/modalcloser.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appglobals.h"
#include "feedback/feedbackform.h"
#include "localization/languagetexts.h"
#include "online/testserver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {
const QByteArray FeedbackPath = "/php/feedback.php";
// Compared word for word with the message box, including the empty line between the two sentences.
const QString Received = QStringLiteral("Your feedback is received.\n\nThank you!");
const QString NotDelivered
    = QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\nPlease try again later.");

ServerAnswer answer(const QByteArray &body, int status = 200)
{
    ServerAnswer a;
    a.status = status;
    a.reason = status == 200 ? "OK" : "Error";
    a.body = body;
    return a;
}

// The form fields of a request body, in order, decoded.
QList<std::pair<QString, QString>> formFields(const QByteArray &body)
{
    const auto decode
        = [](QByteArray part) { return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' '))); };
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        // Splits at the first equals sign, so a later one stays in the value.
        const qsizetype eq = pair.indexOf('=');
        fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

// Each channel may differ by up to 8: 100 against 108 is near, 100 against 109 is not, however
// well the other two agree.
bool near(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8
        && std::abs(qBlue(a) - b.blue()) <= 8;
}

// A click where the player sees `widget`'s centre, routed by the window.
void clickOn(QWidget *widget)
{
    // The click goes to the window at the mapped point, not straight to the widget, so it lands on
    // whatever really lies there. The window must have been shown, or it has no handle to click.
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}
} // namespace

// initTestCase sets up the look and the servers once; init then puts the program's identity, the
// answers and the request marks back before each test row. Most tests open a window with openForm,
// act on its controls and judge the outcome by the servers' requests, by the boxes that
// ModalCloser has seen, and by whether the window still exists.
class TestFeedbackForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layoutAndTexts();
    void choosingSwitchesButNeverClears();
    void choicePanelsReadable();
    void escapeClosesWithoutSending_data();
    void escapeClosesWithoutSending();
    void enterInMemoIsNewLine();
    void memoHoldsAtMost10000();
    void nothingToSendBeeps_data();
    void nothingToSendBeeps();
    void invalidEmailStopsSend_data();
    void invalidEmailStopsSend();
    void deliveredClosesWindow_data();
    void deliveredClosesWindow();
    void failureKeepsWindowAndInput_data();
    void failureKeepsWindowAndInput();
    void sendAgainRepeatsWholeSend();
    void closeDuringSendWaitsForIt();
    void translatedCaptionFollowsEnglish();
    void menuOpensNewModalWindowEachTime();

private:
    // Shown, with Send pointed at `target`.
    QPointer<TFeedbackForm> openForm(const FeedbackTarget &target);
    // Here the two URLs lead to different servers, so a needless plain attempt can be told from
    // the secure one.
    FeedbackTarget secureTarget() const;
    FeedbackTarget fallbackTarget() const; // https raises at once, http answers

    QTemporaryDir m_folder;
    std::unique_ptr<TestServer> m_secure;
    std::unique_ptr<TestServer> m_plain; // speaks no TLS: https:// to it fails at once
    // The length of each server's request list when the current test began; whatever lies beyond
    // it was sent by that test.
    qsizetype m_secureSeen = 0;
    qsizetype m_plainSeen = 0;
};

void TestFeedbackForm::initTestCase()
{
    // Moves the standard paths to test locations, so the run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // The font and look the game runs with.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    // The panels must keep their own colours under it.
    applySapphireKamri(*qApp);
    QVERIFY(m_folder.isValid());
    QString error;
    const TestCertificate tls = TestCertificate::generate(m_folder.path(), QStringLiteral("server"), &error);
    QVERIFY2(!tls.certificate.isNull(), qPrintable(error));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The certificate was made just now and no system store knows it. Adding it to the default
    // configuration, which new connections start from, lets the https attempts succeed.
    conf.addCaCertificate(tls.certificate);
    QSslConfiguration::setDefaultConfiguration(conf);
    m_secure = std::make_unique<TestServer>(TestServer::Transport::Https, tls);
    m_plain = std::make_unique<TestServer>(TestServer::Transport::Http);
    // Makes an https attempt fail immediately instead of holding the test up until a time-out.
    m_plain->setRefuseTls(true);
    QVERIFY(m_secure->port() && m_plain->port());
}

void TestFeedbackForm::init()
{
    {
        // Takes the current identity, changes one field and writes it back, so the other fields
        // keep their values.
        AppIdentity id = appIdentity();
        id.productName = QStringLiteral("Tilvaro");
        setAppIdentity(id);
    }
    {
        // Fetched afresh after the block above; writing back an older copy would undo the product
        // name.
        AppIdentity id = appIdentity();
        id.title = QStringLiteral("Tambrix - Tilvaro");
        setAppIdentity(id);
    }
    {
        AppIdentity id = appIdentity();
        id.version = QStringLiteral("1.0");
        setAppIdentity(id);
    }
    // Undoes answers left by the test before, such as an error status or a stall.
    m_secure->setAnswer(FeedbackPath, answer("OK"));
    m_plain->setAnswer(FeedbackPath, answer("OK"));
    m_secureSeen = m_secure->requests().size();
    m_plainSeen = m_plain->requests().size();
}

QPointer<TFeedbackForm> TestFeedbackForm::openForm(const FeedbackTarget &target)
{
    // The pointer turns null when the window deletes itself on closing, which is how the tests
    // learn that it is gone.
    QPointer<TFeedbackForm> form = new TFeedbackForm(nullptr, target);
    form->show();
    // A window that is not exposed in time only leaves a warning; the caller still gets the form
    // and goes on.
    if (!QTest::qWaitForWindowExposed(form))
        qWarning("feedback window not exposed");
    return form;
}

FeedbackTarget TestFeedbackForm::secureTarget() const
{
    return {m_secure->url(QString::fromLatin1(FeedbackPath)), m_plain->url(QString::fromLatin1(FeedbackPath))};
}

FeedbackTarget TestFeedbackForm::fallbackTarget() const
{
    // Both URLs share the port of m_plain, which turns the TLS handshake away and then answers the
    // HTTP post.
    return feedbackTargetFor(QStringLiteral("127.0.0.1:%1").arg(m_plain->port()));
}

void TestFeedbackForm::layoutAndTexts()
{
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    // A failing check returns from the test early, so the window is deleted by the guard. If it
    // has already deleted itself, the pointer is null and the delete does nothing.
    auto cleanup = qScopeGuard([&] { delete form; });
    QCOMPARE(form->objectName(), QStringLiteral("FeedbackForm"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Tilvaro feedback"));
    QCOMPARE(form->size(), QSize(525, 326));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The tests that wait for the form pointer to turn null depend on this attribute.
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed before the frame is known, so off by the frame's width at most.
    QVERIFY((form->frameGeometry().center() - screen.center()).manhattanLength() <= 6);

    // The two choice panels fill this strip without a gap: 269 + 256 = 525.
    QCOMPARE(form->Panel3->geometry(), QRect(0, 0, 525, 46));
    QCOMPARE(form->Panel4->geometry(), QRect(0, 0, 269, 46));
    QCOMPARE(form->Panel5->geometry(), QRect(269, 0, 256, 46));
    QCOMPARE(form->Image1->size(), QSize(32, 32));
    QVERIFY(!form->Image1->pixmap().isNull() && !form->Image2->pixmap().isNull());
    // The lower strips close up with each other and with the window's bottom edge: 256 + 30 = 286
    // and 286 + 40 = 326.
    QCOMPARE(form->Panel1->geometry(), QRect(0, 256, 525, 30));
    QCOMPARE(form->Panel2->geometry(), QRect(0, 286, 525, 40));
    QVERIFY(form->Label3->width() >= 107);
    // right() is the last column inside the label, so one more is the first free column: the box
    // begins right where the label ends.
    QCOMPARE(form->Edit1->geometry().left(), form->Label3->geometry().right() + 1);
    QVERIFY(form->Edit1->width() > 300);
    QCOMPARE(form->BitBtn1->size(), QSize(180, 34));
    // The last column of a strip 525 wide is 524; less a margin of 6, the button ends at column
    // 518.
    QCOMPARE(form->BitBtn1->geometry().right(), 525 - 1 - 6);
    QVERIFY(form->Memo1->geometry().top() > form->Label2->geometry().bottom());
    QVERIFY(form->Memo1->geometry().bottom() < form->Panel1->geometry().top());

    QCOMPARE(form->Panel4->caption(), QStringLiteral("I like it!"));
    QCOMPARE(form->Panel5->caption(), QStringLiteral("I dislike it!"));
    QCOMPARE(form->Label1->text(), QStringLiteral("We would really appreciate your feedback."));
    QCOMPARE(form->Label2->text(), QStringLiteral("What did you like or dislike?"));
    QCOMPARE(form->Label3->text(), QStringLiteral("Include my e-mail:"));
    QCOMPARE(form->BitBtn1->text(), QStringLiteral("Send"));
    QVERIFY(form->BitBtn1->isDefault());
    QVERIFY(!form->BitBtn1->icon().isNull());
    QCOMPARE(form->Edit1->maxLength(), 100);
    QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->Label2->font().pixelSize(), 13);
    QVERIFY(form->Label2->font().bold() && form->BitBtn1->font().bold());
    // Every text fits where it is shown.
    for (QLabel *label : {form->Label1, form->Label2, form->Label3})
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));

    // There is no focus widget to ask for until the window is active, so the wait has to come
    // first.
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), form->Memo1);
    QCOMPARE(form->Rating(), FeedbackRating::None);
}

void TestFeedbackForm::choosingSwitchesButNeverClears()
{
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    const QPalette p = form->palette();
    // A panel shows its state in three ways at once: background, text colour and frame. All are
    // compared with the form's own palette, so the test holds under another colour scheme.
    const auto looks = [&](CaptionPanel *panel, bool chosen) {
        return panel->palette().color(QPalette::Window) == p.color(chosen ? QPalette::Highlight : QPalette::Button)
            && panel->palette().color(QPalette::WindowText)
            == p.color(chosen ? QPalette::HighlightedText : QPalette::WindowText)
            && panel->frameShadow() == (chosen ? QFrame::Sunken : QFrame::Raised);
    };
    QVERIFY(looks(form->Panel4, false) && looks(form->Panel5, false));

    clickOn(form->Image1); // the face counts as its panel
    QCOMPARE(form->Rating(), FeedbackRating::Like);
    QVERIFY(looks(form->Panel4, true) && looks(form->Panel5, false));
    // A second click does not take the choice back; once one is made, the player can only switch.
    clickOn(form->Panel4); // the chosen panel again: nothing changes
    QCOMPARE(form->Rating(), FeedbackRating::Like);
    QVERIFY(looks(form->Panel4, true));

    clickOn(form->Panel5);
    QCOMPARE(form->Rating(), FeedbackRating::Dislike);
    QVERIFY(looks(form->Panel4, false) && looks(form->Panel5, true));
    clickOn(form->Image1);
    QCOMPARE(form->Rating(), FeedbackRating::Like);
    QVERIFY(looks(form->Panel4, true) && looks(form->Panel5, false));
}

void TestFeedbackForm::choicePanelsReadable()
{
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    // A failed check inside the lambda leaves only the lambda, but the test still counts as
    // failed.
    const auto check = [&](CaptionPanel *panel) {
        const QImage shot = panel->grab().toImage();
        const QColor background = panel->palette().color(QPalette::Window);
        const QColor text = panel->palette().color(QPalette::WindowText);
        // The panel's own colour is what is painted, style sheet or not.
        QCOMPARE(QColor(shot.pixel(shot.width() - 5, shot.height() / 2)), background);
        QVERIFY2(contrastRatio(text, background) >= 4.5, qPrintable(QString::number(contrastRatio(text, background))));
        // Counts pixels close to the text colour, leaving out columns 0 to 44. At least 20 of them
        // show that the caption was really painted, which the palette alone cannot prove.
        int textPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 45; x < shot.width(); ++x)
                textPixels += near(shot.pixel(x, y), text) ? 1 : 0;
        QVERIFY2(textPixels >= 20, qPrintable(panel->objectName()));
    };
    check(form->Panel4);
    check(form->Panel5);
    // The second round covers the chosen look, with the other panel still in the plain one.
    form->Image1Click();
    check(form->Panel4);
    check(form->Panel5);
    QVERIFY(form->Panel4->palette().color(QPalette::Window) != form->Panel5->palette().color(QPalette::Window));
}

void TestFeedbackForm::escapeClosesWithoutSending_data()
{
    // The object name of the control, by which the test finds it in the window.
    QTest::addColumn<QString>("control");
    QTest::newRow("memo") << "Memo1";
    QTest::newRow("e-mail box") << "Edit1";
    QTest::newRow("Send button") << "BitBtn1";
}

void TestFeedbackForm::escapeClosesWithoutSending()
{
    QFETCH(QString, control);
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    form->Image1Click();
    QTest::keyClicks(form->Memo1, QStringLiteral("Typed and thrown away"));
    // With a choice, remarks and a valid address the form is ready to send, so an empty request
    // list can only come from the Escape.
    form->Edit1->setText(QStringLiteral("me@example.com"));
    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Escape);
    // The window is deleted from the event loop some time after the key, so the test polls instead
    // of checking once.
    QTRY_VERIFY(form.isNull());
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackForm::enterInMemoIsNewLine()
{
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    QTest::keyClicks(form->Memo1, QStringLiteral("one"));
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    QTest::keyClicks(form->Memo1, QStringLiteral("two"));
    // The editor holds a bare line feed; MemoText hands it out as CR LF, the form in which it is
    // sent.
    QCOMPARE(form->MemoText(), QStringLiteral("one\r\ntwo"));
    QVERIFY(!form.isNull());
    // Enter must not reach the default button from here, though it does from the e-mail box.
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
}

void TestFeedbackForm::memoHoldsAtMost10000()
{
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    // A paste longer than the memo takes keeps its beginning.
    form->Memo1->insertPlainText(QString(9990, QLatin1Char('a')) + QString(20, QLatin1Char('b')));
    // 9990 + 20 makes 10010 characters, so the last ten of the b's are cut off.
    QCOMPARE(form->MemoText().size(), 10000);
    QVERIFY(form->MemoText().endsWith(QString(10, QLatin1Char('b'))));
    // A full memo takes no further typing either.
    QTest::keyClick(form->Memo1, Qt::Key_C);
    QCOMPARE(form->MemoText().size(), 10000);
    QVERIFY(!form->MemoText().contains(QLatin1Char('c')));

    // Line breaks count as the two characters they are sent as.
    form->Memo1->setPlainText(QString(9997, QLatin1Char('a')));
    // Setting the text leaves the cursor at the start, where the insertion below would otherwise
    // go.
    form->Memo1->moveCursor(QTextCursor::End);
    form->Memo1->insertPlainText(QStringLiteral("\nxyz"));
    // 9997 letters, two characters for the line break and the x make 10000, so y and z no longer
    // fit.
    QCOMPARE(form->MemoText(), QString(9997, QLatin1Char('a')) + QStringLiteral("\r\nx"));
}

void TestFeedbackForm::nothingToSendBeeps_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("email");
    QTest::newRow("empty") << QString() << QString();
    // The address is invalid, yet no box about it may appear: the check for empty feedback comes
    // first.
    QTest::newRow("blanks and empty lines, e-mail never examined") << "   \n\n \t\n"
                                                                   << "not an address";
}

void TestFeedbackForm::nothingToSendBeeps()
{
    QFETCH(QString, memo);
    QFETCH(QString, email);
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    form->Memo1->setPlainText(memo);
    form->Edit1->setText(email);
    ModalCloser closer;
    form->BitBtn1->click();
    // Gives the event loop time to bring up a box or close the window, so that the checks below do
    // not pass merely by being early.
    QTest::qWait(50);
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(!form.isNull() && form->isVisible());
    // The memo is compared as typed, blanks included: finding nothing to send must not tidy up the
    // input.
    QCOMPARE(form->Memo1->toPlainText(), memo);
    QCOMPARE(form->Edit1->text(), email);
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackForm::invalidEmailStopsSend_data()
{
    QTest::addColumn<QString>("email");
    QTest::newRow("no dot after the at sign") << "me@localhost";
    // The blanks around it are trimmed before the check, so the dot at the end is what makes this
    // address fail.
    QTest::newRow("ends in a dot") << " me@example.com. ";
    QTest::newRow("letter outside ASCII") << QStringLiteral("m\u00e9@example.com");
}

void TestFeedbackForm::invalidEmailStopsSend()
{
    QFETCH(QString, email);
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    form->Image2Click();
    form->Memo1->setPlainText(QStringLiteral("Too easy"));
    form->Edit1->setText(email);
    ModalCloser closer;
    // Returns only after the message box has been dealt with, so the list of seen boxes can be
    // read right away.
    form->BitBtn1Click();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Failure"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("Invalid e-mail address!"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(closer.seen[0].buttons, 1);
    QTest::qWait(20);
    QVERIFY(!form.isNull());
    // Everything entered stays as it was, so the player only has to correct the address.
    QCOMPARE(form->Rating(), FeedbackRating::Dislike);
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Too easy"));
    QCOMPARE(form->Edit1->text(), email);
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackForm::deliveredClosesWindow_data()
{
    QTest::addColumn<QString>("clicks"); // "L" like, "D" dislike, in order
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("fallback"); // the secure attempt raises
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("feedback");
    // No value means that the email field must be missing from the request, which is not the same
    // as being sent empty.
    QTest::addColumn<std::optional<QString>>("sentEmail");

    QTest::newRow("like, empty memo") << "L" << QString() << QString() << false << QByteArray("OK") << "I like it!\r"
                                      << std::optional<QString>();
    // The later click wins, and only its words are sent. In the memo the outer blanks go, while
    // the empty line in the middle is kept.
    QTest::newRow("like then dislike, lines of remarks")
        << "LD"
        << "  first line\n\nsecond line \n\n"
        << QString() << false << QByteArray("OK\n") << "I dislike it!\rfirst line\r\n\r\nsecond line"
        << std::optional<QString>();
    QTest::newRow("remarks alone, OK between blank lines")
        << ""
        << "\n  Nice tiles." << QString() << false << QByteArray("\r\n\r\nOK\r\n\r\n") << "Nice tiles."
        << std::optional<QString>();
    // The plus sign also tests the encoding: sent as it is, it would be decoded as a blank.
    QTest::newRow("e-mail trimmed before check and send")
        << "L"
        << "x"
        << "   me+tiles@example.com  " << false << QByteArray("OK") << "I like it!\rx"
        << std::optional<QString>(QStringLiteral("me+tiles@example.com"));
    // Trimming leaves nothing, so this counts as no address at all, not as an invalid one.
    QTest::newRow("spaces-only e-mail sends no e-mail line")
        << "D" << QString() << "     " << false << QByteArray("OK") << "I dislike it!\r" << std::optional<QString>();
    QTest::newRow("secure raises, plain delivers")
        << "L"
        << "over plain HTTP"
        << "me@example.com" << true << QByteArray("OK") << "I like it!\rover plain HTTP"
        << std::optional<QString>(QStringLiteral("me@example.com"));
    // The test recognises this row by its tag. Renamed here alone, it would be sent by a mouse
    // click like the others.
    QTest::newRow("Enter in the e-mail box sends")
        << "L" << QString() << "me@example.com" << false << QByteArray("OK") << "I like it!\r"
        << std::optional<QString>(QStringLiteral("me@example.com"));
}

void TestFeedbackForm::deliveredClosesWindow()
{
    QFETCH(QString, clicks);
    QFETCH(QString, memo);
    QFETCH(QString, email);
    QFETCH(bool, fallback);
    QFETCH(QByteArray, reply);
    QFETCH(QString, feedback);
    QFETCH(std::optional<QString>, sentEmail);
    // Enter in the e-mail box presses the default button.
    const bool byEnter = QTest::currentDataTag() == QByteArray("Enter in the e-mail box sends");

    // The server expected to deliver; with the fallback its https side refuses and its http side
    // gives the reply.
    TestServer &answering = fallback ? *m_plain : *m_secure;
    answering.setAnswer(FeedbackPath, answer(reply));
    QPointer<TFeedbackForm> form = openForm(fallback ? fallbackTarget() : secureTarget());
    for (const QChar c : clicks)
        clickOn(c == QLatin1Char('L') ? static_cast<QWidget *>(form->Panel4) : form->Panel5);
    form->Memo1->setPlainText(memo);
    form->Edit1->setText(email);

    ModalCloser closer;
    if (byEnter) {
        form->Edit1->setFocus();
        QTest::keyClick(form->Edit1, Qt::Key_Return);
    } else {
        clickOn(form->BitBtn1);
    }
    // The send and its box are over by the time the click or key returns, so no waiting is needed
    // here. Only the window's deletion comes later.
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Success"));
    QCOMPARE(closer.seen[0].text, Received);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Information);
    QTRY_VERIFY(form.isNull());

    // Skips what earlier tests sent, so exactly one post may be left.
    const QList<ReceivedRequest> requests = answering.requests().mid(fallback ? m_plainSeen : m_secureSeen);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, FeedbackPath);
    QList<std::pair<QString, QString>> expected {
        {"cmd", "feedback"}, {"appname", "Tambrix - Tilvaro"}, {"version", "1.0"}, {"feedback", feedback}};
    if (sentEmail)
        expected.append({QStringLiteral("email"), *sentEmail});
    // Compares the order of the fields as well as their content, and also fails on any extra
    // field.
    QCOMPARE(formFields(requests[0].body), expected);
    // In the fallback rows m_plain is the answering server and its count has been checked above.
    if (!fallback)
        QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackForm::failureKeepsWindowAndInput_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("plainRequests");
    QTest::newRow("lower-case ok") << false << 200 << QByteArray("ok") << 0;
    QTest::newRow("OK with a full stop") << false << 200 << QByteArray("OK.") << 0;
    QTest::newRow("secure error page, no plain attempt")
        << false << 500 << QByteArray("<html><body>Error</body></html>") << 0;
    // The body says OK, but the error status makes the plain attempt fail all the same.
    QTest::newRow("secure raises, plain raises") << true << 503 << QByteArray("OK") << 1;
}

void TestFeedbackForm::failureKeepsWindowAndInput()
{
    QFETCH(bool, fallback);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(int, plainRequests);
    (fallback ? *m_plain : *m_secure).setAnswer(FeedbackPath, answer(reply, status));

    QPointer<TFeedbackForm> form = openForm(fallback ? fallbackTarget() : secureTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    form->Image1Click();
    form->Memo1->setPlainText(QStringLiteral("Lovely\nthanks"));
    // The blanks are there on purpose: trimming serves the check and the send, and the box must
    // still show them after a failure.
    form->Edit1->setText(QStringLiteral(" me@example.com "));
    ModalCloser closer;
    form->BitBtn1Click();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Failure"));
    QCOMPARE(closer.seen[0].text, NotDelivered);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QTest::qWait(20);
    QVERIFY(!form.isNull() && form->isVisible());
    QCOMPARE(form->Rating(), FeedbackRating::Like);
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Lovely\nthanks"));
    QCOMPARE(form->Edit1->text(), QStringLiteral(" me@example.com "));
    // A refused TLS handshake leaves no request behind, so the last row counts one although two
    // attempts were made.
    QCOMPARE(m_plain->requests().size() - m_plainSeen, plainRequests);
}

void TestFeedbackForm::sendAgainRepeatsWholeSend()
{
    // Both attempts raise: TLS turned away, then an error status over HTTP.
    m_plain->setAnswer(FeedbackPath, answer("OK", 500));
    // Connections are counted besides requests, because an attempt that ends in the handshake
    // shows up only as a connection.
    const int connectionsBefore = m_plain->connections();
    QPointer<TFeedbackForm> form = openForm(fallbackTarget());
    form->Image2Click();
    ModalCloser closer;
    // Pressed twice on the same window: after a failure, Send has to work again with the choice
    // still in place.
    form->BitBtn1Click();
    form->BitBtn1Click();
    QCOMPARE(closer.seen.size(), 2);
    QCOMPARE(closer.seen[1].text, NotDelivered);
    // Each press: a secure attempt and a plain one.
    QCOMPARE(m_plain->connections() - connectionsBefore, 4);
    // Of the four connections only the two over HTTP got as far as a request.
    QCOMPARE(m_plain->requests().size() - m_plainSeen, 2);

    m_plain->setAnswer(FeedbackPath, answer("OK"));
    // The press after the failures succeeds, so no state left by them blocks a later send or the
    // closing.
    form->BitBtn1Click();
    QCOMPARE(closer.seen.size(), 3);
    QCOMPARE(closer.seen[2].text, Received);
    QTRY_VERIFY(form.isNull());
}

void TestFeedbackForm::closeDuringSendWaitsForIt()
{
    // TLS turned away at once, then the plain attempt runs into its time-out:
    // the title bar's close box still reaches the window meanwhile.
    ServerAnswer stall;
    stall.mode = ServerAnswer::Mode::Stall;
    m_plain->setAnswer(FeedbackPath, stall);
    QPointer<TFeedbackForm> form = openForm(fallbackTarget());
    auto cleanup = qScopeGuard([&] { delete form; });
    form->Memo1->setPlainText(QStringLiteral("Still here?"));
    bool closeTried = false;
    // Fires while BitBtn1Click below is still waiting, which works only because the send keeps
    // handling events. With the handshake refused at once, 300 ms falls into the plain attempt's
    // wait.
    QTimer::singleShot(300, form, [&] {
        closeTried = true;
        form->close();
    });
    ModalCloser closer;
    QElapsedTimer clock;
    clock.start();
    form->BitBtn1Click();
    qInfo("send with a stalled server ended after %lld ms", clock.elapsed());
    // Had the timer not fired during the send, the checks below would say nothing about closing.
    QVERIFY(closeTried);
    // The close attempt neither cuts the send short nor swallows its message: the failure is
    // reported once, as usual.
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, NotDelivered);
    QTest::qWait(20);
    // The close request is dropped, not put off: even after the send has ended and events have
    // run, the window stays open with its text.
    QVERIFY(!form.isNull() && form->isVisible());
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Still here?"));
}

void TestFeedbackForm::translatedCaptionFollowsEnglish()
{
    LanguageCatalog german;
    german.activeLanguage = QStringLiteral("Deutsch");
    // Each entry is the English text in braces followed by its translation. Texts without an
    // entry, such as the dislike caption, stay in English.
    german.texts = QStringList {QStringLiteral("{I like it!}Gef\u00e4llt mir!"),
        QStringLiteral("{feedback}R\u00fcckmeldung"), QStringLiteral("{Success}Erfolg")};
    setLanguageCatalog(german);
    // The catalog is shared by the whole program, so it is emptied again even if a check fails;
    // later tests expect English texts.
    auto restore = qScopeGuard([] { setLanguageCatalog({}); });
    QPointer<TFeedbackForm> form = openForm(secureTarget());
    // Only the word after the product name is translated.
    QCOMPARE(form->windowTitle(), QStringLiteral("Tilvaro R\u00fcckmeldung"));
    QCOMPARE(form->Panel4->caption(), QStringLiteral("Gef\u00e4llt mir!"));
    QCOMPARE(form->Panel5->caption(), QStringLiteral("I dislike it!"));
    form->Image1Click();
    ModalCloser closer;
    form->BitBtn1Click();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Erfolg"));
    QTRY_VERIFY(form.isNull());
    const QList<ReceivedRequest> requests = m_secure->requests().mid(m_secureSeen);
    QCOMPARE(requests.size(), 1);
    // The feedback is the fourth field, after cmd, appname and version. value() gives an empty
    // pair if the list is shorter, so the comparison fails instead of reading past the end.
    QCOMPARE(formFields(requests[0].body).value(3).second, QStringLiteral("I like it! (Gef\u00e4llt mir!)\r"));
}

void TestFeedbackForm::menuOpensNewModalWindowEachTime()
{
    TAppForm app;
    app.TimerChecker->stop(); // no update check from this test
    QList<QPointer<TFeedbackForm>> opened;
    QStringList memoAtOpen;
    // Triggering the menu action does not return while the window is open, so the window must be
    // handled from a timer running inside that call.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TFeedbackForm *>(QApplication::activeModalWidget());
        // Passes over other modal windows and one already handled. Entries turn null once their
        // window is deleted, so a new window is not mistaken for an old one, even at the same
        // address.
        if (!form || opened.contains(form))
            return;
        opened << form;
        memoAtOpen << form->Memo1->toPlainText();
        // If the window were kept and shown again, this text would still be in the memo the second
        // time, and the comparison at the end would fail.
        QTest::keyClicks(form->Memo1, QStringLiteral("typed"));
        // The first by Escape, the second by the title bar's close box.
        if (opened.size() == 1)
            QTest::keyClick(form->Memo1, Qt::Key_Escape);
        else
            form->close();
    });
    poll.start(10);
    for (int i = 0; i < 2; ++i) {
        app.SendFeedback1->trigger();
        // Exactly one more window per trigger, so neither a reused nor a doubled window gets
        // through.
        QCOMPARE(opened.size(), i + 1);
        // The call returns once the window is closed, and it is gone then.
        QVERIFY(opened[i].isNull());
    }
    // Both memos were read before anything was typed into them, so each window started out blank.
    QCOMPARE(memoAtOpen, QStringList({QString(), QString()}));
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
}

QTEST_MAIN(TestFeedbackForm)
#include "tst_feedbackform.moc"
