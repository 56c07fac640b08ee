// The About window: texts, pictures, the rain on screen, links and menu
// commands, the licence file, dragging, closing and the Info menu.
#include "about/aboutbox.h"
#include "about/aboutlogic.h"
#include "app/appform.h"
#include "app/modalcloser.h"
#include "app/style.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "localization/languagetexts.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// The tests drive a real TAboutBox, parented to one TAppForm that lives for the whole run, with
// synthetic mouse and key events and direct handler calls, then check its widgets, pictures and
// position. A receiver object is registered as the handler for web and file addresses, so whatever
// the window opens lands in a list instead of a browser. The box under test is tracked by a
// guarded pointer, because it deletes itself when closed. Around each test the list, the licence
// file and the language catalogue are reset, as all three outlive a single box.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with repeats, so comparing it with a one-item list also fails when
    // an address is opened twice.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

namespace {
// One list for both registering and removing the handlers, so that the two can't drift apart.
// "file" is needed because the licence is opened as a local file.
const QStringList Schemes {"http", "https", "file"};

// Press on the control at `local`, move in two steps by `delta`, release.
void drag(QWidget *control, QPoint local, Qt::MouseButton button, QPoint delta)
{
    // Taken once, before the first event: as soon as the window follows the mouse, mapToGlobal()
    // would give a shifted point. Each later position is this start plus an offset, so a delta of
    // (-30, 24) gives moves at (-15, 12) and (-30, 24) from it.
    const QPoint global = control->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    for (const QPoint step : {delta / 2, delta}) {
        // By Qt's convention a move names no changed button and carries the held one only in the
        // button state; the release below is the reverse, naming the button and leaving the state
        // empty.
        QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
    QMouseEvent release(
        QEvent::MouseButtonRelease, local + delta, global + delta, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &release);
}

// Pixels of the picture, outside `hole` (in device-independent pixels), whose
// green clearly stands out.
int greenPixels(const QImage &image, QRect hole)
{
    // A grabbed image is measured in device pixels, so the hole is scaled to match: at a ratio of
    // 2, a panel at (48, 42) of 350 x 291 becomes (96, 84) of 700 x 582.
    const qreal ratio = image.devicePixelRatio();
    hole = QRect(hole.topLeft() * ratio, hole.size() * ratio);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // An empty QRect contains no point, so passing QRect() counts over the whole image.
            if (hole.contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            // Green must beat both other channels, so white text (255, 255, 255), greys and black
            // don't count, while (0, 255, 0) does. The floor of 40 drops nearly black pixels.
            if (c.green() > 40 && c.green() > c.red() && c.green() > c.blue())
                ++n;
        }
    return n;
}
} // namespace

// Qt Test runs the private slots in the order declared here: initTestCase() and cleanupTestCase()
// once, init() and cleanup() around each test and each data row. A slot ending in _data supplies
// the rows of the test it is named after.
class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void textsAndLayout();
    void translatedCaptionKeepsTheName();
    void picturesFollowDensity();
    void rainShowsInTheMarginsAndSurvivesRepaints();
    void linksAndMenuCommands_data();
    void linksAndMenuCommands();
    void missingLicenceSaysSo();
    void dragging_data();
    void dragging();
    void closing_data();
    void closing();
    void aboutMenuItemShowsItModally();
    void infoMenuClosingClickDoesNotReopen();

private:
    // Returns null when the window does not become active in time, so callers check the result
    // before using it. The box is in m_box by then, and cleanup() deletes it either way.
    TAboutBox *shownBox();

    UrlSpy m_spy;
    std::unique_ptr<TAppForm> m_form;
    // Becomes null by itself when the box deletes itself on closing, which makes the delete in
    // cleanup() harmless after such a test.
    QPointer<TAboutBox> m_box;
};

void TestAboutBox::initTestCase()
{
    // Comes before the form is made, so that any path from settingsKeyPath() lies in Qt's test
    // folder and not among the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
    applySapphireKamri(*qApp);
    // Qt calls the handler by its name, given here as text, so UrlSpy::open must stay a slot
    // taking a QUrl.
    for (const QString &scheme : Schemes)
        QDesktopServices::setUrlHandler(scheme, &m_spy, "open");
    // The main window reads the names and version from this executable's
    // version note; its update check stays off.
    m_form = std::make_unique<TAppForm>();
    m_form->TimerChecker->stop();
}

