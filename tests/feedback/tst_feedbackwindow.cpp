// The feedback window: layout, choosing, keys, and Send end to end against
// loopback servers, under the program's own look.
#include "app/mainwindow.h"
#include "app/style.h"
#include "common/appearance.h"
#include "common/appidentity.h"
#include "eventloopwatch.h"
#include "feedback/feedbackwindow.h"
#include "localization/languagetexts.h"
#include "modalcloser.h"
#include "testserver.h"
#include "windowparts.h"

#include <QAccessible>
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
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

namespace {
// Both servers are given their replies under this path, and a delivered request's target is
// compared with it, so it has to match the path that feedbackTargetFor() builds.
const QByteArray FeedbackPath = "/php/feedback.php";
// The boxes' texts are compared whole with this and the next constant, blank line included.
// English holds here because no language catalog is set while they are compared.
const QString Received = QStringLiteral("Your feedback is received.\n\nThank you!");
const QString NotDelivered
    = QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\nPlease try again later.");

// Builds a canned reply for setAnswer(). A status other than 200 gets the reason "Error", and the
// fields not named here keep their ServerAnswer defaults.
ServerAnswer answer(const QByteArray &body, int status = 200)
{
    ServerAnswer a;
    a.status = status;
    a.reason = status == 200 ? "OK" : "Error";
    a.body = body;
    return a;
}

// The window fields of a request body, in order, decoded.
QList<std::pair<QString, QString>> formFields(const QByteArray &body)
{
    // Plus signs become spaces before the percent codes are decoded. The other way round, a real
    // plus sent as %2B would be lost: "me%2Btiles" has to come out as "me+tiles", not "me tiles".
    const auto decode
        = [](QByteArray part) { return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' '))); };
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        // The split is at the first equals sign, so later ones stay in the value. A part without
        // one gives -1, hence an empty name with the whole part as value, which no expected list
        // matches.
        const qsizetype eq = pair.indexOf('=');
        fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

// Compares channel by channel with an inclusive tolerance of 8 and ignores alpha: a red of 100
// matches 108 but not 109.
bool near(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8
        && std::abs(qBlue(a) - b.blue()) <= 8;
}

// Answers every question box that opens while it lives with a key, as the
// player would (Return takes the default button, Escape the cancelling one),
// and records what each asked.
class KeyAnswerer {
public:
    // Must be constructed before the action that raises the question. The box is answered from a
    // timer tick while the call that opened it is still running, so the test itself has no chance
    // to press the key.
    explicit KeyAnswerer(Qt::Key key)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, key] {
            // The active modal widget may also be a feedback window opened from the menu; the cast
            // yields null for it, so its keys are left alone. A box not yet visible waits for a
            // later tick.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The texts are gathered and stored before the key is sent, because the key can end
            // the box and with it the buttons read here.
            QStringList captions;
            for (QAbstractButton *button : box->buttons())
                captions << button->text();
            // One string per answer, as title|text|captions, with the captions in the order
            // buttons() returns them. A box that outlived its key would be recorded again on a
            // later tick, so comparing the whole list also shows that one key was enough.
            asked << box->windowTitle() + u'|' + box->text() + u'|' + captions.join(u'/');
            QTest::keyClick(box, key);
        });
        m_poll.start(10);
    }
    QStringList asked;

private:
    // A member, so the timer and its connection end together with the object the handler points
    // to.
    QTimer m_poll;
};

// Has the form KeyAnswerer records: window title, text, then the button captions joined by a
// slash.
const QString DiscardQuestion = QStringLiteral("Confirmation|Discard your feedback?|Yes/No");

// A click where the player sees `widget`'s centre, routed by the window.
void clickOn(QWidget *widget)
{
    // The click goes to the native window and Qt finds the child under the point, so a widget
    // lying on top would receive it, as with a real mouse. The window must have been shown before,
    // or windowHandle() is null.
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}
} // namespace

// Runs the real window against two loopback servers that live for the whole run. Before each test
// init() resets their replies and notes how many requests they have already received, and the
// tests look only at what came after. openWindow() returns a guarded pointer, because a window
// deletes itself when closed; a test sees that closing as the pointer turning null. Message boxes
// are handled by KeyAnswerer or ModalCloser, which have to exist before the step that opens the
// box.
class TestFeedbackWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so a row never
    // inherits the reply left by the row before.
    void init();
    void layoutAndTexts();
    void choosingSwitchesButNeverClears();
    void choiceReachedWithoutTheMouse();
    void choicePanelsReadable();
    void escapeClosesWithoutSending_data();
    void escapeClosesWithoutSending();
    void closingAsksBeforeThrowingRemarksAway_data();
    void closingAsksBeforeThrowingRemarksAway();
    void enterInRemarksIsNewLine();
    void remarksHoldAtMost10000();
    void nothingToSendBeeps_data();
    void nothingToSendBeeps();
    void invalidEmailStopsSend_data();
    void invalidEmailStopsSend();
    void deliveredClosesWindow_data();
    void deliveredClosesWindow();
    void failureKeepsWindowAndInput_data();
    void failureKeepsWindowAndInput();
    void sendAgainRepeatsWholeSend();
    void sendKeepsWindowResponsive();
    void closeDuringSendGivesUp_data();
    void closeDuringSendGivesUp();
    void translatedCaptionFollowsEnglish();
    void menuOpensNewModalWindowEachTime();

