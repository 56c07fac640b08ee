// The update notice window.
#include "app/style.h"
#include "common/appearance.h"
#include "common/appidentity.h"
#include "common/buildconfig.h"
#include "common/windowhelpers.h"
#include "modalcloser.h"
#include "online/requestfields.h"
#include "online/updatenotice.h"
#include "urlspy.h"
#include "userdata/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// Press on the control's centre, move in two steps by `delta`, release.
void drag(QWidget *control, Qt::MouseButton button, QPoint delta)
{
    // Both positions are taken once, before the press. The global ones therefore keep measuring
    // from the starting point even when the notice moves under the pointer during the drag.
    const QPoint local = control->rect().center();
    const QPoint global = control->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    // Each step is an offset from the press point, not from the step before, so the pointer ends
    // at `delta` and not at one and a half times it.
    for (const QPoint step : {delta / 2, delta}) {
        // A move names no button of its own and carries the held one in the buttons state. The
        // release does the reverse, since its state describes what is still held afterwards.
        QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
    QMouseEvent release(
        QEvent::MouseButtonRelease, local + delta, global + delta, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}
} // namespace

// Each test works on a notice made for it over a fresh owner window. The tests drive the notice's
// child widgets, timers and slots directly and hold it in a QPointer, which turns null if the
// notice is deleted; that is how they tell hidden from destroyed.
class TestUpdateNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each test function and each data row, while
    // initTestCase() runs once before them all.
    void init();
    void cleanup();
    void opensInTheCornerWithoutFocus();
    void closesItselfOnEleventhTick();
    void closeButtonHidesIt();
    void timersRunOnlyWhileShown();
    void linkOpensSafeAddress_data();
    void linkOpensSafeAddress();
    void refusedDownloadPageIsShownToCopy();
    void dragging_data();
    void dragging();
    void linkColourFollowsPointer();

private:
    // A notice over an active owner window, shown and fully open.
    UpdateNotice *openNotice(const QString &downloadUrl = QStringLiteral("https://tambrix.example/dl/t-2.0.tar.gz"));

    // Shared by all tests: init() empties its list, but a test that makes it refuse must undo that
    // itself.
    UrlSpy m_spy;
    std::unique_ptr<QWidget> m_owner;
};

void TestUpdateNotice::initTestCase()
{
    // Sends QStandardPaths to its test locations before any notice exists, which keeps the run
    // away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // The game's own look: the link must read on the notice in it.
    applySapphireKamri(*qApp);
}

void TestUpdateNotice::init()
{
    AppIdentity identity;
    // The link's text is built with this name, as in "Click to download Tilvaro 2.0".
    identity.productName = QStringLiteral("Tilvaro");
    setAppIdentity(identity);
    m_spy.opened.clear();
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("owner"));
    m_owner->resize(200, 100);
}

void TestUpdateNotice::cleanup()
{
    m_owner.reset();
}

// Returns null when a wait runs out, because the QVERIFY macros return without a value and cannot
// be used here. Callers must check the result before using it.
UpdateNotice *TestUpdateNotice::openNotice(const QString &downloadUrl)
{
    m_owner->show();
    m_owner->activateWindow();
    if (!QTest::qWaitForWindowActive(m_owner.get()))
        return nullptr;
    auto *notice = new UpdateNotice(QStringLiteral("2.0"), downloadUrl, m_owner.get());
    // Being visible is not enough: the notice appears before it has grown to full size, and clicks
    // or drags need its final geometry.
    if (!QTest::qWaitFor([&] { return notice->isVisible() && notice->geometry() == UpdateNotice::homeGeometry(); }))
        return nullptr;
    return notice;
}

void TestUpdateNotice::opensInTheCornerWithoutFocus()
{
    m_owner->show();
    m_owner->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
    QPointer<UpdateNotice> notice
        = new UpdateNotice(QStringLiteral("2.0"), QStringLiteral("https://tambrix.example/dl/"), m_owner.get());
    QVERIFY(notice->isHidden()); // created hidden, shown by its open timer
    QVERIFY(notice->isWindow());
    const Qt::WindowFlags flags = notice->windowFlags();
    // The window types share bits, so the whole type field is compared. A splash screen (0xF), for
    // one, contains every bit of a tool window (0xB) and would pass a plain flag test.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar entry of its own
    QVERIFY(flags.testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));

    QTRY_VERIFY(notice->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at 0
    // it is 1919, so the notice starts at 1595 and covers up to 1914, leaving 5 pixels free.
    const QRect home(screen.right() + 1 - 5 - 320, screen.top() + 5, 320, 68);
    QCOMPARE(UpdateNotice::homeGeometry(), home);
    QTRY_COMPARE(notice->geometry(), home); // after growing open
    QCOMPARE(notice->framePanel->pos(), QPoint(0, 0));
    QCOMPARE(notice->titleLabel->text(), QStringLiteral("UPDATE AVAILABLE"));
    QCOMPARE(notice->downloadLink->text(), QStringLiteral("Click to download Tilvaro 2.0"));
    QVERIFY(!notice->iconLabel->pixmap().isNull());

    // Whatever the showing asked of the window system has arrived by now.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), m_owner.get());
    QVERIFY(!notice->isActiveWindow());
}