void TestAboutBox::init()
{
    m_spy.opened.clear();
    // A file left by an interrupted run would make missingLicenceSaysSo() fail.
    QFile::remove(TAboutBox::LicensePath());
}

void TestAboutBox::cleanup()
{
    delete m_box;
    // The catalogue is shared by the whole program: without this, the German texts of one test
    // would show up in the next.
    setLanguageCatalog({});
    QFile::remove(TAboutBox::LicensePath());
}

void TestAboutBox::cleanupTestCase()
{
    // The handlers are registered for the whole process and point to m_spy, a member of this
    // object, so they are taken out before it goes.
    for (const QString &scheme : Schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    m_form.reset();
}

TAboutBox *TestAboutBox::shownBox()
{
    m_box = new TAboutBox(m_form.get());
    m_box->show();
    m_box->activateWindow();
    if (!QTest::qWaitForWindowActive(m_box))
        return nullptr;
    return m_box;
}

void TestAboutBox::textsAndLayout()
{
    // The box is not shown here, so everything checked below, the running timer and the seeded
    // drops included, must be in place when the constructor returns.
    m_box = new TAboutBox(m_form.get());
    TAboutBox *box = m_box;
    QCOMPARE(box->windowTitle(), QStringLiteral("About Tilvaro"));
    QCOMPARE(box->Label2->text(), QStringLiteral("Tilvaro 1.0"));
    QCOMPARE(box->BitBtn1->text(), QStringLiteral("OK"));
    QCOMPARE(box->BitBtn2->text(), QStringLiteral("Info"));
    QVERIFY(!box->BitBtn2->icon().isNull());
    QCOMPARE(box->Credits1->text(), QStringLiteral("Acknowledgements..."));
    QCOMPARE(box->Howtouninstall1->text(), QStringLiteral("How to uninstall..."));
    QCOMPARE(box->LicensePrivacyPolicy1->text(), QStringLiteral("License..."));
    // Compares the whole list, so an extra entry, a separator or another order fails too.
    QCOMPARE(box->PopupMenu1->actions(),
        (QList<QAction *> {box->Credits1, box->Howtouninstall1, box->LicensePrivacyPolicy1}));
    QCOMPARE(box->Label5->text(), QString::fromUtf8(BuildConfig::WebHost));
    QCOMPARE(box->Label5->toolTip(), QString::fromUtf8(BuildConfig::HomeUrl));
    QVERIFY(box->Label5->font().underline());
    QCOMPARE(box->Label5->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    QCOMPARE(box->Label2->palette().color(QPalette::WindowText), QColor(Qt::white));

    // A fixed tool window with only a close button, black, centred.
    const Qt::WindowFlags flags = box->windowFlags();
    // Window types share bits (Qt::Tool is Popup and Dialog together), so the type is masked out
    // and compared whole rather than tested flag by flag.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlags(Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint));
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->size(), QSize(446, 374));
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QCOMPARE(box->geometry().center(), m_form->screen()->geometry().center());
    QCOMPARE(box->Panel1->geometry(), QRect(48, 42, 350, 291));
    QCOMPARE(box->Image2->size(), QSize(344, 105));
    QCOMPARE(box->Image1->geometry(), QRect(10, 123, 32, 32));
    QVERIFY(!box->Image1->pixmap().isNull());
    QCOMPARE(box->BitBtn1->geometry(), QRect(49, 224, 122, 33));
    QCOMPARE(box->BitBtn2->geometry(), QRect(177, 224, 122, 33));
    // The link sits at the bottom of the panel, inside its border.
    QVERIFY(box->Label5->geometry().bottom() < box->Panel1->height() - 1);
    QVERIFY(box->Label5->geometry().top() > box->BitBtn1->geometry().bottom());

    // The rain: an 8 x 12 grid over the window, two drops per column, a
    // tick every 50 ms.
    QCOMPARE(matrixChars, QStringLiteral("tbx"));
    // Whole cells only: 446 / 8 gives 55 columns and 374 / 12 gives 31 rows, hence 110 drops.
    QCOMPARE(box->matrixWidth, 446 / 8);
    QCOMPARE(box->matrixHeight, 374 / 12);
    QCOMPARE(dropCount, 2 * box->matrixWidth);
    QVERIFY(box->tmTimer->isActive());
    QCOMPARE(box->tmTimer->interval(), 50);
}

void TestAboutBox::translatedCaptionKeepsTheName()
{
    LanguageCatalog german;
    german.activeLanguage = QStringLiteral("Deutsch");
    // Each entry is the source text in braces followed by its translation, with %s standing for
    // the program's name. "Info" has no entry on purpose of the check below: a text without one
    // stays as it is.
    german.texts = QStringList {
        QString::fromUtf8("{About %s}Über %s"), QStringLiteral("{OK}Gut"), QString::fromUtf8("{License...}Lizenz...")};
    setLanguageCatalog(german);
    m_box = new TAboutBox(m_form.get());
    QCOMPARE(m_box->windowTitle(), QString::fromUtf8("Über Tilvaro"));
    QCOMPARE(m_box->BitBtn1->text(), QStringLiteral("Gut"));
    QCOMPARE(m_box->BitBtn2->text(), QStringLiteral("Info"));
    QCOMPARE(m_box->LicensePrivacyPolicy1->text(), QStringLiteral("Lizenz..."));
    // Names and versions are never looked up.
    QCOMPARE(m_box->Label2->text(), QStringLiteral("Tilvaro 1.0"));
}

void TestAboutBox::picturesFollowDensity()
{
    TAboutBox *box = shownBox();
    QVERIFY(box);
    const qreal ratio = box->devicePixelRatioF();
    const QPixmap logo = box->Image2->pixmap();
    QCOMPARE(logo.devicePixelRatio(), ratio);
    // toSize() rounds to the nearest pixel: at a ratio of 1.5, 344 x 105 becomes 516 x 158.
    QCOMPARE(logo.size(), (QSizeF(344, 105) * ratio).toSize());
    QCOMPARE(box->Image1->pixmap().size(), (QSizeF(32, 32) * ratio).toSize());
    QCOMPARE(box->outCanvas.size(), (QSizeF(446, 374) * ratio).toSize());
    QCOMPARE(box->outCanvas.devicePixelRatio(), ratio);

    // Made from the large source: at a ratio of 2 the logo is the source's
    // own pixels; at 1 it is the source halved, not a blur of a smaller copy.
    const QImage source(QStringLiteral(":/about/logo.png"));
    QCOMPARE(source.size(), QSize(688, 210));
    if (ratio == 2) {
        // Comparing images takes in their format and pixel ratio as well as their pixels, so both
        // sides are brought to the same ones first.
        QImage expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(2);
        QCOMPARE(logo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }

    // A pixmap's cache key changes with its contents, so a new key shows that the picture was made
    // again, even though its size stays the same.
    const qint64 before = logo.cacheKey();
    box->FormAfterMonitorDpiChanged();
    QVERIFY(box->Image2->pixmap().cacheKey() != before);
    QCOMPARE(box->Image2->pixmap().size(), logo.size());
}

void TestAboutBox::rainShowsInTheMarginsAndSurvivesRepaints()
{
    TAboutBox *box = shownBox();
    QVERIFY(box);
    box->tmTimer->stop(); // the test gives the ticks
    const QRect panel = box->Panel1->geometry();
    // The panel is left out because its link is drawn in pure green and would be counted as rain.
    QCOMPARE(greenPixels(box->grab().toImage(), panel), 0);

    frameCount = 0;
    // Calling the handler directly gives exactly 60 ticks, worth three seconds at 50 ms, whatever
    // the machine's speed.
    for (int tick = 0; tick < 60; ++tick)
        box->tmTimerTimer();
    QCOMPARE(frameCount, 60);
    QApplication::processEvents();

    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int rain = greenPixels(shown, panel);
    QVERIFY2(rain > 500, qPrintable(QString::number(rain)));
    // The panel stays in front: no rain on its black face beside the logo.
    const QImage panelFace = box->Panel1->grab(QRect(10, 170, 300, 40)).toImage();
    // The strip covers rows 170 to 209 of the panel, above the buttons that start at 224 and the
    // green link below them, so any green found here would be rain.
    QCOMPARE(greenPixels(panelFace, QRect()), 0);

    // A repaint shows the same rain; it does not wipe it.
    box->repaint();
    QCOMPARE(box->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);

    // A resize notification clears the rain and seeds it anew.
    frameCount = 60;
    // Built by hand because the window's size is fixed, and Qt sends no resize event for a size
    // that does not change.
    QResizeEvent resize(box->size(), box->size());
    QApplication::sendEvent(box, &resize);
    QCOMPARE(dropCount, 2 * box->matrixWidth);
    QCOMPARE(box->matrixWidth, 446 / 8);
    QCOMPARE(greenPixels(box->grab().toImage(), panel), 0);
}

void TestAboutBox::linksAndMenuCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QUrl>("opened");

    QTest::newRow("site link") << "Label5" << QUrl(QString::fromUtf8(BuildConfig::HomeUrl));
    QTest::newRow("Acknowledgements...") << "Credits1" << QUrl(QString::fromUtf8(BuildConfig::ThanksUrl));
    QTest::newRow("How to uninstall...") << "Howtouninstall1" << QUrl(QString::fromUtf8(BuildConfig::UninstallUrl));
    QTest::newRow("License...") << "LicensePrivacyPolicy1" << QUrl::fromLocalFile(TAboutBox::LicensePath());
}

void TestAboutBox::linksAndMenuCommands()
{
    QFETCH(QString, command);
    QFETCH(QUrl, opened);

    // The file must exist for the licence row: without it the command shows a message box instead
    // of opening anything.
    QFile licence(TAboutBox::LicensePath());
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("Terms.\n");
    licence.close();

    TAboutBox *box = shownBox();
    QVERIFY(box);
    if (command == QLatin1String("Label5")) {
        QTest::mouseClick(box->Label5, Qt::RightButton);
        QVERIFY(m_spy.opened.isEmpty());
        QTest::mouseClick(box->Label5, Qt::LeftButton);
    } else {
        // The action is found by its object name, the row's first column; the row's title only
        // labels the output.
        box->findChild<QAction *>(command)->trigger();
    }
    // Compares the whole list, so an address opened late by the right click above would also fail
    // here as a second entry.
    QTRY_COMPARE(m_spy.opened, QList<QUrl> {opened});
    QVERIFY(box->isVisible());
}

void TestAboutBox::missingLicenceSaysSo()
{
    TAboutBox *box = shownBox();
    QVERIFY(box);
    QVERIFY(!QFile::exists(TAboutBox::LicensePath()));
    // Set up before the command runs, as a modal message box keeps its caller waiting until
    // something closes it.
    ModalCloser closer;
    box->LicensePrivacyPolicy1Click();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("License"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("File not found!"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QVERIFY(m_spy.opened.isEmpty());
    QVERIFY(box->isVisible());

    // A folder of that name is no licence either.
    QVERIFY(QDir().mkdir(TAboutBox::LicensePath()));
    // A guard, since a failed check returns from the test at once, and the QFile::remove() in
    // cleanup() does not delete a folder. One left behind would keep later tests from creating the
    // licence file.
    const auto removeFolder = qScopeGuard([] { QDir().rmdir(TAboutBox::LicensePath()); });
    box->LicensePrivacyPolicy1Click();
    QCOMPARE(closer.seen.size(), 2);
    QVERIFY(m_spy.opened.isEmpty());
}

void TestAboutBox::dragging_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");

    QTest::newRow("by the rain") << "AboutBox" << Qt::LeftButton << true;
    QTest::newRow("by the panel") << "Panel1" << Qt::LeftButton << true;
    QTest::newRow("by the logo") << "Image2" << Qt::LeftButton << true;
    QTest::newRow("by the icon") << "Image1" << Qt::LeftButton << true;
    QTest::newRow("by the name") << "Label2" << Qt::LeftButton << true;
    QTest::newRow("middle button") << "Image2" << Qt::MiddleButton << true;
    QTest::newRow("right button on the rain") << "AboutBox" << Qt::RightButton << false;
    QTest::newRow("right button on the logo") << "Image2" << Qt::RightButton << false;
    // The middle button is used because it does drag by the logo, so only the control makes the
    // difference; a left click would open the link.
    QTest::newRow("the link does not drag") << "Label5" << Qt::MiddleButton << false;
}

void TestAboutBox::dragging()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);

    TAboutBox *box = shownBox();
    QVERIFY(box);
    // findChild() searches only below the box and never returns the box itself, so the window's
    // own name is handled apart.
    QWidget *w = control == box->objectName() ? box : box->findChild<QWidget *>(control);
    QVERIFY(w);
    // The window's own background is grabbed in a margin, beside the panel.
    const QPoint at = w == box ? QPoint(20, 20) : w->rect().center();
    const QPoint start = box->pos();
    const QPoint delta(-30, 24);
    drag(w, at, button, delta);
    // The window must end at the last offset, not at the sum of the moves: adding (-15, 12) and
    // (-30, 24) would put it at (-45, 36).
    QCOMPARE(box->pos(), moves ? start + delta : start);
    QVERIFY(!box->dragging);
    QVERIFY(m_spy.opened.isEmpty());
}

