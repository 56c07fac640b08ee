// The desktop's habits in the main window: shortcuts, the list of keys, the
// keyboard after Start Game, the question before a game with moves is
// thrown away (Start Game, Load Picture, paste, drop), and pause.
#include "app/mainwindow.h"
#include "board/boardview.h"
#include "boardfixture.h"
#include "common/appidentity.h"
#include "common/random.h"
#include "localization/languagechoice.h"
#include "localization/languagesetup.h"
#include "localization/languagetexts.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "userdata/rememberedchoices.h"
#include "windowparts.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// With the default point, QTest::mouseClick() presses the middle of the widget. The events that
// the click queued are processed before returning, so callers can check the result on their next
// line.
void click(QWidget *widget, QPoint point = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

// Tile rectangles from the game's geometry are taken as coordinates inside the board view, so
// their centre can be clicked without conversion. A game must have been dealt.
void clickCell(MainWindow &window, Cell cell)
{
    click(part<BoardView>(window, "boardView"), window.game().geometry().tileRect(cell).center());
}

// The texts of the Keyboard Shortcuts window, key and action per row, read
// while it is open the way a screen reader reads it: as a table, by its
// cells. The first row is the window's title, the second the column
// headers. The window is then closed with Escape.
QList<std::pair<QString, QString>> readShortcutsWindow(MainWindow &window)
{
    QList<std::pair<QString, QString>> rows;
    QString title;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != "keyboardShortcutsWindow"_L1)
            return;
        title = dialog->windowTitle();
        auto *table = dialog->findChild<QTableWidget *>(u"shortcutsTable"_s);
        QAccessibleInterface *reader = table ? QAccessible::queryAccessibleInterface(table) : nullptr;
        if (reader && reader->role() == QAccessible::Table && reader->tableInterface()
            && reader->tableInterface()->columnCount() == 2) {
            QAccessibleTableInterface *cells = reader->tableInterface();
            rows.append({cells->columnDescription(0), cells->columnDescription(1)});
            for (int row = 0; row < cells->rowCount(); ++row)
                rows.append(
                    {cells->cellAt(row, 0)->text(QAccessible::Name), cells->cellAt(row, 1)->text(QAccessible::Name)});
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    part<QAction>(window, "keyboardShortcutsAction")->trigger();
    if (!title.isEmpty())
        rows.prepend({u"title"_s, title});
    return rows;
}

// Every item of `menu` and of its submenus, with the menu it stands in.
void collectMenus(QWidget *menu, QList<QWidget *> &menus)
{
    menus.append(menu);
    for (QAction *action : menu->actions())
        if (action->menu())
            collectMenus(action->menu(), menus);
}
} // namespace

class TestDesktopHabits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shortcutsReachTheirCommands();
    void keysGoToTheBoardAfterStartGame();
    void shortcutsWindowListsEveryKey();
    void shortcutsWindowIsTranslated();
    void menuMnemonicsNeverClash_data();
    void menuMnemonicsNeverClash();
    void altLetterOpensItsMenu();
    void menuBarAndFullScreenKeys();
    void askedBeforeAGameWithMovesIsLost_data();
    void askedBeforeAGameWithMovesIsLost();
    void dontAskAgainIsRemembered();
    void noQuestionWithoutMoves();
    void pauseCoversTheBoardAndStopsTheClock();
    void pauseHoldsAGlide();
    void minimisingPauses();
    void nothingToPauseWithoutAGame();

private:
    // Button and CtrlN deal again with the same picture; CtrlO, Paste and Drop bring in a picture
    // and leave no board until Start Game.
    enum class Way { Button, CtrlN, CtrlO, Paste, Drop };
    void deal(int columns, int rows);
    void makeAMove();
    void replaceBy(Way way, ModalCloser &closer);

    // Deleted with its contents when the test object is destroyed, which is after cleanup() has
    // deleted the last window.
    QTemporaryDir m_dir;
    QString m_picture;
    MainWindow *m_window = nullptr;
};

// The identity is replaced once, before init() first writes a remembered choice or builds a
// window, so neither works with the identity as it was read from the program file.
void TestDesktopHabits::initTestCase()
{
    setAppIdentity(withPrivateFolders(
        readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath()), m_dir));
    m_picture = makeBoardPicture(m_dir);
}

