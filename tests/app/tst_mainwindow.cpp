// The main window: layout, menu, start states, picture loading and its
// failures, the error box, online help and the open dialog's filters.
#include "app/application.h"
#include "app/helpmenu.h"
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/errors.h"
#include "modalcloser.h"
#include "onemove.h"
#include "picture/picture.h"
#include "picture/pictureopendialog.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "urlspy.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAction>
#include <QActionGroup>
#include <QColorSpace>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <limits>

// Drives a real main window through its buttons, menu and keys, and checks the result in widget
// properties, grabbed board pixels, the game state and the boxes that appeared. The tests share
// one identity and one temporary folder, set up once before the first test, while each window
// belongs to a single test. Where a game runs, the timers are held first, so that the clock moves
// only when a test ticks it. A ModalCloser must exist before the step that opens a dialog or box,
// and a PictureLoads before the load it waits for.
class ThrowingObject : public QObject {
public:
    bool event(QEvent *e) override
    {
        // Only this one type throws, so the test decides the moment by sending a User event, and
        // other events take the normal path.
        if (e->type() == QEvent::User)
            throw std::runtime_error("boom from a handler");
        return QObject::event(e);
    }
};

namespace {
// The folder comes from a compile-time macro, so the fixtures are found whatever directory the
// test is started from. The names must be plain Latin-1.
QString fixture(const char *name)
{
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}

// Pixels alone: a decoded file's colour space would make equal pixels compare
// unequal, and nothing on screen carries one.
QImage pixelsOf(QImage image)
{
    // Both sides of a comparison need the same format, because QImage counts images of different
    // formats as unequal. The format is converted before the colour space is dropped, and the
    // caller's image stays as it was, since the parameter is a copy.
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    return image;
}

// The test is the window's only clock: the timers stay active, as the
// window left them, but never fire on their own while events are processed
// (the dialogs' loops, the repaints); the test ticks them itself.
void holdTimers(MainWindow &window)
{
    // An active QTimer given a new interval starts over with it and stays active, and a stopped
    // one stays stopped, so the isActive() checks still mean something. The largest int is
    // 2147483647 ms, nearly 25 days, far longer than a test runs. A test that checks the real
    // intervals must not call this.
    for (QTimer *timer : {part<QTimer>(window, "clockTimer"), part<QTimer>(window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
}

// grab() renders the widget itself, so the window doesn't have to be on screen; several tests
// compare the board without ever calling show().
QImage boardPixels(const MainWindow &window)
{
    return pixelsOf(part<BoardView>(window, "boardView")->grab().toImage());
}

// What the decoder says about a file it can't read.
QString decoderMessage(const MainWindow &window, const QString &path)
{
    // Decodes the file a second time, outside the window, at the board's current size. Taking the
    // expected words from the decoder keeps the test free of a copy of them. A DecodeError alone
    // is caught; another exception would end the test.
    try {
        decodePicture(path, part<BoardView>(window, "boardView")->size());
    } catch (const DecodeError &e) {
        return QString::fromUtf8(e.what());
    }
    // An empty string means that the file decoded after all. A caller has to rule that out before
    // comparing, or it would be expecting an error box with no text.
    return QString();
}

// The two ways to the same Open dialog, used as a data column so that a test body runs once for
// each.
enum class Route { Button, Menu };

// The dialog opens and closes inside this call, so its answer must already be queued in a
// ModalCloser. The picture itself arrives later: wait for it with the PictureLoads made
// beforehand.
void openPictureThrough(MainWindow &window, Route route)
{
    if (route == Route::Button)
        QTest::mouseClick(part<QPushButton>(window, "loadPictureButton"), Qt::LeftButton);
    else
        part<QAction>(window, "loadPictureAction")->trigger();
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titleAndStartStates();
    void layoutAtTheUsualSize();
    void updateCheckRunsOnlyWithATarget();
    void menuItems();
    void loadShowsPictureAndEnablesStart_data();
    void loadShowsPictureAndEnablesStart();
    void cancelledOpenChangesNothing();
    void nameWithoutPictureTypeLoadsByContent();
    void failedLoadLeavesRunningGameUntouched_data();
    void failedLoadLeavesRunningGameUntouched();
    void missingFileLeavesRunningGameUntouched();
    void escapedExceptionShowsErrorBox();
    void onlineHelpOpensHelpPage();
    void refusedHelpPageIsShownToCopy();
    void helpUrlSlug_data();
    void helpUrlSlug();
    void openDialogOffersPictureFilters();

private:
    // Lives as long as the test object, so what one test's window writes there is still present
    // for the next. QTemporaryDir deletes the folder when the object goes, at the end of main().
    QTemporaryDir m_folders;
};

void TestMainWindow::initTestCase()
{
    // Must come before the first window is made and before the choice below is written, since both
    // rely on the identity that is set here.
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_folders));
    // These tests replace games in progress on purpose, as a player who
    // answered the question with "Don't ask again".
    writeAskBeforeAbandoning(false);
}

// The timers are not held here, because the test reads the intervals the window itself chose.
void TestMainWindow::titleAndStartStates()
{
    MainWindow window(std::nullopt);
    QCOMPARE(window.windowTitle(), QStringLiteral("Tambrix - Tilvaro"));
    QCOMPARE(appIdentity().version, QStringLiteral("1.0"));
    QVERIFY(appIdentity().dataFolder.endsWith(QLatin1Char('/')));
    QVERIFY(!window.game().hasBoard());
    QVERIFY(!part<QPushButton>(window, "startGameButton")->isEnabled());
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
    // No picture yet, and the start has not looked for one (it does once
    // the window is up): a plain white board, without the line that asks
    // for a picture (tst_persistence shows it once the start found none).
    QVERIFY(part<BoardView>(window, "boardView")->shownPicture().isNull());
    const QImage board = boardPixels(window);
    // Sized from the grab and not from a fixed number, so the comparison holds for whatever size
    // the board has before the window is shown.
    QImage white(board.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(board.convertToFormat(QImage::Format_RGB32), white);
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
    QVERIFY(!part<QTimer>(window, "glideTimer")->isActive());
    QCOMPARE(part<QTimer>(window, "clockTimer")->interval(), 1000);
    // A glide is drawn at the screen's rate: the test screen's 60 Hz.
    QCOMPARE(part<QTimer>(window, "glideTimer")->interval(), 16);

    // Start Game from the menu does nothing while the button is disabled.
    part<QAction>(window, "startGameAction")->trigger();
    // Without a picture there is nothing to cut tiles from, so neither a board nor a running clock
    // may come of it.
    QVERIFY(!window.game().hasBoard());
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
}

void TestMainWindow::layoutAtTheUsualSize()
{
    MainWindow window(std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Measured and not written as a number, because the menu bar's height follows the style and
    // the font. The heights and positions below are offsets from it.
    const int menuHeight = window.menuBar()->height();
    // 653 is the top bar, the board and the status bar: 34 + 600 + 19.
    QCOMPARE(window.size(), QSize(600, 653 + menuHeight));
    // Resizable and maximisable, down to a board of 240 x 240 under bars
    // of their usual heights.
    QVERIFY(window.maximumSize().width() > 600 && window.maximumSize().height() > 653 + menuHeight);
    // The same sum as the usual height with the smallest board in it: 34 + 240 + 19 = 293, plus
    // the menu bar.
    QCOMPARE(window.minimumSize().height(), 34 + 240 + 19 + menuHeight);
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(part<QWidget>(window, "topBar")->height(), 34);
    QCOMPARE(part<QPushButton>(window, "startGameButton")->size(), QSize(107, 28));
    QCOMPARE(part<QPushButton>(window, "loadPictureButton")->size(), QSize(107, 28));
    for (QSpinBox *spin : {part<QSpinBox>(window, "columnsSpinBox"), part<QSpinBox>(window, "rowsSpinBox")}) {
        QCOMPARE(spin->size(), QSize(57, 22));
        QCOMPARE(spin->value(), 4);
        QCOMPARE(spin->minimum(), 2);
        QCOMPARE(spin->maximum(), 10);
        // Centres the box in the top bar: (34 - 22) / 2 = 6. A change to either height moves this
        // number too.
        QCOMPARE(spin->y(), 6);
    }
    QCOMPARE(part<QPushButton>(window, "startGameButton")->text(), QStringLiteral("Start Game"));
    QCOMPARE(part<QPushButton>(window, "loadPictureButton")->text(), QStringLiteral("Load Picture..."));
    QCOMPARE(part<QLabel>(window, "columnsLabel")->text(), QStringLiteral("Columns:"));
    QCOMPARE(part<QLabel>(window, "rowsLabel")->text(), QStringLiteral("Rows:"));
    // Left to right, each after the previous one.
    QVERIFY(part<QPushButton>(window, "startGameButton")->x() < part<QPushButton>(window, "loadPictureButton")->x());
    QVERIFY(part<QPushButton>(window, "loadPictureButton")->x() < part<QLabel>(window, "columnsLabel")->x());
    QVERIFY(part<QLabel>(window, "columnsLabel")->x() < part<QSpinBox>(window, "columnsSpinBox")->x());
    QVERIFY(part<QSpinBox>(window, "columnsSpinBox")->x() < part<QLabel>(window, "rowsLabel")->x());
    QVERIFY(part<QLabel>(window, "rowsLabel")->x() < part<QSpinBox>(window, "rowsSpinBox")->x());
    // The board right under the top bar, the status bar right under the board.
    QCOMPARE(QRect(part<BoardView>(window, "boardView")->mapTo(&window, QPoint(0, 0)),
                 part<BoardView>(window, "boardView")->size()),
        QRect(0, menuHeight + 34, 600, 600));
    QCOMPARE(window.statusBar()->height(), 19);
    // With the board's rectangle above, this leaves no gap and no overlap: menu bar, 34 of top
    // bar, 600 of board, then the status bar down to the window's lower edge.
    QCOMPARE(window.statusBar()->y(), menuHeight + 34 + 600);
    QCOMPARE(part<QLabel>(window, "statusLabel")->width(), 150);
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().pointSize(), 8);
}

void TestMainWindow::updateCheckRunsOnlyWithATarget()
{
    MainWindow without(std::nullopt);
    // The timer exists even without a target, since part() finds it by name; it is just never
    // started.
    QVERIFY(!part<QTimer>(without, "updateCheckTimer")->isActive());
    // Only scheduled here, once, about a second after start; the window is
    // gone long before that.
    MainWindow with(CheckTarget {QStringLiteral("127.0.0.1:1/check"), QStringLiteral("today"), QString()});
    const QTimer *timer = part<QTimer>(with, "updateCheckTimer");
    QVERIFY(timer->isActive());
    // A repeating timer would ask again every second for as long as the window is open.
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1000);
}

void TestMainWindow::menuItems()
{
    MainWindow window(std::nullopt);
    QCOMPARE(part<QMenu>(window, "gameMenu")->title(), QStringLiteral("&Game"));
    QCOMPARE(part<QMenu>(window, "helpMenu")->title(), QStringLiteral("&Help"));
    // A copy of the menu's list, not const because one entry is taken out below; the menu itself
    // keeps it.
    QList<QAction *> game = part<QMenu>(window, "gameMenu")->actions();
    // Separators and submenus count as entries too, so adding any item to the menu changes this
    // number and the indexes after it.
    QCOMPARE(game.size(), 20);
    QCOMPARE(game[0], part<QAction>(window, "startGameAction"));
    QCOMPARE(game[0]->text(), QStringLiteral("&Start Game"));
    QCOMPARE(game[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(game[1], part<QAction>(window, "loadPictureAction"));
    QCOMPARE(game[1]->text(), QStringLiteral("&Load Picture..."));
    QCOMPARE(game[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The picture chooser beside the Open dialog; the rest as before.
    QCOMPARE(game[2], part<QAction>(window, "choosePictureAction"));
    QCOMPARE(game[2]->text(), QStringLiteral("&Choose Picture..."));
    QCOMPARE(game[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // From here on an index is one less than the place in the menu: game[3] is the fifth entry,
    // and Exit, the twentieth, is game[18].
    game.removeAt(2);
    QCOMPARE(game[2], part<QAction>(window, "pastePictureAction"));
    QCOMPARE(game[2]->text(), QStringLiteral("&Paste Picture"));
    // The standard key, so the expected value follows the platform as the action's does, unlike
    // the fixed Ctrl combinations around it.
    QCOMPARE(game[2]->shortcut(), QKeySequence(QKeySequence::Paste));
    QCOMPARE(game[3], part<QAction>(window, "squarePartAction"));
    QCOMPARE(game[3]->text(), QStringLiteral("Use a S&quare Part of the Picture"));
    QVERIFY(game[3]->isCheckable() && !game[3]->isChecked()); // stretched, until the player chooses
    // Without a game, nothing to take back, make again or hint at.
    QCOMPARE(game[4], part<QAction>(window, "undoAction"));
    QCOMPARE(game[4]->text(), QStringLiteral("&Undo"));
    QCOMPARE(game[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(!game[4]->isEnabled());
    QCOMPARE(game[5], part<QAction>(window, "redoAction"));
    QCOMPARE(game[5]->text(), QStringLiteral("&Redo"));
    QCOMPARE(game[5]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QVERIFY(!game[5]->isEnabled());
    QCOMPARE(game[6], part<QAction>(window, "hintAction"));
    QCOMPARE(game[6]->text(), QStringLiteral("&Hint"));
    QCOMPARE(game[6]->shortcut(), QKeySequence(Qt::Key_H));
    QVERIFY(!game[6]->isEnabled());
    QCOMPARE(game[7], part<QAction>(window, "restartAction"));
    QCOMPARE(game[7]->text(), QStringLiteral("Rest&art"));
    QCOMPARE(game[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(!game[7]->isEnabled());
    QCOMPARE(game[8], part<QAction>(window, "solveAction"));
    QCOMPARE(game[8]->text(), QStringLiteral("S&olve"));
    QVERIFY(!game[8]->isEnabled());
    QCOMPARE(game[9], part<QAction>(window, "peekAction"));
    // The key is held: the menu says so in its shortcut column.
    QCOMPARE(game[9]->text(), QStringLiteral("Pee&k\thold P"));
    QVERIFY(game[9]->isCheckable() && !game[9]->isChecked());
    QCOMPARE(game[10], part<QAction>(window, "pauseAction"));
    QCOMPARE(game[10]->text(), QStringLiteral("Paus&e"));
    QCOMPARE(game[10]->shortcut(), QKeySequence(Qt::Key_Pause));
    QVERIFY(game[10]->isCheckable() && !game[10]->isChecked());
    QCOMPARE(game[11], part<QAction>(window, "tileNumbersAction"));
    QCOMPARE(game[11]->text(), QStringLiteral("Show &Tile Numbers"));
    QVERIFY(game[11]->isCheckable() && !game[11]->isChecked());
    // Two speeds, one at a time.
    QCOMPARE(game[12]->menu(), part<QMenu>(window, "glideSpeedMenu"));
    QCOMPARE(game[12]->text(), QStringLiteral("&Glide Speed"));
    // A submenu stands in its parent's list as an action whose menu() is the submenu and whose
    // text is the submenu's title.
    const QList<QAction *> speeds = game[12]->menu()->actions();
    QCOMPARE(speeds.size(), 2);
    QCOMPARE(speeds[0], part<QAction>(window, "normalGlideAction"));
    QCOMPARE(speeds[0]->text(), QStringLiteral("&Normal"));
    QCOMPARE(speeds[1], part<QAction>(window, "quickGlideAction"));
    QCOMPARE(speeds[1]->text(), QStringLiteral("&Quick"));
    // The first half matters: two actions with no group would both return null and compare equal.
    QVERIFY(speeds[0]->actionGroup() && speeds[0]->actionGroup() == speeds[1]->actionGroup());
    QVERIFY(speeds[0]->actionGroup()->isExclusive());
    QVERIFY(speeds[0]->isChecked() && !speeds[1]->isChecked());
    // Three kinds, one at a time, Swap until the player chooses.
    QCOMPARE(game[13]->menu(), part<QMenu>(window, "kindMenu"));
    QCOMPARE(game[13]->text(), QStringLiteral("K&ind of Game"));
    const QList<QAction *> kinds = game[13]->menu()->actions();
    QCOMPARE(kinds.size(), 3);
    QCOMPARE(kinds[0], part<QAction>(window, "swapKindAction"));
    QCOMPARE(kinds[0]->text(), QStringLiteral("&Swap"));
    QCOMPARE(kinds[1], part<QAction>(window, "slideKindAction"));
    QCOMPARE(kinds[1]->text(), QStringLiteral("S&lide"));
    QCOMPARE(kinds[2], part<QAction>(window, "shiftKindAction"));
    QCOMPARE(kinds[2]->text(), QStringLiteral("S&hift"));
    QVERIFY(kinds[0]->actionGroup() && kinds[0]->actionGroup()->isExclusive());
    QVERIFY(kinds[0]->isChecked() && !kinds[1]->isChecked() && !kinds[2]->isChecked());
    QCOMPARE(game[14], part<QAction>(window, "turnedTilesAction"));
    QCOMPARE(game[14]->text(), QStringLiteral("Tur&ned Tiles"));
    QVERIFY(game[14]->isCheckable() && !game[14]->isChecked());
    QCOMPARE(game[15], part<QAction>(window, "fullScreenAction"));
    QCOMPARE(game[15]->text(), QStringLiteral("&Full Screen"));
    // The whole list is compared, order included, because shortcut() would return the first key
    // alone.
    QCOMPARE(game[15]->shortcuts(),
        QList<QKeySequence>({QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}));
    QVERIFY(game[15]->isCheckable() && !game[15]->isChecked());
    QCOMPARE(game[16], part<QAction>(window, "bestResultsAction"));
    QCOMPARE(game[16]->text(), QStringLiteral("&Best Results..."));
    QVERIFY(game[17]->isSeparator());
    QCOMPARE(game[18], part<QAction>(window, "exitAction"));
    QCOMPARE(game[18]->text(), QStringLiteral("E&xit"));
    QCOMPARE(game[18]->shortcuts(),
        QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}));
    const QList<QAction *> help = part<QMenu>(window, "helpMenu")->actions();
    // Seven items and two separators, at 3 and 5.
    QCOMPARE(help.size(), 9);
    QCOMPARE(help[0], part<QAction>(window, "onlineHelpAction"));
    QCOMPARE(help[0]->text(), QStringLiteral("Online &Help"));
    QCOMPARE(help[0]->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(help[1], part<QAction>(window, "keyboardShortcutsAction"));
    QCOMPARE(help[1]->text(), QStringLiteral("&Keyboard Shortcuts"));
    QCOMPARE(help[2], part<QAction>(window, "howToPlayAction"));
    QCOMPARE(help[2]->text(), QStringLiteral("How to &Play"));
    QVERIFY(help[3]->isSeparator());
    QCOMPARE(help[4], part<QAction>(window, "updateNotificationsAction"));
    QCOMPARE(help[4]->text(), QStringLiteral("&Update Notifications"));
    QVERIFY(!help[4]->isEnabled()); // until this run's check has finished
    QVERIFY(help[4]->isChecked());
    QVERIFY(help[5]->isSeparator());
    QCOMPARE(help[6], part<QAction>(window, "languageAction"));
    QCOMPARE(help[6]->text(), QStringLiteral("&Language..."));
    QVERIFY(help[6]->isVisible() && help[6]->isEnabled());
    QCOMPARE(help[7], part<QAction>(window, "sendFeedbackAction"));
    QCOMPARE(help[7]->text(), QStringLiteral("Send &Feedback..."));
    QCOMPARE(help[8], part<QAction>(window, "aboutAction"));
    QCOMPARE(help[8]->text(), QStringLiteral("&About..."));
    QVERIFY(help[7]->isVisible() && help[7]->isEnabled());
    QVERIFY(help[8]->isVisible() && help[8]->isEnabled());
}

void TestMainWindow::loadShowsPictureAndEnablesStart_data()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("Load Picture button") << Route::Button;
    QTest::newRow("Game > Load Picture...") << Route::Menu;
}

void TestMainWindow::loadShowsPictureAndEnablesStart()
{
    QFETCH(Route, route);
    MainWindow window(std::nullopt);
    holdTimers(window);
    ModalCloser closer;
    closer.answerFileDialog(fixture("upper.PNG"));
    // Made before the dialog opens, so that the load it starts is counted as number 0.
    PictureLoads loads(window);
    openPictureThrough(window, route);
    QVERIFY(loads.waitFor());
    QVERIFY(loads.applied(0));
    QCOMPARE(closer.seenFileDialogs.size(), 1);
    // seen holds message boxes and seenFileDialogs the Open dialogs, so this says that the load
    // raised no complaint.
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(part<QPushButton>(window, "startGameButton")->isEnabled());
    // The view keeps the picture at its own size, 64 x 48, apart from the stretched copy it shows.
    QCOMPARE(part<BoardView>(window, "boardView")->picture().size(), QSize(64, 48));
    // Shown stretched over the whole board: exactly the pixels tiles are cut from.
    QImage expected = part<BoardView>(window, "boardView")->picture();
    // Stretches in place, from 64 x 48 to 600 x 600 without keeping the proportions. expected is a
    // copy, so the view's own picture is not touched.
    stretchBitmap(expected, 600, 600);
    QCOMPARE(part<BoardView>(window, "boardView")->shownPicture(), expected);
    // The line before checks what the view holds, this one what it paints. The grab has been
    // through pixelsOf(), so expected has to go through it as well.
    QCOMPARE(boardPixels(window), pixelsOf(expected));
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QString());
    // Loading alone deals nothing: the picture waits, whole, until the player starts.
    QVERIFY(!window.game().hasBoard());

    // Now Start Game works from the menu as well.
    part<QAction>(window, "startGameAction")->trigger();
    QVERIFY(window.game().hasBoard());
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QStringLiteral("Moves: 0"));
}

void TestMainWindow::cancelledOpenChangesNothing()
{
    MainWindow window(std::nullopt);
    holdTimers(window);
    QVERIFY(loadAndWait(window, fixture("small.jpg")));
    window.startGame();
    makeOneMove(window);
    // A copy, not a reference: a reference would follow the window's game and the comparison at
    // the end would always hold.
    const Game before = window.game();
    const QImage pixels = boardPixels(window);
    ModalCloser closer; // nothing queued: the dialog is cancelled
    part<QAction>(window, "loadPictureAction")->trigger();
    QCOMPARE(closer.seenFileDialogs.size(), 1);
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(window.game() == before);
    // Opening the dialog must not leave the game stopped once it is cancelled.
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(boardPixels(window), pixels);
}

void TestMainWindow::nameWithoutPictureTypeLoadsByContent()
{
    // small.tif holds a JPEG: it loads as one, ending the game like any load.
    MainWindow window(std::nullopt);
    holdTimers(window);
    QVERIFY(loadAndWait(window, fixture("small.png")));
    window.startGame();
    // Makes sure the clock runs before the load, so that finding it stopped afterwards is the
    // load's doing.
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    ModalCloser closer;
    closer.answerFileDialog(fixture("small.tif"));
    PictureLoads loads(window);
    QTest::mouseClick(part<QPushButton>(window, "loadPictureButton"), Qt::LeftButton);
    QVERIFY(loads.waitFor());
    QCOMPARE(closer.seenFileDialogs.size(), 1);
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(part<QPushButton>(window, "startGameButton")->isEnabled());
    // The expected picture is decoded from the .jpg at 600 x 600, the board's size. Equal pixels
    // show that the .tif was read for what it holds, whatever its name says.
    QCOMPARE(pixelsOf(part<BoardView>(window, "boardView")->picture()),
        pixelsOf(decodePicture(fixture("small.jpg"), QSize(600, 600))));
    QVERIFY(!part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QString());
    QVERIFY(!window.game().hasBoard());
    QCOMPARE(boardPixels(window), pixelsOf(part<BoardView>(window, "boardView")->shownPicture())); // no tiles left
}

void TestMainWindow::failedLoadLeavesRunningGameUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Route>("route");
    const std::pair<const char *, const char *> files[] = {
        {"zero bytes", "empty.jpg"},
        {"text named .png", "text-named.png"},
        {"truncated", "truncated.png"},
        {"enormous dimensions", "huge-header.png"},
    };
    // Each of the four files goes through both routes, which makes eight rows. The route is part
    // of the row's name, so the names stay unique.
    for (const auto &[name, file] : files) {
        QTest::addRow("%s, button", name) << fixture(file) << Route::Button;
        QTest::addRow("%s, menu", name) << fixture(file) << Route::Menu;
    }
}

void TestMainWindow::failedLoadLeavesRunningGameUntouched()
{
    QFETCH(QString, file);
    QFETCH(Route, route);
    MainWindow window(std::nullopt);
    holdTimers(window);
    QVERIFY(loadAndWait(window, fixture("small.jpg")));
    window.startGame();
    // One tick is one second on the clock. With the timers held, nothing else can add to it, so
    // the exact status text can be expected.
    sessionOf(window).tickClock();
    makeOneMove(window);
    QCOMPARE(window.game().moves(), 1);
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QStringLiteral("Moves: 1 (1 sec)"));
    const Game before = window.game();
    const QImage picture = part<BoardView>(window, "boardView")->picture();
    const QImage pixels = boardPixels(window);
    // Worked out before the dialog opens, so the message is known apart from what the window then
    // shows.
    const QString expectedMessage = decoderMessage(window, file);
    QVERIFY(!expectedMessage.isEmpty());

    ModalCloser closer;
    closer.answerFileDialog(file);
    PictureLoads loads(window);
    openPictureThrough(window, route);
    QVERIFY(loads.waitFor()); // once the error box has closed
    QVERIFY(!loads.applied(0));

    QCOMPARE(closer.seenFileDialogs.size(), 1);
    // Exactly one box: a failure reported twice would be as wrong as one not reported.
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(closer.seen[0].text, expectedMessage);
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    // Game, clock, status, picture and pixels are each compared, because a load that changed one
    // of them before the decoder failed would show in that one alone.
    QVERIFY(window.game() == before);
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QStringLiteral("Moves: 1 (1 sec)"));
    QCOMPARE(part<BoardView>(window, "boardView")->picture(), picture);
    QCOMPARE(boardPixels(window), pixels);
    // And the clock goes on from where it was.
    sessionOf(window).tickClock();
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), QStringLiteral("Moves: 1 (2 sec)"));
}

void TestMainWindow::missingFileLeavesRunningGameUntouched()
{
    // The open dialog only offers files that exist; a file that vanished
    // after it was chosen reaches loadPicture() alone.
    MainWindow window(std::nullopt);
    holdTimers(window);
    QVERIFY(loadAndWait(window, fixture("small.jpg")));
    window.startGame();
    sessionOf(window).tickClock();
    makeOneMove(window);
    const Game before = window.game();
    const QString status = part<QLabel>(window, "statusLabel")->text();
    ModalCloser closer;
    // loadAndWait() gives false when the picture was not taken, here the expected outcome. The
    // closer above has to be there already, as the error box comes up during this call.
    QVERIFY(!loadAndWait(window, QStringLiteral("/nonexistent/x.gif")));
    QCOMPARE(closer.seen.size(), 1);
    // The box names the file without its folder, and tells a missing file apart from one that
    // can't be decoded.
    QCOMPARE(
        closer.seen[0].text, QStringLiteral("The picture \"x.gif\" could not be loaded.\nThe file was not found."));
    QVERIFY(window.game() == before);
    QVERIFY(part<QTimer>(window, "clockTimer")->isActive());
    QCOMPARE(part<QLabel>(window, "statusLabel")->text(), status);
}

void TestMainWindow::escapedExceptionShowsErrorBox()
{
    ModalCloser closer;
    ThrowingObject obj;
    QEvent ev(QEvent::User);
    // sendEvent() delivers at once and through the application object, where the exception has to
    // be stopped. The box has therefore opened and closed by the time the call returns, and the
    // checks need no waiting.
    QCoreApplication::sendEvent(&obj, &ev); // must not end the program
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("boom from a handler"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
}

void TestMainWindow::onlineHelpOpensHelpPage()
{
    // Made before the action is triggered, so the address ends up in the spy's list and no browser
    // starts.
    UrlSpy spy;
    MainWindow window(std::nullopt);
    part<QAction>(window, "onlineHelpAction")->trigger();
    QCOMPARE(spy.opened.size(), 1);
    QCOMPARE(spy.opened[0].toString(), QStringLiteral("http://tambrix.example/help/tilvaro/"));
}

void TestMainWindow::refusedHelpPageIsShownToCopy()
{
    UrlSpy spy;
    spy.setRefusing(true);
    MainWindow window(std::nullopt);
    window.show();
    window.activateWindow();
    // A key reaches a shortcut only in the active window, so F1 would be lost without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalCloser closer;
    QTest::keyClick(&window, Qt::Key_F1);
    // Retries for a while, because the box need not have been seen and closed as soon as the key
    // click returns.
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text,
        QStringLiteral("No program could open this address:\nhttp://tambrix.example/help/tilvaro/"));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Warning);
    // Selectable text lets the player copy the address into a browser by hand.
    QVERIFY(closer.seen[0].selectable);
}

void TestMainWindow::helpUrlSlug_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("url");
    QTest::newRow("one word") << "Tilvaro"
                              << "http://tambrix.example/help/tilvaro/";
    // Capitals become small and a space becomes a hyphen, so Puzzle Deluxe gives puzzle-deluxe.
    // The next row shows that an underscore and a digit are kept: Tile_Pro 2 gives tile_pro-2.
    QTest::newRow("two words") << "Puzzle Deluxe"
                               << "http://tambrix.example/help/puzzle-deluxe/";
    QTest::newRow("other characters stay") << "Tile_Pro 2"
                                           << "http://tambrix.example/help/tile_pro-2/";
}

void TestMainWindow::helpUrlSlug()
{
    QFETCH(QString, product);
    QFETCH(QString, url);
    // Calls the function directly with made-up product names; the identity the window uses plays
    // no part here.
    QCOMPARE(onlineHelpUrl(product), url);
}

void TestMainWindow::openDialogOffersPictureFilters()
{
    const QStringList filters {
        QStringLiteral("All (*.gif *.png *.jpg *.jpeg *.bmp)"),
        QStringLiteral("GIF Image (*.gif)"),
        QStringLiteral("Portable Network Graphics (*.png)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
    };
    // Checks the list on its own first, then below that the dialog a player gets really uses it,
    // in the same order.
    QCOMPARE(PictureOpenDialog::pictureFilters(), filters);
    MainWindow window(std::nullopt);
    ModalCloser closer;
    part<QAction>(window, "loadPictureAction")->trigger();
    // Nothing was queued for the closer, so the dialog is cancelled, but what it offered has been
    // noted by then.
    QCOMPARE(closer.seenFileDialogs.size(), 1);
    const SeenFileDialog &dialog = closer.seenFileDialogs[0];
    QCOMPARE(dialog.title, QStringLiteral("Open"));
    QCOMPARE(dialog.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(dialog.nameFilters, filters);
    // The filter that takes every listed type comes first and is the one preselected.
    QCOMPARE(dialog.selectedNameFilter, filters[0]);
}

// Written out because QTEST_MAIN would create a plain QApplication, and the test of the escaped
// exception needs the program's own application class. The application comes first, since widgets
// can't be made without one.
int main(int argc, char **argv)
{
    TilvaroApplication app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mainwindow.moc"
