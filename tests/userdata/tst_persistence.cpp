// What the real window keeps between games and starts: the best results after
// a win and their dialog, the game saved at quitting and resumed at the next
// start, a save that can't be used set aside, a data folder that takes no
// writes, and the remembered board size and picture folder.
#include "app/application.h"
#include "app/mainwindow.h"
#include "board/boardtexts.h"
#include "board/boardview.h"
#include "common/appidentity.h"
#include "common/guarded.h"
#include "common/random.h"
#include "modalcloser.h"
#include "pictureload.h"
#include "privatefolders.h"
#include "startup/versioninfo.h"
#include "testfiles.h"
#include "userdata/bestresults.h"
#include "userdata/bestresultsdialog.h"
#include "userdata/filewriter.h"
#include "userdata/savedgame.h"
#include "windowparts.h"

#include <QAction>
#include <QColorSpace>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace {
// Plays a real MainWindow with mouse clicks, then checks the data folder or what a further window
// makes of it. init gives each test fresh folders before openWindow builds a window; deal,
// clickCell, finishGlide and solve then play on it, with the clock and glide timers held back so
// that the tests tick them. Closing a window is quitting, while clearing m_windows destroys it
// unclosed, which stands for a kill. A ModalCloser or ModalScript is set up before the action that
// opens a modal window, so that something answers it.
enum class State { AtRest, FirstPick, Gliding };
enum class Quit { CloseWindow, GameExit };
enum class Ending { StartGame, LoadPicture, Win };

// Red and green step by 7 and 13, which share no factor with 256, so the colours repeat only every
// 256 pixels across or down. Tiles cut from different places then look different; tiles that
// looked alike would count as home. The path is returned so that a call can stand where a path is
// wanted.
QString makePicture(const QString &path)
{
    QImage img(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
    return path;
}

// A picture read from a file and one taken from the board can differ in pixel format, colour space
// tag or pixel ratio although they show the same. Levelling these leaves the pixels to compare.
// Setting an empty colour space drops the tag without converting a pixel.
QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    image.setDevicePixelRatio(1);
    return image;
}

// The files of the data folder set aside so far, by their original names.
QStringList setAsideIn(const QString &folder)
{
    // Sorted, so that a test can compare with a fixed list. A name such as
    // best-results.txt.damaged-20261214-153012 is cut back to best-results.txt, which keeps the
    // stamp out of the comparison.
    QStringList names = QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = name.left(name.indexOf(QStringLiteral(".damaged-")));
    return names;
}

// A null point makes QTest click the middle of the widget. Events the click has queued are run
// before returning, so callers can look at the result at once.
void click(QWidget *widget, QPoint point = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

void clickCell(MainWindow &window, Cell cell)
{
    click(part<BoardView>(window, "boardView"), window.game().geometry().tileRect(cell).center());
}

// Steps the glide until landing stops its timer; the limit of 100 keeps a glide that does not end
// from hanging the run. The timer's own interval is far too long to fire, so these calls alone
// move the tile.
void finishGlide(MainWindow &window)
{
    // Guarded as the glide timer's handler is: an error shows its box.
    for (int tick = 0; part<QTimer>(window, "glideTimer")->isActive() && tick < 100; ++tick)
        runGuarded([&] { sessionOf(window).advanceGlide(); });
    // A landing that wins brings up the win box. Waiting here lets callers go on with it closed,
    // provided a ModalCloser is alive.
    if (window.game().isWon() && !waitForBoxesClosed())
        qWarning("the box at the win stayed open");
}

// Cells come in stacking order. The list is a copy of one moment, so callers fetch it again after
// a landing: a tile that has come home drops out.
std::vector<Cell> shownCells(const Game &game)
{
    std::vector<Cell> cells;
    for (Cell cell : game.board().stackingOrder())
        if (game.showsTile(cell))
            cells.push_back(cell);
    return cells;
}

// Puts every part home by clicks, a move at a time; with `leaveLast`, up to
// the last move, which puts the last two home.
void solve(MainWindow &window, bool leaveLast = false)
{
    // Takes the cells one by one as homes. If another cell holds the tile that belongs there,
    // clicking both swaps the two, and that home is then right for good, since later swaps touch
    // misplaced tiles alone. A move places at least one tile and the last one places two, so a 3 ×
    // 3 board takes at most 8.
    const BoardGeometry g = window.game().geometry();
    for (int column = 0; column < g.columns; ++column)
        for (int row = 0; row < g.rows; ++row) {
            const Cell home {column, row};
            // Two tiles left out of place can only belong in each other's cell, so one swap
            // remains.
            if (leaveLast && shownCells(window.game()).size() == 2)
                return;
            for (Cell from : window.game().board().stackingOrder())
                if (from != home && window.game().board().homeOf(from) == home) {
                    clickCell(window, home);
                    clickCell(window, from);
                    finishGlide(window);
                    // The move has changed the board this loop walks, and no second tile has the
                    // same home.
                    break;
                }
        }
}

// Answers the modal windows that open while it lives: each step is offered
// the active modal window in turn until it says it has dealt with it.
class ModalScript {
public:
    using Step = std::function<bool(QWidget *)>;
    // The timer also fires inside the event loop of a modal window, which is how a step can act
    // while the code that opened the window is still waiting for it. Steps are taken in order; one
    // that returns false stays first and is asked again at a later poll.
    explicit ModalScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // A window just dealt with is not offered to the next step. In the Clear test the
            // dialog is handled, then the question box; when the box goes, the dialog is active
            // again and differs from m_last, so afterClear gets it.
            if (modal && modal != m_last && !m_steps.isEmpty() && m_steps.first()(modal)) {
                // Reached after the step has returned, so a step has to queue its click or close.
                // A direct click that opened another box would wait in here with the step not yet
                // removed.
                m_last = modal;
                m_steps.removeFirst();
            }
        });
        m_poll.start(10);
    }
    // Asked once the triggering call is back: steps still left mean that an expected window did
    // not come up.
    bool done() const { return m_steps.isEmpty(); }