void TestUpdateNotice::closesItselfOnEleventhTick()
{
    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    notice->closeTimer->stop(); // the test gives the ticks
    // Stops with one tick left, so that the next call is the one that ends the countdown.
    while (notice->closeCountdown() > 1)
        notice->countDownToClose();
    QVERIFY(notice->isVisible());

    // Started again only so that the check after the last tick proves something: the timer must be
    // stopped by countDownToClose(), not by the test.
    notice->closeTimer->start();
    notice->countDownToClose();
    QVERIFY(!notice->closeTimer->isActive());
    QTRY_VERIFY(notice->isHidden()); // after shrinking away
    QVERIFY(notice); // hidden, not destroyed
    QVERIFY(m_spy.opened.isEmpty());
}

void TestUpdateNotice::closeButtonHidesIt()
{
    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    QTest::mouseClick(notice->closeButton, Qt::LeftButton);
    // Checked without waiting: the button hides the notice at once, whereas the end of the
    // countdown shrinks it first.
    QVERIFY(notice->isHidden());
    QVERIFY(notice);
    QVERIFY(m_spy.opened.isEmpty());
    // A later countdown end changes nothing visible.
    while (notice->closeCountdown() > 0)
        notice->countDownToClose();
    QCoreApplication::processEvents();
    QVERIFY(notice->isHidden());
}

void TestUpdateNotice::timersRunOnlyWhileShown()
{
    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    QVERIFY(notice->closeTimer->isActive() && notice->hoverTimer->isActive());
    QVERIFY(!notice->openTimer->isActive());

    // Hidden, nothing wakes the program on its behalf.
    QTest::mouseClick(notice->closeButton, Qt::LeftButton);
    QVERIFY(notice->isHidden());
    QVERIFY(!notice->closeTimer->isActive());
    QVERIFY(!notice->hoverTimer->isActive());
    QVERIFY(!notice->openTimer->isActive());

    // Shown again, the countdown goes on from where it stood.
    const int left = notice->closeCountdown();
    // With nothing left, show() would not start the close timer, and the checks below would fail
    // for another reason.
    QVERIFY(left > 0);
    notice->show();
    QVERIFY(notice->closeTimer->isActive() && notice->hoverTimer->isActive());
    QCOMPARE(notice->closeCountdown(), left);

    // Once the countdown is over, showing it starts no countdown again.
    notice->hide();
    // The close timer stands still while the notice is hidden, so the countdown is run out by
    // hand.
    while (notice->closeCountdown() > 0)
        notice->countDownToClose();
    notice->show();
    QVERIFY(!notice->closeTimer->isActive());
    QVERIFY(notice->hoverTimer->isActive());
}

void TestUpdateNotice::linkOpensSafeAddress_data()
{
    QTest::addColumn<QString>("downloadUrl");
    // The one address the spy must receive. Only the http and https rows expect their own address
    // back; the others expect the home page.
    QTest::addColumn<QUrl>("opened");

    const QUrl home(QString::fromUtf8(BuildConfig::HomeUrl));
    QTest::newRow("download address") << "https://tambrix.example/dl/t-2.0.tar.gz"
                                      << QUrl(QStringLiteral("https://tambrix.example/dl/t-2.0.tar.gz"));
    QTest::newRow("plain http address") << "http://tambrix.example/dl/"
                                        << QUrl(QStringLiteral("http://tambrix.example/dl/"));
    QTest::newRow("empty: home page") << "" << home;
    QTest::newRow("local file: home page") << "file:///usr/bin/xterm" << home;
    // Parsed as a URL this has no scheme at all, a different case from the file: row.
    QTest::newRow("bare path: home page") << "/usr/bin/xterm" << home;
    QTest::newRow("script: home page") << "javascript:alert(1)" << home;
}

void TestUpdateNotice::refusedDownloadPageIsShownToCopy()
{
    m_spy.setRefusing(true);
    // A failing check returns from the function at once. Without the guard the shared spy would go
    // on refusing in the tests that follow.
    const auto acceptAgain = qScopeGuard([this] { m_spy.setRefusing(false); });
    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    // Created before the click, so that it is in place however soon the message appears.
    ModalCloser closer;
    QTest::mouseClick(notice->downloadLink, Qt::LeftButton);
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text,
        QStringLiteral("No program could open this address:\nhttps://tambrix.example/dl/t-2.0.tar.gz"));
    QVERIFY(closer.seen[0].selectable);
    QVERIFY(notice->isHidden());
}