private:
    // Shown, with Send pointed at `target`.
    QPointer<FeedbackWindow> openWindow(const FeedbackTarget &target);
    // For this target the TLS server gives the answer; the plain one is named as second address so
    // that an unwanted second attempt would show in its request count.
    FeedbackTarget secureTarget() const;
    FeedbackTarget fallbackTarget() const; // https raises at once, http answers

    // Declared before the servers and therefore destroyed after them, so the folder handed to
    // startTrusted() outlasts both.
    QTemporaryDir m_folder;
    std::unique_ptr<TestServer> m_secure;
    std::unique_ptr<TestServer> m_plain; // speaks no TLS: https:// to it fails at once
    // Request lists grow over the whole run. These two counts are the lengths at the start of the
    // current test, and requests from that index on are its own.
    qsizetype m_secureSeen = 0;
    qsizetype m_plainSeen = 0;
};

void TestFeedbackWindow::initTestCase()
{
    // Comes first, so that standard paths looked up from here on lead to Qt's test locations and
    // not to the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // The font and look the game runs with.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    // The panels must keep their own colours under it.
    applySapphireKamri(*qApp);
    QVERIFY(m_folder.isValid());
    QString error;
    // A missing secure server is how a failed start shows; the reason is then in the error text.
    // On success the pair's ownership moves to the members and lasts until the test object goes.
    ServerPair servers = ServerPair::startTrusted(m_folder.path(), &error);
    QVERIFY2(servers.secure, qPrintable(error));
    m_secure = std::move(servers.secure);
    m_plain = std::move(servers.plain);
    QVERIFY(m_secure->port() && m_plain->port());
}

void TestFeedbackWindow::init()
{
    // These values come back in the checks: the product name in the window's title ("Tilvaro
    // feedback"), the title as the appname field and the version as the version field of the
    // request.
    AppIdentity identity;
    identity.productName = QStringLiteral("Tilvaro");
    identity.title = QStringLiteral("Tambrix - Tilvaro");
    identity.version = QStringLiteral("1.0");
    setAppIdentity(identity);
    // Some tests leave an error status, a trickle or a stall behind as the reply, so both servers
    // are set back to a plain OK each time.
    m_secure->setAnswer(FeedbackPath, answer("OK"));
    m_plain->setAnswer(FeedbackPath, answer("OK"));
    // Taken last, as the mark from which a test counts its own requests.
    m_secureSeen = m_secure->requests().size();
    m_plainSeen = m_plain->requests().size();
}

QPointer<FeedbackWindow> TestFeedbackWindow::openWindow(const FeedbackTarget &target)
{
    // The window has no parent and deletes itself on close, so a raw pointer could dangle. Until
    // it is closed, the caller has to delete it; deleting through the guarded pointer after it has
    // gone is harmless.
    QPointer<FeedbackWindow> window = new FeedbackWindow(nullptr, target);
    window->show();
    // A missed exposure only warns here and the test goes on, so a failed geometry or click check
    // may have its cause in this warning.
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("feedback window not exposed");
    return window;
}

FeedbackTarget TestFeedbackWindow::secureTarget() const
{
    // The https address comes first, the plain http one second; the second is for when the first
    // attempt raises.
    return {m_secure->url(QString::fromLatin1(FeedbackPath)), m_plain->url(QString::fromLatin1(FeedbackPath))};
}

FeedbackTarget TestFeedbackWindow::fallbackTarget() const
{
    // Both attempts go to the same port of the server that speaks no TLS: the https one breaks off
    // in the handshake, the http one gets the prepared reply. One send therefore makes two
    // connections but only one request.
    return feedbackTargetFor(QStringLiteral("127.0.0.1:%1").arg(m_plain->port()));
}

void TestFeedbackWindow::layoutAndTexts()
{
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    // A failed QVERIFY or QCOMPARE returns from the function at once, and the guard then still
    // deletes the window. It holds the guarded pointer by reference, so a window already gone is
    // deleted as null.
    auto cleanup = qScopeGuard([&] { delete window; });
    QCOMPARE(window->objectName(), QStringLiteral("FeedbackWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tilvaro feedback"));
    QCOMPARE(window->size(), QSize(525, 326));
    // Equal minimum and maximum sizes are what keep the player from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed before the frame is known, so off by the frame's width at most.
    QVERIFY((window->frameGeometry().center() - screen.center()).manhattanLength() <= 6);

    // The numbers tile the window: 269 + 256 = 525 across the strip, and at the bottom the rows
    // meet at 256 + 30 = 286 and end at 286 + 40 = 326, the window's height.
    QCOMPARE(window->choiceStrip->geometry(), QRect(0, 0, 525, 46));
    QCOMPARE(window->likePanel->geometry(), QRect(0, 0, 269, 46));
    QCOMPARE(window->dislikePanel->geometry(), QRect(269, 0, 256, 46));
    QCOMPARE(window->likeFace->size(), QSize(32, 32));
    QVERIFY(!window->likeFace->pixmap().isNull() && !window->dislikeFace->pixmap().isNull());
    QCOMPARE(window->emailRow->geometry(), QRect(0, 256, 525, 30));
    QCOMPARE(window->sendRow->geometry(), QRect(0, 286, 525, 40));
    // A lower limit and not an exact width, since the label may need more room for its text; the
    // box is then checked against the label's actual edge.
    QVERIFY(window->emailLabel->width() >= 107);
    // QRect::right() is the last pixel inside, left + width - 1, so plus one means the box begins
    // directly after the label with no gap.
    QCOMPARE(window->emailEdit->geometry().left(), window->emailLabel->geometry().right() + 1);
    QVERIFY(window->emailEdit->width() > 300);
    QCOMPARE(window->sendButton->size(), QSize(180, 34));
    // In a row 525 wide the last pixel is 524; an edge at 524 - 6 = 518 leaves six free pixels to
    // the right of the button.
    QCOMPARE(window->sendButton->geometry().right(), 525 - 1 - 6);
    QVERIFY(window->remarksEdit->geometry().top() > window->questionLabel->geometry().bottom());
    QVERIFY(window->remarksEdit->geometry().bottom() < window->emailRow->geometry().top());

    QCOMPARE(window->likePanel->caption(), QStringLiteral("I like it!"));
    QCOMPARE(window->dislikePanel->caption(), QStringLiteral("I dislike it!"));
    QCOMPARE(window->appealLabel->text(), QStringLiteral("We would really appreciate your feedback."));
    QCOMPARE(window->questionLabel->text(), QStringLiteral("What did you like or dislike?"));
    QCOMPARE(window->emailLabel->text(), QStringLiteral("Include my e-mail:"));
    QCOMPARE(window->sendButton->text(), QStringLiteral("Send"));
    // Enter in the e-mail box sends only because Send is the default button;
    // deliveredClosesWindow() relies on this.
    QVERIFY(window->sendButton->isDefault());
    QVERIFY(!window->sendButton->icon().isNull());
    QCOMPARE(window->emailEdit->maxLength(), 100);
    QCOMPARE(window->remarksEdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(window->questionLabel->font().pixelSize(), 13);
    QVERIFY(window->questionLabel->font().bold() && window->sendButton->font().bold());
    // Every text fits where it is shown.
    for (QLabel *label : {window->appealLabel, window->questionLabel, window->emailLabel})
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));

    // Qt reports no focus widget while none of the program's windows is active, so the activation
    // has to be awaited before the focus is checked.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget(), window->remarksEdit);
    QCOMPARE(window->rating(), FeedbackRating::None);
}