private:
    QList<Step> m_steps;
    // QPointer turns null when the window is deleted, so a later window at the same address is not
    // taken for it.
    QPointer<QWidget> m_last;
    QTimer m_poll;
};

// Presses `button` in the next question box, from outside its handler.
ModalScript::Step answer(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // The button and the text pointer are captured by value, as the step runs after answer has
    // returned; what `text` points to has to outlive the script. A window that is no message box
    // is left for a later poll.
    return [button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        if (text)
            *text = box->text();
        QTimer::singleShot(0, box, [box, button] { box->button(button)->click(); });
        return true;
    };
}
} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Quit)
Q_DECLARE_METATYPE(Ending)

class TestPersistence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void winRecordsBestResults_data();
    void winRecordsBestResults();
    void quitAndResume_data();
    void quitAndResume();
    void resumedGameIsSharpInALargerWindow();
    void quitDuringTheWinningGlideCountsTheWin();
    void killedGameComesBackAtItsLastMove();
    void damagedSaveIsSetAside_data();
    void damagedSaveIsSetAside();
    void unwritableDataFolderSaysSoAndPlaysOn();
    void saveOutlivesFilesTakenAway_data();
    void saveOutlivesFilesTakenAway();
    void newGameOrWinRemovesSave_data();
    void newGameOrWinRemovesSave();
    void rememberedChoices();
    void bestResultsDialogShowsAndClears();
    void emptyBoardAsksOnlyOnceTheStartFoundNothing();

private:
    // A new main window, shown as at start; the test ticks its timers.
    MainWindow *openWindow();
    void deal(MainWindow &window, int columns, int rows);
    QString dataFolder() const { return appIdentity().dataFolder; }

    AppIdentity m_identity;
    // Replacing it in init deletes the folders of the test before, which is why cleanup takes the
    // windows down first.
    std::unique_ptr<QTemporaryDir> m_folders;
    QString m_picture;
    // Held by pointer, so that a reference to one window stays good when a further window makes
    // the vector grow.
    std::vector<std::unique_ptr<MainWindow>> m_windows;
};

void TestPersistence::initTestCase()
{
    m_identity = readAppIdentity(QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath());
}

void TestPersistence::init()
{
    // Fresh settings and data for every test.
    m_folders = std::make_unique<QTemporaryDir>();
    setAppIdentity(withPrivateFolders(m_identity, *m_folders));
    m_picture = makePicture(m_folders->filePath(QStringLiteral("pictures/board.png")));
    seedRandom(20261214);
}

void TestPersistence::cleanup()
{
    // Runs after a failed test too, so no window is carried over into the next one.
    m_windows.clear();
}