void TestDesktopHabits::init()
{
    // The choice outlives a window: dontAskAgainIsRemembered() ends with it switched off. Without
    // this line, tests that run later would wait for a question that never comes.
    writeAskBeforeAbandoning(true);
    m_window = new MainWindow(std::nullopt);
    holdTimers(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Start Game stays disabled until a picture is loaded, so without this deal() would click in
    // vain.
    QVERIFY(loadAndWait(*m_window, m_picture));
    // Seeding comes last, so random numbers drawn while the window was built or the picture loaded
    // can't change the deal. The same test then gets the same shuffle on each run.
    seedRandom(20261215);
}

// The language catalog is global and outlives the window. The empty one takes away the German set
// by shortcutsWindowIsTranslated(); the other tests compare English texts.
void TestDesktopHabits::cleanup()
{
    delete m_window;
    m_window = nullptr;
    setLanguageCatalog({});
}

// Goes through the real spin boxes and button. Over a game with moves, the click would raise the
// abandon question, so callers deal only while there is nothing to lose.
void TestDesktopHabits::deal(int columns, int rows)
{
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(rows);
    click(part<QPushButton>(*m_window, "startGameButton"));
}

// Swaps the first two visible tiles in stacking order and runs their glide to its end. The final
// check expects exactly one move, so this works just for the first move after a deal.
void TestDesktopHabits::makeAMove()
{
    const Game &game = m_window->game();
    QList<Cell> tiles;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            tiles.append(cell);
    // A failed QVERIFY in a helper leaves only the helper. The failure is recorded, but the
    // calling test carries on with its next line.
    QVERIFY(tiles.size() >= 2);
    clickCell(*m_window, tiles[0]);
    clickCell(*m_window, tiles[1]);
    finishGlide(*m_window);
    QCOMPARE(game.moves(), 1);
}

// Replaces the current game in the given way and returns once boxes and loads are finished, so
// callers can compare the game at once. An answer to the abandon question must be queued in the
// closer beforehand, if one is expected.
void TestDesktopHabits::replaceBy(Way way, ModalCloser &closer)
{
    // Shortcuts reach the active window; a box that just closed may have
    // left none active.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    switch (way) {
    case Way::Button: click(part<QPushButton>(*m_window, "startGameButton")); break;
    case Way::CtrlN: QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier); break;
    case Way::CtrlO:
        // The answer has to be queued before the key is pressed, because the key opens the dialog
        // and the closer must already know which file to choose.
        closer.answerFileDialog(m_picture);
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        break;
    case Way::Paste: {
        // The clipboard takes ownership of the data, so it is allocated with new and not deleted
        // here.
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_picture)});
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    case Way::Drop: {
        // Unlike the clipboard, the drop events only point at the data. The stack is enough
        // because sendEvent() delivers before it returns.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_picture)});
        const QPointF at = QPointF(m_window->rect().center());
        // A real drag enters the window before it drops, and the window gets the chance to accept
        // it there, so both events are sent in that order.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &drop);
        // The question comes once the drop is over.
        QVERIFY(closer.seen.isEmpty());
        break;
    }
    }
    QVERIFY(waitForBoxesClosed());
    QVERIFY(waitForLoads(*m_window));
}

void TestDesktopHabits::shortcutsReachTheirCommands()
{
    // Ctrl+N deals (no moves yet, so no question), from anywhere in the window.
    part<QSpinBox>(*m_window, "columnsSpinBox")->setValue(3);
    part<QSpinBox>(*m_window, "rowsSpinBox")->setValue(5);
    QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(m_window->game().hasBoard());
    QCOMPARE(m_window->game().geometry().columns, 3);
    QCOMPARE(m_window->game().geometry().rows, 5);

    // Ctrl+O opens the Open dialog; Ctrl+Q reaches Exit.
    {
        ModalCloser closer;
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(closer.seenFileDialogs.size(), 1);
    }
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy exits(part<QAction>(*m_window, "exitAction"), &QAction::triggered);
    QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(exits.size(), 1);
    // Ctrl+W closes the window, the only one, as the desktops have it.
    QTest::keyClick(m_window, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(exits.size(), 2);
}

void TestDesktopHabits::keysGoToTheBoardAfterStartGame()
{
    deal(4, 4);
    auto *board = part<BoardView>(*m_window, "boardView");
    // Had the focus stayed on Start Game, Space would press that button again and deal a new
    // board.
    QCOMPARE(QApplication::focusWidget(), board);
    // Space right after Start Game goes to the board: the deal stays.
    const Game dealt = m_window->game();
    // The key goes to whichever widget has the focus, not to the board directly, so wrong focus
    // would show up as a changed deal.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->game().board(), dealt.board());
    // The next Space picks the marked tile.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(m_window->game().firstPick().has_value());
}

void TestDesktopHabits::shortcutsWindowListsEveryKey()
{
    const QList<std::pair<QString, QString>> rows = readShortcutsWindow(*m_window);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows[0].second, u"Keyboard Shortcuts"_s);
    QStringList keys;
    QStringList actions;
    for (const auto &[key, action] : rows.mid(2)) {
        keys << key;
        actions << action;
    }
    QCOMPARE(rows.value(1), std::pair(u"Key"_s, u"Action"_s));
    for (const QString &key :
        {u"Ctrl+N"_s, u"Ctrl+O"_s, u"Ctrl+Shift+O"_s, u"Ctrl+V"_s, u"hold P"_s, u"F1"_s, u"Ctrl+Q, Ctrl+W"_s, u"F10"_s,
            u"F11, Ctrl+Shift+F"_s, u"Alt+underlined letter"_s, u"Arrow keys"_s, u"Ctrl+Arrow keys"_s,
            u"Space or Enter"_s, u"Esc"_s, u"Click"_s, u"Click the picked tile"_s, u"Drop a picture file"_s})
        QVERIFY2(keys.contains(key), qPrintable(key + u" is not listed: "_s + keys.join(u", "_s)));
    QCOMPARE(actions.size(), keys.size());
    for (const QString &action : actions)
        QVERIFY(!action.isEmpty());
}