void TestFeedbackWindow::choosingSwitchesButNeverClears()
{
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    // The expected colours are read from the window's own palette instead of being written out, so
    // the check follows whatever look the program sets.
    const QPalette p = window->palette();
    // The two states differ in three things at once: background, text colour and frame. A chosen
    // panel is highlighted and sunken, the other one button-coloured and raised, and all three
    // have to agree.
    const auto looks = [&](CaptionPanel *panel, bool chosen) {
        return panel->palette().color(QPalette::Window) == p.color(chosen ? QPalette::Highlight : QPalette::Button)
            && panel->palette().color(QPalette::WindowText)
            == p.color(chosen ? QPalette::HighlightedText : QPalette::WindowText)
            && panel->frameShadow() == (chosen ? QFrame::Sunken : QFrame::Raised);
    };
    QVERIFY(looks(window->likePanel, false) && looks(window->dislikePanel, false));

    clickOn(window->likeFace); // the face counts as its panel
    QCOMPARE(window->rating(), FeedbackRating::Like);
    QVERIFY(looks(window->likePanel, true) && looks(window->dislikePanel, false));
    clickOn(window->likePanel); // the chosen panel again: nothing changes
    QCOMPARE(window->rating(), FeedbackRating::Like);
    QVERIFY(looks(window->likePanel, true));

    // Both panels are checked after each click, because choosing one has to release the other.
    clickOn(window->dislikePanel);
    QCOMPARE(window->rating(), FeedbackRating::Dislike);
    QVERIFY(looks(window->likePanel, false) && looks(window->dislikePanel, true));
    clickOn(window->likeFace);
    QCOMPARE(window->rating(), FeedbackRating::Like);
    QVERIFY(looks(window->likePanel, true) && looks(window->dislikePanel, false));
}

void TestFeedbackWindow::choiceReachedWithoutTheMouse()
{
    // Tab goes through the window as it reads: the two choices, the remarks,
    // the e-mail box and Send. Space chooses; an arrow moves to the other
    // choice and chooses it, as between radio buttons.
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    // Keys below go to the program's focus widget, which is null until this window is active.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(window->remarksEdit->hasFocus());
    // Looks up the focus widget anew for each key, so a key lands where the one before it moved
    // the focus. The steps below therefore depend on their order.
    const auto type = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    // The walk starts from the remarks, which have the focus on opening, so the list begins with
    // the e-mail box, and the fifth Tab comes back round to the remarks.
    const QList<QWidget *> order {
        window->emailEdit, window->sendButton, window->likePanel, window->dislikePanel, window->remarksEdit};
    for (QWidget *next : order) {
        type(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Shift+Tab reaches widgets as its own key, Backtab. From the remarks it leads back to the
    // second choice, and the rating stays None, as moving the focus by Tab chooses nothing.
    type(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->dislikePanel);
    QCOMPARE(window->rating(), FeedbackRating::None);
    type(Qt::Key_Space);
    QCOMPARE(window->rating(), FeedbackRating::Dislike);
    // Unlike Tab, an arrow moves the focus and the choice together. Left leads to the first panel,
    // Down on to the second.
    type(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), window->likePanel);
    QCOMPARE(window->rating(), FeedbackRating::Like);
    type(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window->dislikePanel);
    QCOMPARE(window->rating(), FeedbackRating::Dislike);
    type(Qt::Key_Return, Qt::NoModifier); // the chosen one again: nothing changes, nothing is sent
    QCOMPARE(window->rating(), FeedbackRating::Dislike);
    // Send is the default button, so Return on a panel could have set it off; the panel has to
    // take the key itself.
    QVERIFY(!window->isSending());

    // What a screen reader meets: two radio buttons, the chosen one
    // checked, and the boxes named by their labels.
    QAccessibleInterface *like = QAccessible::queryAccessibleInterface(window->likePanel);
    QAccessibleInterface *dislike = QAccessible::queryAccessibleInterface(window->dislikePanel);
    for (QAccessibleInterface *choice : {like, dislike}) {
        QCOMPARE(choice->role(), QAccessible::RadioButton);
        QVERIFY(choice->state().checkable && choice->state().focusable);
    }
    QCOMPARE(like->text(QAccessible::Name), QStringLiteral("I like it!"));
    QCOMPARE(dislike->text(QAccessible::Name), QStringLiteral("I dislike it!"));
    QVERIFY(!like->state().checked && dislike->state().checked);
    // Presses the choice the way assistive software does, without key or mouse; rating and checked
    // states have to follow as after a click.
    like->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window->rating(), FeedbackRating::Like);
    QVERIFY(like->state().checked && !dislike->state().checked);
    QCOMPARE(QAccessible::queryAccessibleInterface(window->remarksEdit)->text(QAccessible::Name),
        QStringLiteral("What did you like or dislike?"));
    QCOMPARE(QAccessible::queryAccessibleInterface(window->emailEdit)->text(QAccessible::Name),
        QStringLiteral("Include my e-mail:"));
}

