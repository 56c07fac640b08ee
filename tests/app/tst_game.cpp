// Playing: Start Game, picking, the glide, the clock and the win, through the real window.
#include "app/appform.h"
#include "app/application.h"
#include "app/boardwidgets.h"
#include "app/gamestate.h"
#include "common/appglobals.h"
#include "modalcloser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// A picture whose every pixel differs from its neighbours, so any misplaced
// pixel shows.
QString makePicture(const QTemporaryDir &dir)
{
    // Moving one pixel right changes red by 7 and blue by 1, and one pixel down changes green by
    // 13 and blue by 1, each modulo 256. Pixel (1, 0) is (7, 0, 1) and pixel (0, 1) is (0, 13, 1).
    // The size equals the 600 x 600 board used in the geometry checks.
    QImage img(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    const QString path = dir.filePath(QStringLiteral("board.png"));
    img.save(path);
    return path;
}

// In the widget's own coordinates, as QTest::mouseClick() expects them.
QPoint centreOf(QWidget *w)
{
    return w->rect().center();
}

// Hidden tiles count too, so a tile that starts at home and isn't shown is still part of the C * R
// total.
int tilesOnPanel(const TAppForm &form)
{
    return int(form.GroupBox1->findChildren<PictureBox *>(Qt::FindDirectChildrenOnly).size()) - 1; // minus MyPicture
}

// Qt paints siblings in the order of the parent's child list, and raise() moves a widget to its
// end. A higher index therefore means drawn on top.
int childIndex(QWidget *w)
{
    return int(w->parentWidget()->children().indexOf(w));
}

// The cell (c, r) that currently holds the tile belonging home in (i, j).
QPoint cellHolding(int i, int j)
{
    for (int c = 1; c <= BoardColumns; ++c)
        for (int r = 1; r <= BoardRows; ++r)
            if (TileTable[c][r].HomeColumn == i && TileTable[c][r].HomeRow == j)
                return QPoint(c, r);
    // Cells count from 1, so the null point (0, 0) can't be a real cell and stands for "not
    // found".
    return QPoint();
}
} // namespace

// Plays on a new TAppForm per test, but the board itself lives in globals such as TileTable,
// FrameTable, MoveCount and ClickPhase, which Start Game fills. Cells must therefore be read after
// Button1Click(). ClickPhase is 1 while a first pick is awaited and 0 once a tile is picked. Most
// tests call PictureClick() and the timer handlers directly, so a glide advances by whole ticks
// under their control.
class TestGame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startGameBuildsShuffledBoard_data();
    void startGameBuildsShuffledBoard();
    void tilesShowTheirPartOfTheShownPicture();
    void solvedCellsAreSeamless();
    void firstPickFramesTileAndSwallowsRepeatClick();
    void adjacentGlideStepsAndSwaps();
    void cornerGlideDrawsBOverA();
    void clicksDuringGlideAreIgnored();
    void clockAndMoveStatus();
    void wholeGameThroughClicksWinsOnce();
    void loadDuringGlideStopsIt();
    void startGameDuringGlideReplacesBoard();
    void countsFromSpinBoxesAreLimited();

private:
    QTemporaryDir m_dir;
    QString m_picture;
    TAppForm *m_form = nullptr;
};

void TestGame::initTestCase()
{
    // Switched on before the first form is built, so that standard locations already point to Qt's
    // test folders when the form asks for them.
    QStandardPaths::setTestModeEnabled(true);
    m_picture = makePicture(m_dir);
}

void TestGame::init()
{
    m_form = new TAppForm;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The picture is loaded before any test presses Start Game, and the seed is set after it, so
    // loading can't influence the shuffle.
    m_form->ResimYukle(m_picture);
    seedRandom(20261214);
}

void TestGame::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