void TestUpdateNotice::linkOpensSafeAddress()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QUrl, opened);

    QPointer<UpdateNotice> notice = openNotice(downloadUrl);
    QVERIFY(notice);
    QTest::mouseClick(notice->downloadLink, Qt::LeftButton);
    // Comparing the whole list also catches an address opened twice.
    QCOMPARE(m_spy.opened, QList<QUrl> {opened});
    QVERIFY(notice->isHidden());
    QVERIFY(notice);
}

void TestUpdateNotice::dragging_data()
{
    // Holds an object name, which dragging() looks up among the notice's children; renaming a
    // child there means changing these rows too.
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");

    QTest::newRow("by the image") << "iconLabel" << Qt::LeftButton << true;
    QTest::newRow("by the title") << "titleLabel" << Qt::LeftButton << true;
    QTest::newRow("by the panel") << "framePanel" << Qt::LeftButton << true;
    QTest::newRow("by the button's panel") << "closePanel" << Qt::LeftButton << true;
    QTest::newRow("middle button") << "iconLabel" << Qt::MiddleButton << true;
    QTest::newRow("right button") << "iconLabel" << Qt::RightButton << false;
    QTest::newRow("right button on the title") << "titleLabel" << Qt::RightButton << false;
    QTest::newRow("text panel") << "textPanel" << Qt::LeftButton << false;
    QTest::newRow("link") << "downloadLink" << Qt::LeftButton << false;
    QTest::newRow("close button") << "closeButton" << Qt::LeftButton << false;
}

void TestUpdateNotice::dragging()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    QWidget *target = notice->findChild<QWidget *>(control);
    QVERIFY(target);
    const QPoint before = notice->pos();
    // Left and down, because the notice starts 5 pixels from the top right corner and this keeps
    // it on the screen.
    const QPoint delta(-37, 23);
    drag(target, button, delta);
    QTRY_COMPARE(notice->pos(), moves ? before + delta : before);
    // Released: the pointer moving on leaves the notice where it is.
    const QPoint local = target->rect().center();
    // A move with no button held, 40 pixels further each way. A notice that missed the release
    // would follow it.
    QMouseEvent later(QEvent::MouseMove, local, target->mapToGlobal(local) + QPoint(40, 40), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(target, &later);
    QCOMPARE(notice->pos(), moves ? before + delta : before);
    // Released off the link (and off the button): no click.
    QVERIFY(m_spy.opened.isEmpty());
    QVERIFY(notice->isVisible());
}

void TestUpdateNotice::linkColourFollowsPointer()
{
    QPointer<UpdateNotice> notice = openNotice();
    QVERIFY(notice);
    const QPalette palette = notice->palette();
    const QColor background = palette.color(QPalette::Window);
    const QColor normal = palette.color(QPalette::WindowText);
    const QColor hover = UpdateNotice::linkHoverColour(palette);
    // If the two colours were equal, the comparisons below would pass without the link ever
    // changing.
    QVERIFY(hover != normal);
    QCOMPARE(background, palette.color(QPalette::Button)); // the button face
    QVERIFY2(contrastRatio(hover, background) >= 4.5, qPrintable(QString::number(contrastRatio(hover, background))));
    QVERIFY2(contrastRatio(normal, background) >= 4.5, qPrintable(QString::number(contrastRatio(normal, background))));

    // Moves the real pointer, then calls followPointer() directly, so this part need not wait for
    // the hover timer.
    QCursor::setPos(notice->downloadLink->mapToGlobal(notice->downloadLink->rect().center()));
    notice->followPointer();
    QCOMPARE(notice->downloadLink->palette().color(QPalette::WindowText), hover);
    // Being 50 pixels to the left is enough to be outside, even if the top of the screen stops the
    // pointer from going as high as asked.
    QCursor::setPos(notice->mapToGlobal(QPoint(-50, -50)));
    notice->followPointer();
    QCOMPARE(notice->downloadLink->palette().color(QPalette::WindowText), normal);
    // The hover timer does it by itself.
    QCursor::setPos(notice->downloadLink->mapToGlobal(QPoint(3, 3)));
    // The colour was just seen to be normal and followPointer() is not called again here, so the
    // change has to come from the timer, which needs the event loop that QTRY_COMPARE runs.
    QTRY_COMPARE(notice->downloadLink->palette().color(QPalette::WindowText), hover);
}

// Creates a full QApplication, which the widgets need and initTestCase() styles through qApp.
QTEST_MAIN(TestUpdateNotice)
#include "tst_updatenotice.moc"
