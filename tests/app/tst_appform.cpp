// The main window: layout, menu, picture loading and its failures.
#include "app/appform.h"
#include "app/application.h"
#include "app/boardwidgets.h"
#include "app/gamestate.h"
#include "app/picture.h"
#include "common/appglobals.h"
#include "common/errors.h"
#include "modalcloser.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

// QDesktopServices calls its handler by slot name through the meta-object system, so open must
// remain a slot that takes a QUrl, and the class needs Q_OBJECT.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Throws only for QEvent::User and passes other events to QObject, so a test chooses the moment of
// the exception by sending that event.
class ThrowingObject : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("boom from a handler");
        return QObject::event(e);
    }
};

namespace {
QString fixture(const char *name)
{
    // The two literals are joined at compile time, so TILVARO_FIXTURES has to be defined as a
    // string literal.
    return QStringLiteral(TILVARO_FIXTURES "/pictures/") + QLatin1String(name);
}
} // namespace

// Tests that need the window build their own TAppForm, but the tile and frame tables and the move
// and second counters are globals. A test therefore reads them while its own form is alive and
// must not count on values from an earlier test.
class TestAppForm : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at separate folders, so a run does not touch the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void titleAndTextsComeFromVersionNote();
    void layoutMatchesDesign();
    void menuItemsAndStartStates();
    void loadShowsPictureAndEnablesStart();
    void unknownKeyEnablesStartAndKeepsPicture();
    void failedLoadLeavesRunningGameUntouched_data();
    void failedLoadLeavesRunningGameUntouched();
    void escapedExceptionShowsErrorBox();
    void onlineHelpOpensHelpPage();
    void helpUrlSlug_data();
    void helpUrlSlug();
    void pictureFilters();
};

void TestAppForm::titleAndTextsComeFromVersionNote()
{
    // Building the form is enough to fill both tables. They count from 1, and the loop below
    // expects an image and a frame in each of the 100 cells, hidden until a game needs them.
    TAppForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tambrix - Tilvaro"));
    QCOMPARE(appIdentity().title, QStringLiteral("Tambrix - Tilvaro"));
    QCOMPARE(appIdentity().version, QStringLiteral("1.0"));
    QVERIFY(appIdentity().dataFolder.endsWith(QLatin1Char('/')));
    QCOMPARE(BoardColumns, 10);
    QCOMPARE(BoardRows, 10);
    QCOMPARE(int(ClickPhase), 1);
    // The hidden placeholder board.
    for (int c = 1; c <= 10; ++c)
        for (int r = 1; r <= 10; ++r)
            QVERIFY(TileTable[c][r].Image && TileTable[c][r].Image->isHidden() && FrameTable[c][r]->isHidden());
}