void TestFeedbackWindow::choicePanelsReadable()
{
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    const auto check = [&](CaptionPanel *panel) {
        // Works on a picture of the panel as painted, since a palette can hold the right colours
        // while a style paints others.
        const QImage shot = panel->grab().toImage();
        const QColor background = panel->palette().color(QPalette::Window);
        const QColor text = panel->palette().color(QPalette::WindowText);
        // The panel's own colour is what is painted, style sheet or not.
        QCOMPARE(QColor(shot.pixel(shot.width() - 5, shot.height() / 2)), background);
        QVERIFY2(contrastRatio(text, background) >= 4.5, qPrintable(QString::number(contrastRatio(text, background))));
        // Counts painted pixels close to the text colour from x = 45 on. Good contrast between two
        // palette entries would mean little if the caption were not drawn in that colour.
        int textPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 45; x < shot.width(); ++x)
                textPixels += near(shot.pixel(x, y), text) ? 1 : 0;
        QVERIFY2(textPixels >= 20, qPrintable(panel->objectName()));
    };
    // Both panels are checked before and after a choice, which covers the highlighted colours as
    // well as the plain ones.
    check(window->likePanel);
    check(window->dislikePanel);
    window->chooseLike();
    check(window->likePanel);
    check(window->dislikePanel);
    QVERIFY(window->likePanel->palette().color(QPalette::Window)
        != window->dislikePanel->palette().color(QPalette::Window));
}

void TestFeedbackWindow::escapeClosesWithoutSending_data()
{
    // The values are object names for findChild(), not captions.
    QTest::addColumn<QString>("control");
    QTest::newRow("remarks") << "remarksEdit";
    QTest::newRow("e-mail box") << "emailEdit";
    QTest::newRow("Send button") << "sendButton";
}

void TestFeedbackWindow::escapeClosesWithoutSending()
{
    QFETCH(QString, control);
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    window->chooseLike();
    QTest::keyClicks(window->remarksEdit, QStringLiteral("Typed and thrown away"));
    window->emailEdit->setText(QStringLiteral("me@example.com"));
    // Null if no child has that object name, so it is checked before use.
    auto *widget = window->findChild<QWidget *>(control);
    QVERIFY(widget);
    widget->setFocus();
    // Return accepts the question's default answer, Yes. Without the answerer the Escape below
    // would leave the box waiting for a player.
    KeyAnswerer yes(Qt::Key_Return);
    QTest::keyClick(widget, Qt::Key_Escape);
    // A window closed with delete-on-close is freed by a later event, so the null pointer is
    // waited for and not expected at once.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(yes.asked, QStringList {DiscardQuestion});
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackWindow::closingAsksBeforeThrowingRemarksAway_data()
{
    // In rows that expect no question the answer is still Escape: were a question to come up after
    // all, it would be declined, the window would stay and the row would fail.
    QTest::addColumn<QString>("how"); // "escape" on the window, "close" by the title bar's close box
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer"); // the key that answers a question
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing typed: Escape closes") << "escape"
                                                  << "" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("nothing typed: close box closes") << "close"
                                                     << "" << int(Qt::Key_Escape) << false << true;
    // Blank remarks count as none, so the window closes without asking, just as for an empty box.
    QTest::newRow("only spaces: nothing to lose") << "escape"
                                                  << "   " << int(Qt::Key_Escape) << false << true;
    QTest::newRow("Escape, Yes: thrown away") << "escape"
                                              << "Nice game" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Escape, No: kept") << "escape"
                                      << "Nice game" << int(Qt::Key_Escape) << true << false;
    QTest::newRow("close box, Yes: thrown away") << "close"
                                                 << "Nice game" << int(Qt::Key_Return) << true << true;
    QTest::newRow("close box, No: kept") << "close"
                                         << "Nice game" << int(Qt::Key_Escape) << true << false;
}

void TestFeedbackWindow::closingAsksBeforeThrowingRemarksAway()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(bool, closes);
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    QTest::keyClicks(window->remarksEdit, typed);
    // Makes sure the keys arrived as typed, as the expected question depends on whether the
    // remarks hold more than blanks.
    QCOMPARE(window->remarksEdit->toPlainText(), typed);

    // The braces matter: with round ones this line would declare a function taking a key named
    // answer. The local value also hides the helper answer() in this function.
    KeyAnswerer answerer {Qt::Key(answer)};
    if (how == QLatin1String("escape"))
        QTest::keyClick(window, Qt::Key_Escape);
    else
        window->close();
    // No waiting is needed, because closing does not return before its question is answered.
    QCOMPARE(answerer.asked, asks ? QStringList {DiscardQuestion} : QStringList());
    if (closes) {
        QTRY_VERIFY(window.isNull());
    } else {
        // Lets events posted by the refused close run first, so that a window hidden a moment late
        // would still be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!window.isNull() && window->isVisible());
        QCOMPARE(window->remarksEdit->toPlainText(), typed);
    }
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
}