MainWindow *TestPersistence::openWindow()
{
    auto *window = m_windows.emplace_back(std::make_unique<MainWindow>(std::nullopt)).get();
    // 2147483647 ms is nearly 25 days, so neither timer fires during a test, though both still
    // start and stop and isActive can be read.
    for (QTimer *timer : {part<QTimer>(*window, "clockTimer"), part<QTimer>(*window, "glideTimer")})
        timer->setInterval(std::numeric_limits<int>::max());
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("window not exposed");
    // What the start brings: a saved game, a picture or nothing.
    if (!waitForLoads(*window))
        qWarning("the start-up load never finished");
    return window;
}

void TestPersistence::deal(MainWindow &window, int columns, int rows)
{
    part<QSpinBox>(window, "columnsSpinBox")->setValue(columns);
    part<QSpinBox>(window, "rowsSpinBox")->setValue(rows);
    click(part<QPushButton>(window, "startGameButton"));
}

// The test wins with 2 seconds on the clock and at least one move. So 0 seconds and 1 move are
// records that can't fall, while 999 of either does: a line with 999 seconds and 1 move gives a
// new time and keeps its moves.
void TestPersistence::winRecordsBestResults_data()
{
    QTest::addColumn<QByteArray>("before"); // the 3 x 3 line of the file, or the whole file when damaged
    QTest::addColumn<QString>("best"); // the last line of "You win!", when a record fell
    QTest::addColumn<QString>("notice"); // the main window's notice once the box is gone
    QTest::addColumn<bool>("newTime");
    QTest::addColumn<bool>("newMoves");
    QTest::newRow("first win of the size") << QByteArray() << "New best time and fewest moves for 3 × 3!"
                                           << "" << true << true;
    QTest::newRow("faster only") << QByteArray("3 3 999 2026-01-02 1 2026-01-03") << "New best time for 3 × 3!"
                                 << "" << true << false;
    QTest::newRow("fewer moves only") << QByteArray("3 3 0 2026-01-02 999 2026-01-03")
                                      << "New best: fewest moves for 3 × 3!"
                                      << "" << false << true;
    QTest::newRow("no record beaten") << QByteArray("3 3 0 2026-01-02 1 2026-01-03") << ""
                                      << "" << false << false;
    QTest::newRow("damaged file set aside")
        << QByteArray("Tilvaro best results 1\n3 3 oops") << "New best time and fewest moves for 3 × 3!"
        << "The best results could not be read and were set aside." << true << true;
}

void TestPersistence::winRecordsBestResults()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, best);
    QFETCH(QString, notice);
    QFETCH(bool, newTime);
    QFETCH(bool, newMoves);
    const QString path = dataFolder() + QStringLiteral("best-results.txt");
    const bool damaged = before.startsWith("Tilvaro");
    // Another size's record must come through untouched.
    const QByteArray otherSize("5 2 40 2025-05-05 9 2025-05-06\n");
    if (damaged)
        write(path, before);
    else if (!before.isEmpty())
        write(path, "Tilvaro best results 1\n" + before + "\n" + otherSize);
    const QByteArray fileBefore = contentOf(path);

    MainWindow &window = *openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    const QSize size = window.size();
    deal(window, 3, 3);
    sessionOf(window).tickClock();
    sessionOf(window).tickClock();
    ModalCloser closer;
    solve(window);
    QVERIFY(window.game().isWon());
    QCOMPARE(closer.seen.size(), 1);
    // The moves, the two seconds the clock ran, and the record that fell.
    QString winText = QStringLiteral("You win!\nMoves: %1\nTime: 0:02").arg(window.game().moves());
    if (!best.isEmpty())
        winText += QLatin1Char('\n') + best;
    QCOMPARE(closer.seen[0].text, winText);
    QCOMPARE(part<QLabel>(window, "noticeLabel")->text(), notice);
    QCOMPARE(part<QLabel>(window, "noticeLabel")->isVisible(), !notice.isEmpty());
    QCOMPARE(window.size(), size); // a long notice is cut, never widens the window

    if (!newTime && !newMoves) {
        QCOMPARE(contentOf(path), fileBefore);
        return;
    }
    if (damaged)
        QCOMPARE(setAsideIn(dataFolder()), QStringList {QStringLiteral("best-results.txt")});
    const auto results = bestResultsFromText(QString::fromUtf8(contentOf(path)));
    QVERIFY(results);
    QVERIFY(contentOf(path).startsWith("Tilvaro best results 2\n"));
    const auto old = bestResultsFromText(QString::fromUtf8(fileBefore));
    const SizeBest won = results->at(RecordKey {{}, {3, 3}});
    if (newTime)
        QVERIFY(won.time.value == 2 && won.time.date.isValid() && won.time.date.year() >= 2026);
    else
        QVERIFY(won.time == old->at(RecordKey {{}, {3, 3}}).time);
    if (newMoves)
        QVERIFY(won.moves.value == window.game().moves() && won.moves.date.isValid());
    else
        QVERIFY(won.moves == old->at(RecordKey {{}, {3, 3}}).moves);
    QCOMPARE(results->count(RecordKey {{}, {5, 2}}), std::size_t(old ? old->count(RecordKey {{}, {5, 2}}) : 0));
    if (old && old->count(RecordKey {{}, {5, 2}}))
        QVERIFY(results->at(RecordKey {{}, {5, 2}}) == old->at(RecordKey {{}, {5, 2}}));

    // The next game starts with a clean notice line.
    click(part<QPushButton>(window, "startGameButton"));
    QCOMPARE(part<QLabel>(window, "noticeLabel")->text(), QString());
    QVERIFY(!part<QLabel>(window, "noticeLabel")->isVisible());
}