void TestDesktopHabits::shortcutsWindowIsTranslated()
{
    const QString folder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
    // The window was built by init() while the texts were English. The German result shows that
    // the list takes its texts when it is opened.
    setLanguageCatalog(makeLanguageCatalog(folder, installedLanguageFiles(folder), u"German"_s));
    const QList<std::pair<QString, QString>> rows = readShortcutsWindow(*m_window);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows[0].second, u"Tastenkürzel"_s);
    bool found = false;
    for (const auto &[key, action] : rows)
        found
            = found || (key == u"Strg+Pfeiltasten"_s && action == u"Zum nächsten noch nicht gelegten Teil springen"_s);
    QVERIFY(found);
}

// Every item of every menu, in every language, has a letter of its own
// (Alt and the letter): whatever items the menus hold.
void TestDesktopHabits::menuMnemonicsNeverClash_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"English"_s;
    const QString folder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
    for (const QString &file : installedLanguageFiles(folder))
        QTest::newRow(qPrintable(file)) << languageNameFromFile(file);
}

void TestDesktopHabits::menuMnemonicsNeverClash()
{
    QFETCH(QString, language);
    const QString folder = QStringLiteral(TILVARO_SOURCE_DIR "/src/localization/languages");
    setLanguageCatalog(makeLanguageCatalog(folder, installedLanguageFiles(folder), language));
    MainWindow window(std::nullopt);
    QList<QWidget *> menus;
    collectMenus(window.menuBar(), menus);
    QVERIFY(menus.size() >= 3);
    QStringList problems;
    for (QWidget *menu : std::as_const(menus)) {
        QMap<QKeySequence, QString> taken;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            const QKeySequence letter = QKeySequence::mnemonic(text);
            if (letter.isEmpty())
                problems << u"no letter: "_s + text;
            else if (taken.contains(letter))
                problems << u"%1 and %2 share %3"_s.arg(taken.value(letter), text, letter.toString());
            else
                taken.insert(letter, text);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
}

// Alt and a menu's letter open that menu, from anywhere in the window: the
// Columns box gets no "g".
void TestDesktopHabits::altLetterOpensItsMenu()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *columns = part<QSpinBox>(*m_window, "columnsSpinBox");
    columns->setFocus();
    const QString before = columns->text();
    QTest::keyClick(columns, Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), part<QMenu>(*m_window, "gameMenu"));
    QCOMPARE(columns->text(), before);
    // Within the open menu, the item's letter chooses it.
    QSignalSpy shortcuts(part<QAction>(*m_window, "keyboardShortcutsAction"), &QAction::triggered);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(columns, Qt::Key_H, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), part<QMenu>(*m_window, "helpMenu"));
    QTimer::singleShot(0, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_K);
    QCOMPARE(shortcuts.size(), 1);
}

// F10 opens the menu bar; F11 (or Ctrl+Shift+F) fills the screen and
// brings the window back, the menu's check mark following.
void TestDesktopHabits::menuBarAndFullScreenKeys()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_F10);
    QTRY_COMPARE(QApplication::activePopupWidget(), part<QMenu>(*m_window, "gameMenu"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    auto *fullScreen = part<QAction>(*m_window, "fullScreenAction");
    QTest::keyClick(m_window, Qt::Key_F11);
    QTRY_VERIFY(m_window->isFullScreen());
    QVERIFY(fullScreen->isChecked());
    QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!m_window->isFullScreen());
    QVERIFY(!fullScreen->isChecked());
    // Changed by the window system, the check mark follows too.
    m_window->showFullScreen();
    QTRY_VERIFY(fullScreen->isChecked());
    m_window->showNormal();
    QTRY_VERIFY(!fullScreen->isChecked());
}