void TestFeedbackWindow::enterInRemarksIsNewLine()
{
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    QTest::keyClicks(window->remarksEdit, QStringLiteral("one"));
    // Send is the default button, yet Return in the remarks must add a line and neither send nor
    // close.
    QTest::keyClick(window->remarksEdit, Qt::Key_Return);
    QTest::keyClicks(window->remarksEdit, QStringLiteral("two"));
    // remarks() gives the text as it is sent, with CR LF for each line break, while the edit
    // itself holds a single line feed.
    QCOMPARE(window->remarks(), QStringLiteral("one\r\ntwo"));
    QVERIFY(!window.isNull());
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
}

void TestFeedbackWindow::remarksHoldAtMost10000()
{
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    // A paste longer than the remarks take keeps its beginning.
    window->remarksEdit->insertPlainText(QString(9990, QLatin1Char('a')) + QString(20, QLatin1Char('b')));
    // 9990 + 20 = 10010 characters are offered and 10000 kept, so exactly ten of the twenty b's
    // remain at the end.
    QCOMPARE(window->remarks().size(), 10000);
    QVERIFY(window->remarks().endsWith(QString(10, QLatin1Char('b'))));
    // With the limit reached a typed key has no effect either; it does not push out an earlier
    // character.
    QTest::keyClick(window->remarksEdit, Qt::Key_C);
    QCOMPARE(window->remarks().size(), 10000);
    QVERIFY(!window->remarks().contains(QLatin1Char('c')));

    // Line breaks count as the two characters they are sent as.
    window->remarksEdit->setPlainText(QString(9997, QLatin1Char('a')));
    // setPlainText() leaves the cursor at the start, and the insertion has to go to the end. There
    // the break counts two, 9997 + 2 = 9999, so only the x still fits and y and z are dropped.
    window->remarksEdit->moveCursor(QTextCursor::End);
    window->remarksEdit->insertPlainText(QStringLiteral("\nxyz"));
    QCOMPARE(window->remarks(), QString(9997, QLatin1Char('a')) + QStringLiteral("\r\nx"));
}

void TestFeedbackWindow::nothingToSendBeeps_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("email");
    QTest::newRow("empty") << QString() << QString();
    // The address would bring up the invalid-address box if it were looked at, so silence in this
    // row shows that the check for something to send comes first.
    QTest::newRow("blanks and empty lines, e-mail never examined") << "   \n\n \t\n"
                                                                   << "not an address";
}