void TestGame::startGameBuildsShuffledBoard_data()
{
    // Covers the usual board, the smallest and largest ones, and one with unequal counts where
    // mixed-up columns and rows would show.
    QTest::addColumn<int>("C");
    QTest::addColumn<int>("R");
    QTest::newRow("4 x 4") << 4 << 4;
    QTest::newRow("2 x 2") << 2 << 2;
    QTest::newRow("7 x 3") << 7 << 3;
    QTest::newRow("10 x 10") << 10 << 10;
}

void TestGame::startGameBuildsShuffledBoard()
{
    QFETCH(int, C);
    QFETCH(int, R);
    m_form->Columns->setValue(C);
    m_form->Rows->setValue(R);
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    QCOMPARE(BoardColumns, C);
    QCOMPARE(BoardRows, R);
    QCOMPARE(tilesOnPanel(*m_form), C * R);
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 0"));
    QVERIFY(m_form->TimerElapsedTime->isActive());
    QVERIFY(m_form->ProgressBar1->isHidden());
    // The bar is hidden again after the deal, but its value remains at the number of tiles.
    QCOMPARE(m_form->ProgressBar1->value(), C * R);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The expected rectangles come from a geometry built here out of the requested counts, not
    // from anything the form stored.
    const BoardGeometry g {600, 600, C, R};
    QSet<QPair<int, int>> homes;
    for (int c = 1; c <= C; ++c) {
        for (int r = 1; r <= R; ++r) {
            const TileCell &cell = TileTable[c][r];
            QVERIFY(cell.Image && FrameTable[c][r]);
            QCOMPARE(cell.Image->geometry(), g.tileRect(c, r));
            QCOMPARE(FrameTable[c][r]->geometry(), g.frameRect(c, r));
            // Homes are collected in a set, which drops duplicates. Its size reaches C * R below
            // only if no two tiles share a home.
            homes.insert({cell.HomeColumn, cell.HomeRow});
            const bool home = cellAtHome(c, r);
            QVERIFY(!home || (c == C && r == R)); // only the last tile can start home
            // A tile in its own cell is hidden together with its frame, so the picture underneath
            // shows through.
            QCOMPARE(cell.Image->isHidden(), home);
            QCOMPARE(FrameTable[c][r]->isHidden(), home);
            QVERIFY(cell.Image->isEnabled());
        }
    }
    QCOMPARE(homes.size(), C * R);
    // Shape1 stays above every tile.
    for (int c = 1; c <= C; ++c)
        QVERIFY(childIndex(m_form->Shape1) > childIndex(TileTable[c][1].Image));
}

void TestGame::tilesShowTheirPartOfTheShownPicture()
{
    m_form->Columns->setValue(7);
    m_form->Rows->setValue(5);
    m_form->Button1Click();
    const QImage shown = m_form->MyPicture->shownBitmap();
    const BoardGeometry g {600, 600, 7, 5};
    for (int c = 1; c <= 7; ++c) {
        for (int r = 1; r <= 5; ++r) {
            const TileCell &cell = TileTable[c][r];
            // The part is taken from the tile's home cell, not from the cell it lies in after the
            // shuffle.
            const QRect part(g.sourceOrigin(cell.HomeColumn, cell.HomeRow), QSize(g.tileWidth(), g.tileHeight()));
            QCOMPARE(cell.Image->picture(), shown.copy(part));
        }
    }
}

void TestGame::solvedCellsAreSeamless()
{
    // Solve everything but one pair, then compare the board's pixels with the picture.
    m_form->Columns->setValue(4);
    m_form->Rows->setValue(4);
    m_form->Button1Click();
    // The last swap solves the board and opens the win box, which has to be closed for the loop to
    // go on.
    ModalCloser closer;
    QList<SeenBox> &seen = closer.seen;
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            // Cells are settled one after another: the tile that belongs in (i, j) is swapped in
            // from wherever it lies. Settled cells are not touched again, since later tiles come
            // from unsettled ones.
            const QPoint from = cellHolding(i, j);
            if (from == QPoint(i, j))
                continue;
            m_form->PictureClick(TileTable[i][j].Image);
            m_form->PictureClick(TileTable[from.x()][from.y()].Image);
            // The handler stops the timer itself on the last step, so this runs the glide to its
            // end without waiting for real time.
            while (m_form->TimerSwap->isActive())
                m_form->TimerSwapTimer();
        }
    }
    QCOMPARE(seen.size(), 1);
    // QImage comparison also looks at the format, so the grab is converted to RGB32 before it is
    // compared with the shown bitmap.
    const QImage board = m_form->GroupBox1->grab(QRect(0, 0, 600, 600)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(board, m_form->MyPicture->shownBitmap());
}