void TestPersistence::quitAndResume_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<State>("state");
    QTest::addColumn<Quit>("quit");
    QTest::newRow("4 x 4, first pick, window closed") << 4 << 4 << State::FirstPick << Quit::CloseWindow;
    QTest::newRow("7 x 3, glide in flight, window closed") << 7 << 3 << State::Gliding << Quit::CloseWindow;
    QTest::newRow("10 x 10 at rest, Game > Exit") << 10 << 10 << State::AtRest << Quit::GameExit;
    QTest::newRow("3 x 5, glide in flight, Game > Exit") << 3 << 5 << State::Gliding << Quit::GameExit;
}

void TestPersistence::quitAndResume()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(State, state);
    QFETCH(Quit, quit);
    MainWindow &first = *openWindow();
    QVERIFY(loadAndWait(first, m_picture));
    deal(first, columns, rows);
    // A move made and a few seconds counted before the state to save.
    std::vector<Cell> shown = shownCells(first.game());
    clickCell(first, shown.front());
    clickCell(first, shown.back());
    finishGlide(first);
    for (int k = 0; k < 3; ++k)
        sessionOf(first).tickClock();
    shown = shownCells(first.game());
    if (state != State::AtRest)
        clickCell(first, shown[0]);
    if (state == State::Gliding) {
        clickCell(first, shown[1]);
        for (int k = 0; k < 5; ++k)
            sessionOf(first).advanceGlide();
        QVERIFY(sessionOf(first).isGliding());
    }
    Game expected = first.game();
    expected.finishIfSolved();
    QVERIFY(!expected.isWon());
    const QImage picture = pixelsOf(part<BoardView>(first, "boardView")->shownPicture());

    if (quit == Quit::CloseWindow) {
        QVERIFY(first.close());
    } else {
        // Game > Exit ends the event loop as in the game: Qt closes the
        // windows on its way out.
        QTimer::singleShot(0, part<QAction>(first, "exitAction"), &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
    QVERIFY(QFile::exists(dataFolder() + QStringLiteral("saved-game.txt")));
    QVERIFY(QFile::exists(dataFolder() + QStringLiteral("saved-game.png")));

    // Picture files beside it are not loaded: the game comes back instead.
    makePicture(dataFolder() + QStringLiteral("picture.png"));
    MainWindow &second = *openWindow();
    QVERIFY(second.game() == expected);
    QCOMPARE(part<QSpinBox>(second, "columnsSpinBox")->value(), columns);
    QCOMPARE(part<QSpinBox>(second, "rowsSpinBox")->value(), rows);
    QCOMPARE(part<QLabel>(second, "statusLabel")->text(), statusText(expected));
    QCOMPARE(pixelsOf(part<BoardView>(second, "boardView")->shownPicture()), picture);
    QVERIFY(part<QPushButton>(second, "startGameButton")->isEnabled());
    QVERIFY(part<QLabel>(second, "noticeLabel")->text().isEmpty());
    // The clock waits for the player's first pick.
    QVERIFY(!part<QTimer>(second, "clockTimer")->isActive());
    const std::vector<Cell> now = shownCells(second.game());
    clickCell(second, expected.firstPick() ? now.back() : now.front());
    QVERIFY(part<QTimer>(second, "clockTimer")->isActive());
    sessionOf(second).tickClock();
    QCOMPARE(second.game().seconds(), 4);
}

void TestPersistence::resumedGameIsSharpInALargerWindow()
{
    // A picture with detail finer than the usual board, played there: on
    // this screen of 1600 x 1400 it is decoded for a board of 1400.
    const QString large = m_folders->filePath(QStringLiteral("pictures/large.png"));
    {
        QImage img(1400, 1400, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, ((x ^ y) & 1) ? qRgb(x * 255 / 1400, 240, 10) : qRgb(10, y * 255 / 1400, 200));
        QVERIFY(img.save(large));
    }
    MainWindow &first = *openWindow();
    QVERIFY(loadAndWait(first, large));
    const QImage decoded = pixelsOf(part<BoardView>(first, "boardView")->picture());
    QCOMPARE(decoded.size(), QSize(1400, 1400));
    // The board lets the pixels of a picture larger than itself go, packed:
    // the game dealt then saves the picture whole all the same.
    QVERIFY(QTest::qWaitFor([&] { return part<BoardView>(first, "boardView")->picture().isNull(); }, 10000));
    deal(first, 4, 4);
    QVERIFY(first.close());

    // Taken up in a larger window, and dealt again: drawn from the picture
    // as decoded, never from one the size of the board it was played on.
    MainWindow &second = *openWindow();
    QVERIFY(second.game().hasBoard());
    BoardView *board = part<BoardView>(second, "boardView");
    QCOMPARE(pixelsOf(board->picture()), decoded);
    second.resize(second.size() + QSize(500, 500));
    QTRY_VERIFY(board->shownBoardRect().width() > 900);
    QCOMPARE(pixelsOf(board->shownPicture()).size(),
        QSize(board->shownBoardRect().width(), board->shownBoardRect().width()) * board->devicePixelRatioF());
    QTest::mouseClick(part<QPushButton>(second, "startGameButton"), Qt::LeftButton);
    QCOMPARE(pixelsOf(board->picture()), decoded);
}

void TestPersistence::killedGameComesBackAtItsLastMove()
{
    MainWindow &first = *openWindow();
    QVERIFY(loadAndWait(first, m_picture));
    deal(first, 4, 3);
    for (int move = 0; move < 2; ++move) {
        const std::vector<Cell> shown = shownCells(first.game());
        clickCell(first, shown.front());
        clickCell(first, shown.back());
        finishGlide(first);
    }
    const Game lastLanded = first.game();
    QCOMPARE(lastLanded.moves(), 2);
    // What happens after the last landing is what a kill loses: seconds,
    // a pick, a glide in flight.
    sessionOf(first).tickClock();
    const std::vector<Cell> shown = shownCells(first.game());
    clickCell(first, shown[0]);
    clickCell(first, shown[1]);
    sessionOf(first).advanceGlide();
    QVERIFY(sessionOf(first).isGliding());
    m_windows.clear(); // gone without closing, as after kill -9

    MainWindow &second = *openWindow();
    QVERIFY(second.game() == lastLanded);
}

void TestPersistence::quitDuringTheWinningGlideCountsTheWin()
{
    MainWindow &window = *openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 4, 3);
    solve(window, true);
    const std::vector<Cell> last = shownCells(window.game());
    QCOMPARE(last.size(), std::size_t(2));
    clickCell(window, last[0]);
    clickCell(window, last[1]);
    sessionOf(window).advanceGlide();
    QVERIFY(window.close());
    // No box as the player leaves, no save, and the result recorded.
    QVERIFY(!QFile::exists(dataFolder() + QStringLiteral("saved-game.txt")));
    QVERIFY(!QFile::exists(dataFolder() + QStringLiteral("saved-game.png")));
    const auto results
        = bestResultsFromText(QString::fromUtf8(contentOf(dataFolder() + QStringLiteral("best-results.txt"))));
    QVERIFY(results && results->count(RecordKey {{}, {4, 3}}));
    QCOMPARE(results->at(RecordKey {{}, {4, 3}}).moves.value, window.game().moves());
    QVERIFY(!openWindow()->game().hasBoard());
}