void TestFeedbackWindow::nothingToSendBeeps()
{
    QFETCH(QString, remarks);
    QFETCH(QString, email);
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    window->remarksEdit->setPlainText(remarks);
    window->emailEdit->setText(email);
    ModalCloser closer;
    window->sendButton->click();
    // Carries out a deletion that is still pending. Without it a window that had closed itself
    // would still exist at the next check, and the test would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(!window.isNull() && window->isVisible());
    QCOMPARE(window->remarksEdit->toPlainText(), remarks);
    QCOMPARE(window->emailEdit->text(), email);
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackWindow::invalidEmailStopsSend_data()
{
    QTest::addColumn<QString>("email");
    QTest::newRow("no dot after the at sign") << "me@localhost";
    // The outer blanks are not the fault here, as the address is trimmed before the check; the
    // final dot is.
    QTest::newRow("ends in a dot") << " me@example.com. ";
    QTest::newRow("letter outside ASCII") << QStringLiteral("m\u00e9@example.com");
}

void TestFeedbackWindow::invalidEmailStopsSend()
{
    QFETCH(QString, email);
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    window->chooseDislike();
    window->remarksEdit->setPlainText(QStringLiteral("Too easy"));
    window->emailEdit->setText(email);
    ModalCloser closer;
    // The box is shown and closed before send() returns, since the address is checked before
    // anything goes out; hence the comparison without waiting.
    window->send();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Failure"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("Invalid e-mail address!"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(closer.seen[0].buttons, 1);
    // Deletes the window now if the refused send had closed it, so the following check is worth
    // something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.isNull());
    QCOMPARE(window->rating(), FeedbackRating::Dislike);
    QCOMPARE(window->remarksEdit->toPlainText(), QStringLiteral("Too easy"));
    // The box keeps its text exactly as typed, outer blanks included; trimming applies to the
    // value that is checked and sent, not to what the player sees.
    QCOMPARE(window->emailEdit->text(), email);
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
    QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackWindow::deliveredClosesWindow_data()
{
    QTest::addColumn<QString>("clicks"); // "L" like, "D" dislike, in order
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("fallback"); // the secure attempt raises
    QTest::addColumn<QByteArray>("reply");
    // The choice's text is followed by a carriage return, then by the trimmed remarks with CR LF
    // line ends. Without remarks the value ends in that carriage return; without a choice it is
    // the remarks alone.
    QTest::addColumn<QString>("feedback");
    // No value means that the email field is absent from the request, which is different from
    // being there and empty.
    QTest::addColumn<std::optional<QString>>("sentEmail");

    QTest::newRow("like, no remarks") << "L" << QString() << QString() << false << QByteArray("OK") << "I like it!\r"
                                      << std::optional<QString>();
    // The second click replaces the first choice, so only the dislike is sent. Blanks and empty
    // lines go from both ends, the empty line between the remarks stays, and a line feed after the
    // reply's OK does no harm.
    QTest::newRow("like then dislike, lines of remarks")
        << "LD"
        << "  first line\n\nsecond line \n\n"
        << QString() << false << QByteArray("OK\n") << "I dislike it!\rfirst line\r\n\r\nsecond line"
        << std::optional<QString>();
    QTest::newRow("remarks alone, OK between blank lines")
        << ""
        << "\n  Nice tiles." << QString() << false << QByteArray("\r\n\r\nOK\r\n\r\n") << "Nice tiles."
        << std::optional<QString>();
    QTest::newRow("e-mail trimmed before check and send")
        << "L"
        << "x"
        << "   me+tiles@example.com  " << false << QByteArray("OK") << "I like it!\rx"
        << std::optional<QString>(QStringLiteral("me+tiles@example.com"));
    QTest::newRow("spaces-only e-mail sends no e-mail line")
        << "D" << QString() << "     " << false << QByteArray("OK") << "I dislike it!\r" << std::optional<QString>();
    QTest::newRow("secure raises, plain delivers")
        << "L"
        << "over plain HTTP"
        << "me@example.com" << true << QByteArray("OK") << "I like it!\rover plain HTTP"
        << std::optional<QString>(QStringLiteral("me@example.com"));
    // The test recognises this row by its name, so the name here and the one it compares with must
    // be changed together.
    QTest::newRow("Enter in the e-mail box sends")
        << "L" << QString() << "me@example.com" << false << QByteArray("OK") << "I like it!\r"
        << std::optional<QString>(QStringLiteral("me@example.com"));
}

void TestFeedbackWindow::deliveredClosesWindow()
{
    QFETCH(QString, clicks);
    QFETCH(QString, remarks);
    QFETCH(QString, email);
    QFETCH(bool, fallback);
    QFETCH(QByteArray, reply);
    QFETCH(QString, feedback);
    QFETCH(std::optional<QString>, sentEmail);
    // Enter in the e-mail box presses the default button.
    const bool byEnter = QTest::currentDataTag() == QByteArray("Enter in the e-mail box sends");

    // The server expected to deliver. For the fallback it is the plain one, since the TLS attempt
    // to it never becomes a request.
    TestServer &answering = fallback ? *m_plain : *m_secure;
    answering.setAnswer(FeedbackPath, answer(reply));
    QPointer<FeedbackWindow> window = openWindow(fallback ? fallbackTarget() : secureTarget());
    for (const QChar c : clicks)
        clickOn(c == QLatin1Char('L') ? static_cast<QWidget *>(window->likePanel) : window->dislikePanel);
    window->remarksEdit->setPlainText(remarks);
    window->emailEdit->setText(email);

    ModalCloser closer;
    if (byEnter) {
        window->emailEdit->setFocus();
        QTest::keyClick(window->emailEdit, Qt::Key_Return);
    } else {
        clickOn(window->sendButton);
    }
    // The send runs while the event loop goes on, so its outcome has to be waited for. ModalCloser
    // was created before the click in order to catch the box.
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Success"));
    QCOMPARE(closer.seen[0].text, Received);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Information);
    QTRY_VERIFY(window.isNull());

    // Skips what earlier tests sent to the same server; exactly one request has to remain.
    const QList<ReceivedRequest> requests = answering.requests().mid(fallback ? m_plainSeen : m_secureSeen);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, FeedbackPath);
    // Compared as an ordered list, so a field too many, a missing one or another order fails too.
    // The email field comes last when there is one.
    QList<std::pair<QString, QString>> expected {{QStringLiteral("cmd"), QStringLiteral("feedback")},
        {QStringLiteral("appname"), QStringLiteral("Tambrix - Tilvaro")},
        {QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("feedback"), feedback}};
    if (sentEmail)
        expected.append({QStringLiteral("email"), *sentEmail});
    QCOMPARE(formFields(requests[0].body), expected);
    // With the fallback the plain server is the answering one and its single request was already
    // counted; otherwise it must have heard nothing.
    if (!fallback)
        QCOMPARE(m_plain->requests().size(), m_plainSeen);
}

void TestFeedbackWindow::failureKeepsWindowAndInput_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    // The number of HTTP requests expected at the plain server. It is 0 where the secure server
    // answered at all, however badly, since only an attempt that raises leads to the second one.
    QTest::addColumn<int>("plainRequests");
    // The reply has to be exactly "OK" apart from surrounding white space; case and punctuation
    // count.
    QTest::newRow("lower-case ok") << false << 200 << QByteArray("ok") << 0;
    QTest::newRow("OK with a full stop") << false << 200 << QByteArray("OK.") << 0;
    QTest::newRow("secure error page, no plain attempt")
        << false << 500 << QByteArray("<html><body>Error</body></html>") << 0;
    // The body says OK, but the 503 decides: an error status fails whatever comes with it.
    QTest::newRow("secure raises, plain raises") << true << 503 << QByteArray("OK") << 1;
}