void TestGame::firstPickFramesTileAndSwallowsRepeatClick()
{
    m_form->Button1Click();
    PictureBox *a = TileTable[1][1].Image;
    // Holds for any shuffle on this board, because only the last cell can start with its own tile,
    // and a tile at home would be hidden and not clickable.
    QVERIFY(!cellAtHome(1, 1));
    QTest::mouseClick(a, Qt::LeftButton, {}, centreOf(a));
    QCOMPARE(int(ClickPhase), 0);
    QVERIFY(m_form->Shape1->isVisible());
    // The frame reaches one pixel beyond the tile on each side.
    QCOMPARE(m_form->Shape1->geometry(), a->geometry().adjusted(-1, -1, 1, 1));
    // The frame lies over A and takes its clicks: nothing happens.
    const QPoint onA = a->geometry().center();
    QWidget *hit = m_form->GroupBox1->childAt(onA);
    QCOMPARE(hit, static_cast<QWidget *>(m_form->Shape1));
    // The click goes to the widget that really lies on top at that point, with the position
    // converted from the panel's coordinates to its own.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(m_form->GroupBox1, onA));
    QCOMPARE(int(ClickPhase), 0);
    QCOMPARE(MoveCount, 0);
    QVERIFY(!m_form->TimerSwap->isActive());
}

void TestGame::adjacentGlideStepsAndSwaps()
{
    m_form->Button1Click();
    TileCell &a = TileTable[1][2];
    TileCell &b = TileTable[2][2];
    const QImage picA = a.Image->picture();
    const QImage picB = b.Image->picture();
    // Packs a home into one number for comparing; with at most 10 rows it stays unique, so column
    // 3, row 2 gives 302.
    const int homeA = a.HomeColumn * 100 + a.HomeRow;
    const int homeB = b.HomeColumn * 100 + b.HomeRow;
    m_form->PictureClick(a.Image);
    m_form->PictureClick(b.Image);
    QCOMPARE(MoveCount, 1);
    QVERIFY(m_form->TimerSwap->isActive());
    QVERIFY(m_form->Shape2->isVisible() && m_form->Shape3->isVisible());
    QCOMPARE(m_form->Shape2->geometry(), QRect(0, 151, 152, 152));
    QCOMPARE(m_form->Shape3->geometry(), QRect(151, 151, 152, 152));
    // Neighbouring cells lie 151 pixels apart, from 1 to 152, and one tick covers 4.53 of them.
    QVERIFY(std::fabs(GlideSpeed * GlideTick - 4.53) < 1e-9);

    m_form->TimerSwapTimer();
    // Positions are rounded to whole pixels: 5.53 becomes 6 and, for the other tile, 147.47
    // becomes 147.
    QCOMPARE(a.Image->pos(), QPoint(6, 152)); // 1 + 4.53
    QCOMPARE(b.Image->pos(), QPoint(147, 152)); // 152 - 4.53
    int ticks = 1;
    while (m_form->TimerSwap->isActive()) {
        m_form->TimerSwapTimer();
        ++ticks;
        // The limit ends the test if the glide should fail to stop.
        QVERIFY(ticks <= 40);
    }
    // 33 ticks cover 149.49 of the 151 pixels, so the 34th is the one that arrives.
    QCOMPARE(ticks, 34);
    // The tile widgets return to their own cells, and their pictures and homes are exchanged
    // instead. That is why the references a and b still name the same cells after the swap.
    QCOMPARE(a.Image->pos(), QPoint(1, 152));
    QCOMPARE(b.Image->pos(), QPoint(152, 152));
    QCOMPARE(a.Image->picture(), picB);
    QCOMPARE(b.Image->picture(), picA);
    QCOMPARE(a.HomeColumn * 100 + a.HomeRow, homeB);
    QCOMPARE(b.HomeColumn * 100 + b.HomeRow, homeA);
    QVERIFY(m_form->Shape2->isHidden() && m_form->Shape3->isHidden());
    QCOMPARE(int(ClickPhase), 1);
}