// The first row breaks off inside its list of homes; the second names a format number the program
// does not know. Both have to be kept under another name, not deleted.
void TestPersistence::damagedSaveIsSetAside_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("cut short") << QByteArray("tilvaro-game 1\narea 600 600\nboard 4 4\nhomes 0,1 0,");
    QTest::newRow("of a later version") << QByteArray("tilvaro-game 3\narea 600 600\nboard 4 4\nsomething new\n");
}

void TestPersistence::damagedSaveIsSetAside()
{
    QFETCH(QByteArray, saved);
    const QString text = dataFolder() + QStringLiteral("saved-game.txt");
    const QString png = dataFolder() + QStringLiteral("saved-game.png");
    write(text, saved);
    // This picture is a good one, yet it must go aside together with the text, since it belongs to
    // the same save.
    makePicture(png);
    const QByteArray pngBefore = contentOf(png);
    const QString startup = makePicture(dataFolder() + QStringLiteral("picture.png"));

    // Here to show that no box appears: the notice line alone tells of the damage.
    ModalCloser closer;
    MainWindow &window = *openWindow();
    // The start goes on as without a save: the start-up picture, no game.
    QVERIFY(!window.game().hasBoard());
    QVERIFY(part<QPushButton>(window, "startGameButton")->isEnabled());
    QCOMPARE(pixelsOf(part<BoardView>(window, "boardView")->shownPicture()), pixelsOf(QImage(startup)));
    QCOMPARE(part<QLabel>(window, "noticeLabel")->text(),
        QStringLiteral("The saved game could not be read and was set aside."));
    QVERIFY(closer.seen.isEmpty());
    QCOMPARE(
        setAsideIn(dataFolder()), (QStringList {QStringLiteral("saved-game.png"), QStringLiteral("saved-game.txt")}));
    QVERIFY(!QFile::exists(text) && !QFile::exists(png));
    const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("saved-game.png.damaged-*")});
    QCOMPARE(contentOf(dataFolder() + kept.value(0)), pngBefore);
}