void TestAppForm::layoutMatchesDesign()
{
    TAppForm form;
    form.show();
    // Sizes and positions settle only once the window is shown, so the checks wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int menuHeight = form.menuBar()->height();
    // The menu bar's height depends on the style, so it is measured. The other 653 pixels are
    // Panel1's 34, the board's 600 and the status bar's 19.
    QCOMPARE(form.size(), QSize(600, 653 + menuHeight));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(form.Panel1->height(), 34);
    QCOMPARE(form.Button1->size(), QSize(107, 28));
    QCOMPARE(form.Button2->size(), QSize(107, 28));
    QCOMPARE(form.Columns->size(), QSize(57, 22));
    QCOMPARE(form.Columns->value(), 4);
    QCOMPARE(form.Rows->value(), 4);
    QCOMPARE(form.Columns->minimum(), 2);
    QCOMPARE(form.Columns->maximum(), 10);
    QCOMPARE(form.Button1->text(), QStringLiteral("Start Game"));
    QCOMPARE(form.Button2->text(), QStringLiteral("Load Picture..."));
    QCOMPARE(form.Label1->text(), QStringLiteral("Columns:"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Rows:"));
    // Left to right, each after the previous one.
    QVERIFY(form.Button1->x() < form.Button2->x());
    QVERIFY(form.Button2->x() < form.Label1->x());
    QVERIFY(form.Label1->x() < form.Columns->x());
    QVERIFY(form.Columns->x() < form.Label2->x());
    QVERIFY(form.Label2->x() < form.Rows->x());
    // The 22-pixel spin box is centred in the 34-pixel panel: (34 - 22) / 2 = 6.
    QCOMPARE(form.Columns->y(), 6);
    QCOMPARE(form.Panel2->size(), QSize(600, 600));
    QCOMPARE(form.MyPicture->geometry(), QRect(0, 0, 600, 600));
    QCOMPARE(form.GroupBox1->geometry(), QRect(0, 0, 657, 665));
    QVERIFY(form.ProgressBar1->isHidden());
    QCOMPARE(form.StatusBar1->height(), 19);
    QCOMPARE(form.StatusPanel->width(), 150);
    QCOMPARE(form.StatusPanel->text(), QStringLiteral("Moves: 0"));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pointSize(), 8);
    // This timer runs from construction on, while the clock and the swap timer stay off as long as
    // no game is going.
    QVERIFY(form.TimerChecker->isActive());
    QCOMPARE(form.TimerChecker->interval(), 1000);
    QVERIFY(!form.TimerElapsedTime->isActive());
    QVERIFY(!form.TimerSwap->isActive());
    // 30 ms is the same step as the 0.03 s tick in the glide test of tst_boardlogic.cpp.
    QCOMPARE(form.TimerSwap->interval(), 30);
}

void TestAppForm::menuItemsAndStartStates()
{
    TAppForm form;
    QCOMPARE(form.File1->title(), QStringLiteral("Game"));
    QCOMPARE(form.Help1->title(), QStringLiteral("Help"));
    const QList<QAction *> game = form.File1->actions();
    QCOMPARE(game.size(), 4);
    QCOMPARE(game[0]->text(), QStringLiteral("Start Game"));
    QCOMPARE(game[1]->text(), QStringLiteral("Load Picture..."));
    QVERIFY(game[2]->isSeparator());
    QCOMPARE(game[3]->text(), QStringLiteral("Exit"));
    const QList<QAction *> help = form.Help1->actions();
    // QMenu::actions() also returns separators and hidden entries, so the invisible Language item
    // counts and the indexes below include it.
    QCOMPARE(help.size(), 7);
    QCOMPARE(help[0]->text(), QStringLiteral("Online Help"));
    QCOMPARE(help[0]->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(help[1]->isSeparator());
    QCOMPARE(help[2], form.UpdateNotifications1);
    QCOMPARE(form.UpdateNotifications1->text(), QStringLiteral("Update Notifications"));
    QVERIFY(!form.UpdateNotifications1->isEnabled());
    QVERIFY(form.UpdateNotifications1->isChecked());
    QVERIFY(help[3]->isSeparator());
    QCOMPARE(help[4]->text(), QStringLiteral("Language..."));
    QVERIFY(!help[4]->isVisible());
    QCOMPARE(help[5]->text(), QStringLiteral("Send &Feedback..."));
    QCOMPARE(help[6]->text(), QStringLiteral("&About..."));
    QVERIFY(help[5]->isVisible() && help[5]->isEnabled());
    QVERIFY(help[6]->isVisible() && help[6]->isEnabled());
    QVERIFY(!form.Button1->isEnabled());

    // Start Game from the menu does nothing while the button is disabled.
    form.StartGame1->trigger();
    // An active TimerElapsedTime is the sign of a running game; other tests see it start after
    // Button1Click.
    QVERIFY(!form.TimerElapsedTime->isActive());
}

void TestAppForm::loadShowsPictureAndEnablesStart()
{
    TAppForm form;
    // The upper-case extension must be recognised just like a lower-case one.
    form.ResimYukle(fixture("upper.PNG"));
    QVERIFY(form.Button1->isEnabled());
    // picture() keeps the file's own size. Only shownBitmap() holds the version stretched to the
    // board.
    QCOMPARE(form.MyPicture->picture().size(), QSize(64, 48));
    // Shown stretched over the whole board, exactly the pixels tiles are cut from.
    QImage expected = form.MyPicture->picture();
    stretchBitmap(expected, 600, 600);
    QCOMPARE(form.MyPicture->shownBitmap(), expected);
    // Loading clears the status panel, which reads "Moves: 0" in a new form.
    QCOMPARE(form.StatusPanel->text(), QString());
}

void TestAppForm::unknownKeyEnablesStartAndKeepsPicture()
{
    TAppForm form;
    form.ResimYukle(fixture("small.png"));
    const QImage before = form.MyPicture->picture();
    // A game is started so that the next load has something to end.
    form.Button1Click();
    QVERIFY(form.TimerElapsedTime->isActive());
    // An extension the program does not know raises no error. The old picture stays, but the
    // running game ends: the clock stops, the status is cleared and the tiles are hidden. A file
    // that fails to decode behaves differently, as the next test shows.
    form.ResimYukle(fixture("small.tif"));
    QVERIFY(form.Button1->isEnabled());
    QCOMPARE(form.MyPicture->picture(), before);
    QVERIFY(!form.TimerElapsedTime->isActive());
    QCOMPARE(form.StatusPanel->text(), QString());
    for (int c = 1; c <= BoardColumns; ++c)
        for (int r = 1; r <= BoardRows; ++r)
            QVERIFY(TileTable[c][r].Image->isHidden());
}

void TestAppForm::failedLoadLeavesRunningGameUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("zero bytes") << fixture("empty.jpg");
    QTest::newRow("truncated") << fixture("truncated.png");
    // The extension decides how a file is read, so PNG data under a .jpg name has to fail and not
    // be decoded by its content.
    QTest::newRow("png named .jpg") << fixture("png-named.jpg");
    QTest::newRow("enormous dimensions") << fixture("huge-header.png");
    // The .gif extension is a known one, so the load gets as far as the file and throws, unlike
    // the .tif case above.
    QTest::newRow("missing") << QStringLiteral("/nonexistent/x.gif");
}

void TestAppForm::failedLoadLeavesRunningGameUntouched()
{
    QFETCH(QString, file);
    TAppForm form;
    form.ResimYukle(fixture("small.jpg"));
    form.Button1Click();
    // Calls the tick handler by hand, so one second is counted without waiting; the "(1 sec)"
    // below comes from this single call.
    form.TimerElapsedTimeTimer();
    // One move made and finished.
    int c2 = 1, r2 = 1;
    // Walks the 4 x 4 board row by row, so (4, 1) is followed by (1, 2), and stops at a cell whose
    // tile is not at home. Neither search has a bound: they rely on the shuffle leaving at least
    // two such cells beyond (1, 1).
    while (cellAtHome(c2, r2) || (c2 == 1 && r2 == 1))
        ++c2 > 4 ? (c2 = 1, ++r2) : 0;
    form.PictureClick(TileTable[c2][r2].Image);
    int c3 = c2, r3 = r2;
    do {
        ++c3 > 4 ? (c3 = 1, ++r3) : 0;
    } while (cellAtHome(c3, r3));
    form.PictureClick(TileTable[c3][r3].Image);
    // Runs the swap's ticks by hand. The loop ends because the handler stops its own timer once
    // the glide is over.
    while (form.TimerSwap->isActive())
        form.TimerSwapTimer();

    const QImage picture = form.MyPicture->picture();
    const QString status = form.StatusPanel->text();
    const int moves = MoveCount;
    const int seconds = SecondCount;
    QCOMPARE(moves, 1);
    QCOMPARE(status, QStringLiteral("Moves: 1 (1 sec)"));
    int visible = 0;
    // The form is never shown, so isVisible() is false for its children. isHidden() still tells
    // which tiles were hidden explicitly, and that is what gets counted.
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 4; ++r)
            visible += TileTable[c][r].Image->isVisible() || !TileTable[c][r].Image->isHidden();

    // The error has to leave ResimYukle before the game is touched: clock, counters, status,
    // picture and tiles are all compared with their values from before.
    QVERIFY_THROWS_EXCEPTION(DecodeError, form.ResimYukle(file));

    QVERIFY(form.TimerElapsedTime->isActive());
    QCOMPARE(MoveCount, moves);
    QCOMPARE(SecondCount, seconds);
    QCOMPARE(form.StatusPanel->text(), status);
    QCOMPARE(form.MyPicture->picture(), picture);
    int visibleAfter = 0;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 4; ++r)
            visibleAfter += !TileTable[c][r].Image->isHidden();
    QCOMPARE(visibleAfter, visible);
}