void TestGame::cornerGlideDrawsBOverA()
{
    m_form->Button1Click();
    PictureBox *a = TileTable[1][1].Image;
    PictureBox *b = TileTable[4][4].Image;
    // The last cell is the one that may start at home. Its tile would then be hidden, and there
    // would be no corner to glide from.
    if (cellAtHome(4, 4))
        QSKIP("this shuffle left the corner at home");
    m_form->PictureClick(a);
    m_form->PictureClick(b);
    // Both tiles travel equally far across and down, which makes the angle a quarter of pi.
    QVERIFY(std::fabs(GlideAngle - std::numbers::pi / 4) < 1e-12);
    QVERIFY(childIndex(b) > childIndex(a));
    for (int k = 0; k < 17; ++k)
        m_form->TimerSwapTimer();
    // They have crossed the middle of the diagonal, B on top.
    QVERIFY(a->x() > b->x());
    // childAt() returns the topmost visible child at a point, so this checks what the player sees
    // where the two tiles overlap.
    QWidget *top = m_form->GroupBox1->childAt(QPoint(300, 300));
    QCOMPARE(top, static_cast<QWidget *>(b));
}

void TestGame::clicksDuringGlideAreIgnored()
{
    m_form->Button1Click();
    m_form->PictureClick(TileTable[1][1].Image);
    m_form->PictureClick(TileTable[2][1].Image);
    m_form->TimerSwapTimer();
    PictureBox *other = TileTable[3][3].Image;
    QTest::mouseClick(other, Qt::LeftButton, {}, centreOf(other));
    // The phase is already back at 1 during the glide, so by itself it wouldn't keep out a new
    // first pick; the click must be refused all the same.
    QCOMPARE(int(ClickPhase), 1);
    QCOMPARE(MoveCount, 1);
    QVERIFY(m_form->Shape1->isHidden());
}

void TestGame::clockAndMoveStatus()
{
    m_form->Button1Click();
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 0"));
    m_form->PictureClick(TileTable[1][1].Image);
    m_form->PictureClick(TileTable[2][1].Image);
    // The move is shown as soon as the glide begins. The text ends in a space until the clock's
    // first second adds the part in brackets.
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 1 "));
    m_form->TimerElapsedTimeTimer();
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 1 (1 sec)"));
    m_form->TimerElapsedTimeTimer();
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 1 (2 sec)"));
}