void TestPersistence::unwritableDataFolderSaysSoAndPlaysOn()
{
    // A file where the data folder should be: no one, root included, can
    // write into it.
    const QString blocked = m_folders->filePath(QStringLiteral("blocked"));
    write(blocked, "someone's file");
    AppIdentity identity = appIdentity();
    identity.dataFolder = blocked + QLatin1Char('/');
    setAppIdentity(identity);
    const QString cannotWrite = QStringLiteral("Cannot write file \"%1/").arg(blocked);

    ModalCloser closer;
    MainWindow &window = *openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 3, 3);
    solve(window);
    // Three boxes are expected, in this order: the failed save after the first landing, the win,
    // and the failed best results. Saves after later landings fail as well but bring up no further
    // box.
    QVERIFY(window.game().isWon());
    // The first landed move's save says it once, not every move.
    QTRY_COMPARE(closer.seen.size(), 3);
    // Matched up to the dot, so it does not matter whether the text or the picture failed first.
    QVERIFY2(
        closer.seen[0].text.startsWith(cannotWrite + QStringLiteral("saved-game.")), qPrintable(closer.seen[0].text));
    QCOMPARE(closer.seen[1].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("You win!"));
    QVERIFY2(closer.seen[2].text.startsWith(cannotWrite + QStringLiteral("best-results.txt")),
        qPrintable(closer.seen[2].text));

    // Play goes on; quitting says the game could not be kept.
    deal(window, 4, 4);
    QVERIFY(window.game().hasBoard() && !window.game().isWon());
    window.close();
    QTRY_COMPARE(closer.seen.size(), 4);
    QVERIFY2(
        closer.seen[3].text.startsWith(cannotWrite + QStringLiteral("saved-game.")), qPrintable(closer.seen[3].text));
    QCOMPARE(contentOf(blocked), QByteArray("someone's file"));
}

void TestPersistence::saveOutlivesFilesTakenAway_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("data folder removed") << "data folder removed";
    QTest::newRow("a folder for saved-game.png") << "a folder for saved-game.png";
    QTest::newRow("a folder for saved-game.txt") << "a folder for saved-game.txt";
}