// Five ways with two answers each give ten rows. The last column is what a Yes leads to: true for
// a new deal with a board, false for a new picture without one.
void TestDesktopHabits::askedBeforeAGameWithMovesIsLost_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("deals"); // a new deal, not a new picture
    const std::pair<const char *, Way> ways[] {{"Start Game button", Way::Button}, {"Ctrl+N", Way::CtrlN},
        {"Ctrl+O", Way::CtrlO}, {"paste", Way::Paste}, {"drop", Way::Drop}};
    for (const auto &[name, way] : ways) {
        const bool deals = way == Way::Button || way == Way::CtrlN;
        QTest::addRow("%s, no", name) << way << false << deals;
        QTest::addRow("%s, yes", name) << way << true << deals;
    }
}

void TestDesktopHabits::askedBeforeAGameWithMovesIsLost()
{
    QFETCH(Way, way);
    QFETCH(bool, yes);
    QFETCH(bool, deals);
    deal(4, 4);
    makeAMove();
    // A copy, taken after the move, so that No can be checked against the whole game and not just
    // its move count.
    const Game before = m_window->game();
    {
        ModalCloser closer;
        closer.answerQuestion(yes ? QMessageBox::Yes : QMessageBox::No);
        replaceBy(way, closer);
        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(closer.seen[0].text, u"Abandon this game?"_s);
    }
    if (!yes) {
        QCOMPARE(m_window->game(), before);
        return;
    }
    QCOMPARE(m_window->game().moves(), 0);
    // A new deal has a board; a new picture waits for Start Game.
    QCOMPARE(m_window->game().hasBoard(), deals);
    // A plain Yes, without "Don't ask again", must leave the question switched on for the next
    // game.
    QVERIFY(readAskBeforeAbandoning());
}

// The tick counts only together with Yes. After No the choice stays on and the second attempt asks
// again, so one closer sees two questions; after Yes with the tick, a third replacement passes
// silently.
void TestDesktopHabits::dontAskAgainIsRemembered()
{
    deal(4, 4);
    makeAMove();
    {
        ModalCloser closer;
        // "Don't ask again" with No keeps the game and the question.
        closer.answerQuestion(QMessageBox::No, true);
        replaceBy(Way::Button, closer);
        QCOMPARE(m_window->game().moves(), 1);
        QVERIFY(readAskBeforeAbandoning());
        closer.answerQuestion(QMessageBox::Yes, true);
        replaceBy(Way::Button, closer);
        QCOMPARE(closer.seen.size(), 2);
        QCOMPARE(m_window->game().moves(), 0);
        QVERIFY(!readAskBeforeAbandoning());
    }
    makeAMove();
    // A fresh closer starts with an empty record, so a question shown now would be noticed apart
    // from the two above.
    ModalCloser closer;
    replaceBy(Way::CtrlN, closer);
    QVERIFY(closer.seen.isEmpty());
    QCOMPARE(m_window->game().moves(), 0);
}

// A game at zero moves has nothing to lose, so dealing over it and pasting over it must both go
// through unasked.
void TestDesktopHabits::noQuestionWithoutMoves()
{
    ModalCloser closer;
    deal(4, 4);
    replaceBy(Way::Button, closer);
    replaceBy(Way::Paste, closer);
    QVERIFY(closer.seen.isEmpty());
}

namespace {
// Both the menu's check mark and the board's cover must be on. Its negation is weaker: it holds as
// soon as one of them is off.
bool isPaused(const MainWindow &window)
{
    return part<QAction>(window, "pauseAction")->isChecked() && part<BoardView>(window, "boardView")->isCovered();
}

// Away from the cover's text in the middle, the board is one colour.
bool boardIsCovered(const MainWindow &window)
{
    const QImage pixels = boardPixels(window);
    const QRgb first = pixels.pixel(0, 0);
    // Every fifth pixel both ways is compared with the corner pixel. On a board 600 pixels high,
    // the rows from 200 up to 399 are skipped for the text, which leaves 80 of 120 sampled rows.
    for (int y = 0; y < pixels.height(); y += 5)
        for (int x = 0; x < pixels.width(); x += 5)
            if ((y < 200 || y >= 400) && pixels.pixel(x, y) != first)
                return false;
    return true;
}
} // namespace