void TestGame::wholeGameThroughClicksWinsOnce()
{
    m_form->Columns->setValue(3);
    m_form->Rows->setValue(3);
    QTest::mouseClick(m_form->Button1, Qt::LeftButton);
    ModalCloser closer;
    QList<SeenBox> &seen = closer.seen;
    int moves = 0;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const QPoint from = cellHolding(i, j);
            if (from == QPoint(i, j))
                continue;
            // Unsettled cells still show their tiles, which is what lets real mouse clicks reach
            // both. The target is picked first and the source second.
            PictureBox *target = TileTable[i][j].Image;
            PictureBox *source = TileTable[from.x()][from.y()].Image;
            QVERIFY(target->isVisible() && source->isVisible());
            QTest::mouseClick(target, Qt::LeftButton, {}, centreOf(target));
            QTest::mouseClick(source, Qt::LeftButton, {}, centreOf(source));
            ++moves;
            while (m_form->TimerSwap->isActive())
                m_form->TimerSwapTimer();
        }
    }
    // The form's count must equal the swaps made here. With nine tiles that is at most eight,
    // since the last tile falls into place with the one before.
    QCOMPARE(MoveCount, moves);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QStringLiteral("Tilvaro"));
    QCOMPARE(seen[0].text, QStringLiteral("You win!"));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].buttons, 1);
    QVERIFY(!m_form->TimerElapsedTime->isActive());
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r)
            QVERIFY(TileTable[c][r].Image->isHidden() && FrameTable[c][r]->isHidden());
    QVERIFY(m_form->StatusPanel->text().startsWith(QStringLiteral("Moves: %1").arg(moves)));
    // A click on the solved picture reaches the picture (a beep), not a tile.
    QCOMPARE(m_form->GroupBox1->childAt(QPoint(300, 300)), static_cast<QWidget *>(m_form->MyPicture));
    QTest::mouseClick(m_form->MyPicture, Qt::LeftButton, {}, QPoint(300, 300));
    // Leaves time for a second win box that might open late; the count must stay at one.
    QTest::qWait(50);
    QCOMPARE(seen.size(), 1);
}

void TestGame::loadDuringGlideStopsIt()
{
    m_form->Button1Click();
    PictureBox *a = TileTable[1][1].Image;
    PictureBox *b = TileTable[2][1].Image;
    const QImage picA = a->picture();
    m_form->PictureClick(a);
    m_form->PictureClick(b);
    for (int k = 0; k < 5; ++k)
        m_form->TimerSwapTimer();
    const QPoint midA = a->pos();
    // Loading stops both timers and hides the old tiles but doesn't delete them, so a and b can
    // still be examined below.
    m_form->ResimYukle(m_picture);
    QVERIFY(!m_form->TimerSwap->isActive());
    QVERIFY(!m_form->TimerElapsedTime->isActive());
    QCOMPARE(m_form->StatusPanel->text(), QString());
    QCOMPARE(int(ClickPhase), 1);
    QCOMPARE(MoveCount, 0);
    QVERIFY(a->isHidden() && b->isHidden());
    QVERIFY(m_form->Shape2->isHidden() && m_form->Shape3->isHidden());
    QCOMPARE(a->pos(), midA); // left where it was
    QCOMPARE(a->picture(), picA); // pictures not exchanged
    // A new deal must work directly after the broken-off glide, with nothing of it carried over.
    m_form->Button1Click();
    QCOMPARE(m_form->StatusPanel->text(), QStringLiteral("Moves: 0"));
}

void TestGame::startGameDuringGlideReplacesBoard()
{
    m_form->Button1Click();
    m_form->PictureClick(TileTable[1][1].Image);
    m_form->PictureClick(TileTable[3][2].Image);
    m_form->TimerSwapTimer();
    m_form->Columns->setValue(5);
    m_form->Button1Click();
    QVERIFY(!m_form->TimerSwap->isActive());
    QVERIFY(m_form->Shape2->isHidden() && m_form->Shape3->isHidden());
    // Only the columns were changed, so the new board is 5 x 4. Both counts show that the 16 tiles
    // and frames of the old board are gone.
    QCOMPARE(tilesOnPanel(*m_form), 5 * 4);
    QCOMPARE(int(m_form->GroupBox1->findChildren<BevelFrame *>().size()), 5 * 4);
    QCOMPARE(MoveCount, 0);
}

void TestGame::countsFromSpinBoxesAreLimited()
{
    // The text is written into the spin box's line edit directly, past its usual input checks.
    // Text that is no number ends up as the minimum of 2, while the 10 for the rows is taken as it
    // is.
    m_form->Columns->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
    m_form->Rows->setValue(10);
    m_form->Button1Click();
    QCOMPARE(BoardColumns, 2);
    QCOMPARE(BoardRows, 10);
}

int main(int argc, char **argv)
{
    // The form runs under the program's own application class here, where QTEST_MAIN would create
    // a plain QApplication.
    TilvaroApplication app(argc, argv);
    TestGame t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_game.moc"