void TestPersistence::saveOutlivesFilesTakenAway()
{
    QFETCH(QString, change);
    MainWindow &window = *openWindow();
    QVERIFY(loadAndWait(window, m_picture));
    deal(window, 4, 3);
    std::vector<Cell> shown = shownCells(window.game());
    clickCell(window, shown.front());
    clickCell(window, shown.back());
    finishGlide(window);
    QTRY_VERIFY(FileWriter::active()->isIdle());
    // Behind the game's back, in the middle of the game.
    const QString png = dataFolder() + QStringLiteral("saved-game.png");
    const QString text = dataFolder() + QStringLiteral("saved-game.txt");
    if (change == u"data folder removed") {
        QVERIFY(QDir(dataFolder()).removeRecursively());
    } else {
        const QString path = change.contains(u".png") ? png : text;
        QVERIFY(QFile::remove(path) && QDir().mkpath(path + QStringLiteral("/inside")));
    }
    ModalCloser closer;
    shown = shownCells(window.game());
    clickCell(window, shown.front());
    clickCell(window, shown.back());
    finishGlide(window);
    const Game expected = window.game();
    QTRY_VERIFY(FileWriter::active()->isIdle());
    QCoreApplication::processEvents();
    QVERIFY(closer.seen.isEmpty());
    // The folder is made again, a folder in a file's place kept aside as
    // it was, and the next start takes the game up.
    if (change != u"data folder removed") {
        const QStringList aside
            = QDir(dataFolder())
                  .entryList({QStringLiteral("saved-game.*.damaged-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside[0].startsWith(QFileInfo(change.contains(u".png") ? png : text).fileName()));
        QVERIFY(QFileInfo::exists(dataFolder() + aside[0] + QStringLiteral("/inside")));
    }
    m_windows.clear();
    QVERIFY(openWindow()->game() == expected);
}

void TestPersistence::newGameOrWinRemovesSave_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Start Game") << Ending::StartGame;
    QTest::newRow("a picture loaded") << Ending::LoadPicture;
    QTest::newRow("the game won") << Ending::Win;
}

void TestPersistence::newGameOrWinRemovesSave()
{
    QFETCH(Ending, ending);
    const QString text = dataFolder() + QStringLiteral("saved-game.txt");
    MainWindow &first = *openWindow();
    QVERIFY(loadAndWait(first, m_picture));
    deal(first, 3, 3);
    QVERIFY(first.close());
    QVERIFY(QFile::exists(text));

    MainWindow &second = *openWindow();
    QVERIFY(second.game().hasBoard());
    ModalCloser closer;
    if (ending == Ending::StartGame)
        click(part<QPushButton>(second, "startGameButton"));
    else if (ending == Ending::LoadPicture)
        QVERIFY(loadAndWait(second, m_picture));
    else
        solve(second);
    // Removed in the background, promptly.
    QTRY_VERIFY(FileWriter::active()->isIdle());
    QVERIFY(!QFile::exists(text));
    // The picture goes with the save unless the new game plays on it.
    QCOMPARE(QFile::exists(dataFolder() + QStringLiteral("saved-game.png")), ending == Ending::StartGame);
    m_windows.clear(); // gone without closing: nothing new saved

    MainWindow &third = *openWindow();
    QVERIFY(!third.game().hasBoard());
    QVERIFY(setAsideIn(dataFolder()).isEmpty());
}

void TestPersistence::rememberedChoices()
{
    const QString folder = QFileInfo(m_picture).absolutePath();
    {
        MainWindow &first = *openWindow();
        ModalCloser closer;
        closer.answerFileDialog(m_picture);
        PictureLoads loads(first);
        click(part<QPushButton>(first, "loadPictureButton"));
        QVERIFY(loads.waitFor());
        QVERIFY(part<QPushButton>(first, "startGameButton")->isEnabled());
        // Start Game stores 7 × 3; the 5 set in the box afterwards must be forgotten at the next
        // start.
        deal(first, 7, 3);
        // Only Start Game sets the size to remember.
        part<QSpinBox>(first, "columnsSpinBox")->setValue(5);
        m_windows.clear();
    }

    QString directory;
    const auto seeDirectory = [&directory](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return false;
        directory = dialog->directory().absolutePath();
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return true;
    };
    MainWindow &second = *openWindow();
    QCOMPARE(part<QSpinBox>(second, "columnsSpinBox")->value(), 7);
    QCOMPARE(part<QSpinBox>(second, "rowsSpinBox")->value(), 3);
    {
        ModalScript script({seeDirectory});
        click(part<QPushButton>(second, "loadPictureButton"));
        QVERIFY(script.done());
    }
    QCOMPARE(directory, folder);

    // A folder that has gone since is not offered.
    QVERIFY(QDir(folder).removeRecursively());
    m_windows.clear();
    MainWindow &third = *openWindow();
    {
        ModalScript script({seeDirectory});
        click(part<QPushButton>(third, "loadPictureButton"));
        QVERIFY(script.done());
    }
    QVERIFY(directory != folder);
}

void TestPersistence::bestResultsDialogShowsAndClears()
{
    const QString path = dataFolder() + QStringLiteral("best-results.txt");
    write(path,
        "Tilvaro best results 2\n"
        "swap 3 3 75 2026-12-01 9 2026-12-02\n"
        "swap 10 4 3725 2026-11-30 140 2026-12-14\n"
        "slide 4 4 120 2026-12-20 250 2026-12-21\n");
    MainWindow &window = *openWindow();

    QStringList rows;
    QString question;
    bool clearEnabledAfter = true;
    const auto readTable = [&rows](BestResultsDialog *dialog) {
        rows.clear();
        for (int row = 0; row < dialog->resultsTable->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < dialog->resultsTable->columnCount(); ++column)
                cells << dialog->resultsTable->item(row, column)->text();
            rows << cells.join(QLatin1Char('|'));
        }
    };
    const auto inDialog = [&](QWidget *modal) {
        auto *dialog = qobject_cast<BestResultsDialog *>(modal);
        if (!dialog)
            return false;
        readTable(dialog);
        QTimer::singleShot(0, dialog->clearButton, &QPushButton::click);
        return true;
    };
    const auto readAndClose = [&](QWidget *modal) {
        auto *dialog = qobject_cast<BestResultsDialog *>(modal);
        if (!dialog)
            return false;
        readTable(dialog);
        clearEnabledAfter = dialog->clearButton->isEnabled();
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return true;
    };
    const auto afterClear = [&](QWidget *modal) {
        auto *dialog = qobject_cast<BestResultsDialog *>(modal);
        if (!dialog)
            return false;
        clearEnabledAfter = dialog->clearButton->isEnabled();
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return true;
    };

    // Asked, and No keeps everything.
    {
        ModalScript script({inDialog, answer(QMessageBox::No, &question), afterClear});
        part<QAction>(window, "bestResultsAction")->trigger();
        QVERIFY(script.done());
    }
    const QLocale locale;
    const auto day = [&locale](int y, int m, int d) { return locale.toString(QDate(y, m, d), QLocale::ShortFormat); };
    QCOMPARE(rows,
        (QStringList {QStringLiteral("Swap|3 × 3|1:15|%1|9|%2").arg(day(2026, 12, 1), day(2026, 12, 2)),
            QStringLiteral("Swap|10 × 4|1:02:05|%1|140|%2").arg(day(2026, 11, 30), day(2026, 12, 14)),
            QStringLiteral("Slide|4 × 4|2:00|%1|250|%2").arg(day(2026, 12, 20), day(2026, 12, 21))}));
    QCOMPARE(question, QStringLiteral("Clear the best results of every board size?"));
    QVERIFY(clearEnabledAfter);
    QVERIFY(QFile::exists(path));

    // Yes clears the table and the file.
    {
        ModalScript script({inDialog, answer(QMessageBox::Yes), afterClear});
        part<QAction>(window, "bestResultsAction")->trigger();
        QVERIFY(script.done());
    }
    QVERIFY(!clearEnabledAfter);
    QVERIFY(!QFile::exists(path));
    {
        ModalScript script({readAndClose});
        part<QAction>(window, "bestResultsAction")->trigger();
        QVERIFY(script.done());
    }
    QVERIFY(rows.isEmpty());
    QVERIFY(!clearEnabledAfter);
}

int main(int argc, char **argv)
{
    // An offscreen screen larger than the usual board, so that pictures are
    // decoded for a board larger than the one played on.
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1600, "height": 1400}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    TilvaroApplication app(argc, argv);
    TestPersistence t;
    return QTest::qExec(&t, argc, argv);
}
void TestPersistence::emptyBoardAsksOnlyOnceTheStartFoundNothing()
{
    // Neither a save nor a picture in the data folder, nor one beside the
    // program: the board asks for a picture, but not before the start has
    // looked (the hint would flash on every start that finds one).
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/picture.png")));
    auto &window = *m_windows.emplace_back(std::make_unique<MainWindow>(std::nullopt));
    auto *board = part<BoardView>(window, "boardView");
    const auto colours = [&] {
        const QImage shot = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> seen;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                seen.insert(shot.pixel(x, y));
        return seen;
    };
    QCOMPARE(colours(), QSet<QRgb> {qRgb(255, 255, 255)});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(waitForLoads(window));
    QVERIFY(!part<QPushButton>(window, "startGameButton")->isEnabled());
    QVERIFY(colours().size() > 1);
}

#include "tst_persistence.moc"