void TestAboutBox::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Escape on OK") << "escape ok";
    QTest::newRow("Escape on Info") << "escape info";
    QTest::newRow("title bar close") << "close";
}

void TestAboutBox::closing()
{
    QFETCH(QString, how);

    TAboutBox *box = shownBox();
    QVERIFY(box);
    if (how == QLatin1String("ok")) {
        QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
    } else if (how == QLatin1String("escape ok")) {
        box->BitBtn1->setFocus();
        QTest::keyClick(box->BitBtn1, Qt::Key_Escape);
    } else if (how == QLatin1String("escape info")) {
        box->BitBtn2->setFocus();
        QTest::keyClick(box->BitBtn2, Qt::Key_Escape);
    } else {
        box->close();
    }
    // Closing hides the window at once, but its deletion waits for the event loop. `box` can
    // therefore still be used here, though not after the wait below, which lets the deletion
    // happen.
    QVERIFY(!box->isVisible());
    // Freed with its timer.
    QTRY_VERIFY(!m_box);
}

void TestAboutBox::aboutMenuItemShowsItModally()
{
    QString title;
    bool modal = false;
    QTimer poll;
    // Triggering the menu item blocks until the window closes, so the checks and the closing key
    // have to come from a timer that fires inside the window's own event loop. If no About window
    // turns up, the title stays empty and the comparison after it fails.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            modal = box->isModal();
            QTest::keyClick(box->BitBtn1, Qt::Key_Escape);
        }
    });
    poll.start(10);
    m_form->About1->trigger();
    QCOMPARE(title, QStringLiteral("About Tilvaro"));
    QVERIFY(modal);
    // exec() has returned: the window is gone already.
    QVERIFY(m_form->findChildren<TAboutBox *>().isEmpty());
}