void TestDesktopHabits::pauseCoversTheBoardAndStopsTheClock()
{
    deal(4, 4);
    makeAMove();
    const Game before = m_window->game();
    QTest::keyClick(m_window, Qt::Key_Pause);
    QVERIFY(isPaused(*m_window));
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive());
    // Nothing of the tiles shows.
    QVERIFY(boardIsCovered(*m_window));

    // A click on a tile goes on, and is no pick.
    clickCell(*m_window, Cell {0, 0});
    QVERIFY(!isPaused(*m_window));
    QVERIFY(!boardIsCovered(*m_window));
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    // Equality with the copy made before the pause shows that the click which ended the pause
    // didn't also become a first pick.
    QCOMPARE(m_window->game(), before);

    // Paused from the menu, a key on the board goes on, and picks nothing.
    part<QAction>(*m_window, "pauseAction")->trigger();
    QVERIFY(isPaused(*m_window));
    // The key is meant for the board, so the board gets the focus explicitly and the result
    // doesn't depend on where triggering the action left it.
    part<BoardView>(*m_window, "boardView")->setFocus();
    QTest::keyClick(part<BoardView>(*m_window, "boardView"), Qt::Key_Space);
    QVERIFY(!isPaused(*m_window));
    QCOMPARE(m_window->game(), before);
}

void TestDesktopHabits::pauseHoldsAGlide()
{
    deal(4, 4);
    QList<Cell> tiles;
    for (Cell cell : m_window->game().board().stackingOrder())
        if (m_window->game().showsTile(cell))
            tiles.append(cell);
    clickCell(*m_window, tiles[0]);
    clickCell(*m_window, tiles[1]);
    QVERIFY(sessionOf(*m_window).isGliding());
    QTest::keyClick(m_window, Qt::Key_Pause);
    QVERIFY(isPaused(*m_window));
    QVERIFY(!part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(sessionOf(*m_window).isGliding());
    // The menu item again goes on: the glide and the clock run.
    QTest::keyClick(m_window, Qt::Key_Pause);
    QVERIFY(!isPaused(*m_window));
    QVERIFY(part<QTimer>(*m_window, "glideTimer")->isActive());
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
    finishGlide(*m_window);
    QCOMPARE(m_window->game().moves(), 1);

    // On the glide timer's own frames, timed by the clock: a pause longer
    // than a whole glide is not run, and the glide lands once it has run
    // its second.
    part<QTimer>(*m_window, "glideTimer")->setInterval(16);
    clickCell(*m_window, tiles[2]);
    clickCell(*m_window, tiles[3]);
    QTest::qWait(100);
    QTest::keyClick(m_window, Qt::Key_Pause);
    QVERIFY(sessionOf(*m_window).isGliding());
    const Glide held = *sessionOf(*m_window).motion().glide;
    QVERIFY(held.elapsedMs > 0);
    QTest::qWait(NormalGlideMs + 200);
    QCOMPARE(*sessionOf(*m_window).motion().glide, held);
    QTest::keyClick(m_window, Qt::Key_Pause);
    QTest::qWait(30);
    QVERIFY(sessionOf(*m_window).isGliding());
    QTRY_VERIFY_WITH_TIMEOUT(!sessionOf(*m_window).isGliding(), 5000);
    QCOMPARE(m_window->game().moves(), 2);
}

void TestDesktopHabits::minimisingPauses()
{
    deal(4, 4);
    m_window->showMinimized();
    // The window system may report the minimised state a little later, so the check is repeated
    // until it holds or times out.
    QTRY_VERIFY(isPaused(*m_window));
    QVERIFY(!part<QTimer>(*m_window, "clockTimer")->isActive());
    m_window->showNormal();
    QVERIFY(isPaused(*m_window)); // until the player goes on
}

void TestDesktopHabits::nothingToPauseWithoutAGame()
{
    QTest::keyClick(m_window, Qt::Key_Pause);
    // The two signs are checked one by one, because !isPaused() would also accept a window with
    // just one of them set.
    QVERIFY(!part<QAction>(*m_window, "pauseAction")->isChecked());
    QVERIFY(!part<BoardView>(*m_window, "boardView")->isCovered());
    // A new deal ends a pause.
    deal(3, 3);
    QTest::keyClick(m_window, Qt::Key_Pause);
    QVERIFY(isPaused(*m_window));
    // No move has been made, so the button deals straight away without asking, even during the
    // pause.
    click(part<QPushButton>(*m_window, "startGameButton"));
    QVERIFY(!isPaused(*m_window));
    QVERIFY(part<QTimer>(*m_window, "clockTimer")->isActive());
}

QTEST_MAIN(TestDesktopHabits)
#include "tst_desktophabits.moc"