void TestAppForm::escapedExceptionShowsErrorBox()
{
    // The error box blocks in its own event loop. The closer must exist before the event is sent,
    // so that its timer can fire in that loop and dismiss the box; otherwise the test would hang.
    ModalCloser closer;
    QList<SeenBox> &seen = closer.seen;
    ThrowingObject obj;
    QEvent ev(QEvent::User);
    QCoreApplication::sendEvent(&obj, &ev); // must not terminate the program
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(seen[0].text, QStringLiteral("boom from a handler"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
}

void TestAppForm::onlineHelpOpensHelpPage()
{
    UrlSpy spy;
    // While the spy handles http, openUrl calls it and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &spy, "open");
    TAppForm form;
    form.Help2->trigger();
    // Unset before the checks, because a failing QCOMPARE returns at once and would skip this
    // call.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(spy.opened.size(), 1);
    QCOMPARE(spy.opened[0].toString(), QStringLiteral("http://tambrix.example/help/tilvaro/"));
}

void TestAppForm::helpUrlSlug_data()
{
    // The product name is put in lower case and spaces become hyphens, while other characters
    // stay: "Tile_Pro 2" gives "tile_pro-2".
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("url");
    QTest::newRow("one word") << "Tilvaro"
                              << "http://tambrix.example/help/tilvaro/";
    QTest::newRow("two words") << "Puzzle Deluxe"
                               << "http://tambrix.example/help/puzzle-deluxe/";
    QTest::newRow("other characters stay") << "Tile_Pro 2"
                                           << "http://tambrix.example/help/tile_pro-2/";
}

void TestAppForm::helpUrlSlug()
{
    QFETCH(QString, product);
    QFETCH(QString, url);
    QCOMPARE(TAppForm::HelpUrl(product), url);
}

void TestAppForm::pictureFilters()
{
    const QStringList f = TAppForm::PictureFilters();
    QCOMPARE(f.size(), 6);
    // A Qt file dialog preselects the first filter of its list, so the combined entry belongs at
    // the front.
    QCOMPARE(f[0], QStringLiteral("All (*.gif *.png *.jpg *.jpeg *.bmp)"));
    QCOMPARE(f[5], QStringLiteral("Bitmaps (*.bmp)"));
}

int main(int argc, char **argv)
{
    // QTEST_MAIN would create a plain QApplication. escapedExceptionShowsErrorBox needs this
    // class, since sendEvent delivers through the application object's virtual notify().
    TilvaroApplication app(argc, argv);
    TestAppForm t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_appform.moc"