void TestAboutBox::infoMenuClosingClickDoesNotReopen()
{
    TAboutBox *box = shownBox();
    QVERIFY(box);
    QMenu *menu = box->PopupMenu1;
    int showings = 0;
    // Counts each opening as it happens, since the poll below closes the menu before the test
    // could look at it.
    connect(menu, &QMenu::aboutToShow, this, [&] { ++showings; });

    // Note where the open menu stands, then close it the way a click beside
    // it does.
    QPoint menuAt;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != menu)
            return;
        // Read before closing, while the menu still stands where the button put it.
        menuAt = menu->pos();
        menu->close();
    });
    // Keeps running to the end of the test, so the menu opened by the last click is closed as well
    // and that click can return.
    poll.start(10);
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton); // returns once the menu has closed
    QCOMPARE(showings, 1);
    // The menu's top left corner belongs at the button's bottom left: y = height() is the first
    // row below the button.
    QCOMPARE(menuAt, box->BitBtn2->mapToGlobal(QPoint(0, box->BitBtn2->height())));

    // That click landed on the button: within 100 ms it only closes the menu.
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    QCOMPARE(showings, 1);
    QVERIFY(!QApplication::activePopupWidget());

    // The next click opens it again, however soon it comes.
    QTest::mouseClick(box->BitBtn2, Qt::LeftButton);
    QCOMPARE(showings, 2);
}

// Makes the QApplication and runs the test object. The generated file is included after it because
// classes with Q_OBJECT are defined in this source file, not in a header.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