void TestFeedbackWindow::failureKeepsWindowAndInput()
{
    QFETCH(bool, fallback);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(int, plainRequests);
    (fallback ? *m_plain : *m_secure).setAnswer(FeedbackPath, answer(reply, status));

    QPointer<FeedbackWindow> window = openWindow(fallback ? fallbackTarget() : secureTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    window->chooseLike();
    window->remarksEdit->setPlainText(QStringLiteral("Lovely\nthanks"));
    window->emailEdit->setText(QStringLiteral(" me@example.com "));
    ModalCloser closer;
    window->send();
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Failure"));
    QCOMPARE(closer.seen[0].text, NotDelivered);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    // Carries out any pending deletion first, so that a window closed by mistake is really gone
    // when it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.isNull() && window->isVisible());
    QCOMPARE(window->rating(), FeedbackRating::Like);
    QCOMPARE(window->remarksEdit->toPlainText(), QStringLiteral("Lovely\nthanks"));
    // The blanks around the address are still there: sending works on a trimmed copy and leaves
    // the box alone.
    QCOMPARE(window->emailEdit->text(), QStringLiteral(" me@example.com "));
    QCOMPARE(m_plain->requests().size() - m_plainSeen, plainRequests);
}

void TestFeedbackWindow::sendAgainRepeatsWholeSend()
{
    // Both attempts raise: TLS turned away, then an error status over HTTP.
    m_plain->setAnswer(FeedbackPath, answer("OK", 500));
    // Connections are counted apart from requests, because a refused TLS attempt opens a
    // connection but never gets as far as a request. Two sends make 2 x 2 = 4 connections and 2
    // requests.
    const int connectionsBefore = m_plain->connections();
    QPointer<FeedbackWindow> window = openWindow(fallbackTarget());
    window->chooseDislike();
    ModalCloser closer;
    window->send();
    // Each outcome is awaited before the next press. The closer keeps all boxes it has seen, so
    // the expected count goes up by one each time.
    QTRY_COMPARE(closer.seen.size(), 1);
    window->send();
    QTRY_COMPARE(closer.seen.size(), 2);
    QCOMPARE(closer.seen[1].text, NotDelivered);
    // Each press: a secure attempt and a plain one.
    QCOMPARE(m_plain->connections() - connectionsBefore, 4);
    QCOMPARE(m_plain->requests().size() - m_plainSeen, 2);

    // The same window now meets a server that accepts, which shows that two failures leave nothing
    // behind to hinder a later delivery.
    m_plain->setAnswer(FeedbackPath, answer("OK"));
    window->send();
    QTRY_COMPARE(closer.seen.size(), 3);
    QCOMPARE(closer.seen[2].text, Received);
    QTRY_VERIFY(window.isNull());
}

void TestFeedbackWindow::sendKeepsWindowResponsive()
{
    // TLS turned away at once, then the plain reply trickles in a byte every
    // 100 ms until the send's time is up.
    ServerAnswer trickle;
    trickle.mode = ServerAnswer::Mode::Trickle;
    trickle.body = "OK";
    m_plain->setAnswer(FeedbackPath, trickle);
    QPointer<FeedbackWindow> window = openWindow(fallbackTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    window->chooseLike();
    window->remarksEdit->setPlainText(QStringLiteral("Still here?"));

    // First measures the loop for 300 ms with nothing being sent; that figure goes into the log
    // line, so a slow machine can be told from a send that blocks.
    EventLoopWatch watch;
    QElapsedTimer idle;
    idle.start();
    QTRY_VERIFY(idle.hasExpired(300));
    const double baselineMs = watch.longestStallMs();

    ModalCloser closer;
    // Starts the measurement afresh, so the longest stall reported later belongs to the send.
    watch.restart();
    QElapsedTimer clock;
    clock.start();
    window->send();
    // send() has returned while the sending is still going on, so the work is not done inside the
    // call.
    QVERIFY(window->isSending());
    // The casts give the list one element type, since the controls are of different classes.
    for (QWidget *control : {static_cast<QWidget *>(window->sendButton), static_cast<QWidget *>(window->remarksEdit),
             static_cast<QWidget *>(window->emailEdit), static_cast<QWidget *>(window->likePanel)})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QTRY_VERIFY(m_plain->requests().size() > m_plainSeen);
    QVERIFY(window->isSending());

    // Deliberately wider than the limit checked below: a send that takes too long still ends here
    // and is then measured, instead of breaking off at this wait.
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, 2 * FeedbackTimeoutMs + 2000);
    const qint64 tookMs = clock.elapsed();
    const double stallMs = watch.longestStallMs();
    qInfo("feedback against a trickle: failed after %lld ms; longest wait of the event loop %.1f ms (idle %.1f ms)",
        tookMs, stallMs, baselineMs);
    QCOMPARE(closer.seen[0].text, NotDelivered);
    // A fixed bound on the longest stall; the idle figure is logged but does not enter into it.
    QVERIFY2(stallMs < 50, qPrintable(QString::number(stallMs)));
    // Both attempts share one time limit. If each had its own, a trickling second attempt could
    // run on well past it.
    QVERIFY(tookMs < FeedbackTimeoutMs + 1000);
    QVERIFY(!window->isSending());
    QVERIFY(window->sendButton->isEnabled() && window->remarksEdit->isEnabled());
    // The wait cursor is set for the whole program, so one left behind would stay after the send;
    // it has to be taken back on failure too.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window->remarksEdit->toPlainText(), QStringLiteral("Still here?"));
}

void TestFeedbackWindow::closeDuringSendGivesUp_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("title bar's close box") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window deleted") << "delete";
}

void TestFeedbackWindow::closeDuringSendGivesUp()
{
    QFETCH(QString, how);
    ServerAnswer stall;
    // The reply does not come, so the window is surely still sending when it is closed below.
    stall.mode = ServerAnswer::Mode::Stall;
    m_plain->setAnswer(FeedbackPath, stall);
    QPointer<FeedbackWindow> window = openWindow(fallbackTarget());
    auto cleanup = qScopeGuard([&] { delete window; });
    window->remarksEdit->setPlainText(QStringLiteral("Anybody there?"));
    ModalCloser closer;
    window->send();
    QTRY_VERIFY(m_plain->requests().size() > m_plainSeen); // the worker now waits for the reply

    // The player does not wait for the server: the window goes at once,
    // without a word.
    QElapsedTimer clock;
    // The time covers the closing and the deletion, so a destructor that waited for the worker
    // would show up in it.
    clock.start();
    if (how == QLatin1String("close"))
        window->close();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(window, Qt::Key_Escape);
    else
        delete window;
    // Brings the deferred deletion of the two closing ways forward into the measured time. After
    // the direct delete the pointer is already null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 tookMs = clock.elapsed();
    qInfo("%s during the send: gone after %lld ms", QTest::currentDataTag(), tookMs);
    QVERIFY(window.isNull());
    QVERIFY2(tookMs < 500, qPrintable(QString::number(tookMs)));
    QVERIFY(!QApplication::overrideCursor());
    // Gives anything the abandoned send has posted a chance to arrive; it must not open a box. The
    // closer would also have caught a question about the remarks, so none is asked during a send.
    QCoreApplication::processEvents();
    QVERIFY(closer.seen.isEmpty());
}

void TestFeedbackWindow::translatedCaptionFollowsEnglish()
{
    LanguageCatalog german;
    german.activeLanguage = QStringLiteral("Deutsch");
    // Each entry holds the English text in braces followed by its translation. The dislike caption
    // has none on purpose: it has to stay English.
    german.texts = QStringList {QStringLiteral("{I like it!}Gef\u00e4llt mir!"),
        QStringLiteral("{feedback}R\u00fcckmeldung"), QStringLiteral("{Success}Erfolg")};
    setLanguageCatalog(german);
    // The catalog is shared by the whole program, so it is emptied again even if a check fails;
    // later tests compare English texts.
    auto restore = qScopeGuard([] { setLanguageCatalog({}); });
    QPointer<FeedbackWindow> window = openWindow(secureTarget());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tilvaro R\u00fcckmeldung"));
    QCOMPARE(window->likePanel->caption(), QStringLiteral("Gef\u00e4llt mir!"));
    QCOMPARE(window->dislikePanel->caption(), QStringLiteral("I dislike it!"));
    window->chooseLike();
    ModalCloser closer;
    window->send();
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Erfolg"));
    QTRY_VERIFY(window.isNull());
    const QList<ReceivedRequest> requests = m_secure->requests().mid(m_secureSeen);
    QCOMPARE(requests.size(), 1);
    // Index 3 is the feedback field, after cmd, appname and version. value() returns an empty pair
    // if the list is shorter, so the comparison fails instead of reading past the end.
    QCOMPARE(formFields(requests[0].body).value(3).second, QStringLiteral("I like it! (Gef\u00e4llt mir!)\r"));
}

void TestFeedbackWindow::menuOpensNewModalWindowEachTime()
{
    MainWindow app(std::nullopt); // no update check from this test
    // Guarded pointers turn null once their window is gone. A second window that happened to get
    // the first one's address would therefore not be taken for one already handled.
    QList<QPointer<FeedbackWindow>> opened;
    QStringList remarksAtOpen;
    QTimer poll;
    // trigger() below does not return while the window is open, so the window is inspected and
    // closed from this timer, inside the modal loop.
    connect(&poll, &QTimer::timeout, [&] {
        auto *window = qobject_cast<FeedbackWindow *>(QApplication::activeModalWidget());
        if (!window || opened.contains(window))
            return;
        // Entered before the keys are sent, so that later ticks pass over this window while it is
        // closing.
        opened << window;
        // Read before anything is typed: the second window must come up empty although the first
        // one had remarks in it.
        remarksAtOpen << window->remarksEdit->toPlainText();
        QTest::keyClicks(window->remarksEdit, QStringLiteral("typed"));
        // The first by Escape, the second by the title bar's close box; each
        // time the player agrees to throw the remarks away.
        if (opened.size() == 1)
            QTest::keyClick(window->remarksEdit, Qt::Key_Escape);
        else
            window->close();
    });
    poll.start(10);
    // Has a timer of its own, so it can answer the question while the handler above is still held
    // up in the close that asked it.
    KeyAnswerer yes(Qt::Key_Return);
    for (int i = 0; i < 2; ++i) {
        part<QAction>(app, "sendFeedbackAction")->trigger();
        QCOMPARE(opened.size(), i + 1);
        // The call returns once the window is closed, and it is gone then.
        QVERIFY(opened[i].isNull());
    }
    // Two empty strings show that each call makes a new window and does not show the old one
    // again.
    QCOMPARE(remarksAtOpen, QStringList({QString(), QString()}));
    QCOMPARE(yes.asked, QStringList({DiscardQuestion, DiscardQuestion}));
    QCOMPARE(m_secure->requests().size(), m_secureSeen);
}

// This variant creates a QApplication, which the widgets and the styling in initTestCase() need.
QTEST_MAIN(TestFeedbackWindow)
#include "tst_feedbackwindow.moc"
