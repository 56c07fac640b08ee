// The main window and the game played on it.
#include "appform.h"

#include "about/aboutwindow.h"
#include "app/boardlogic.h"
#include "app/boardwidgets.h"
#include "app/gamestate.h"
#include "app/picture.h"
#include "app/versioninfo.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "feedback/feedbackwindow.h"
#include "localization/languagewindow.h"
#include "online/checker.h"
#include "online/settingsstore.h"
#include "online/updatenotice.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

// Runs a picture puzzle: a picture is cut into tiles, dealt to random cells, and the player swaps
// tiles two at a time until each is home. Loading a picture enables the start button; starting
// rebuilds the shared tables, which hold one tile and one frame per cell, counted from 1. Two
// clicks pick a pair, a timer glides them past each other, and then their pictures and home cells
// change places while the controls return to their own cells. Tiles at home are hidden, so the
// picture beneath shows, and the game is won when no frame is left showing.
TileCell TileTable[TableSize + 1][TableSize + 1];
BevelFrame *FrameTable[TableSize + 1][TableSize + 1];
// The part of the tables in use, which the loops over the board run to. Both tables must have been
// filled that far, or hold null, before these grow.
int BoardColumns = 10;
int BoardRows = 10;

// Index of the latest pick in the Picked arrays. It rests at 1, so the next click flips it to 0
// and counts as the first of a pair.
std::uint8_t ClickPhase = 1;
std::uint16_t PickedColumn[2];
std::uint16_t PickedRow[2];
// Where the two picked tiles stood when the glide began: the glide's targets, and the places the
// controls return to afterwards.
std::uint16_t StartLeftA, StartTopA, StartLeftB, StartTopB;
double GlideDistance = 0;
// Pixels per second. It is set to the distance between the two tiles, so a swap takes about one
// second however far apart they are.
double GlideSpeed = 0;
// Seconds per glide step, taken afresh from the timer's interval at the start of each glide.
double GlideTick = 0.03;
double GlideAngle = 0;
std::int32_t MoveCount = 0;
std::int32_t SecondCount = 0;
// Both halves of the status line are kept, so that a move and a clock tick can each renew their
// own half and show it beside the other.
QString MovesText;
QString TimeText;

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr int ClientWidth = 600;
// Less the status bar (19) and the top bar (34) this leaves 600 pixels, exactly the picture's
// height. A change to one of these needs a change to the others.
constexpr int ClientHeight = 653;
constexpr int TopBarHeight = 34;
constexpr int StatusBarHeight = 19;
constexpr int StatusPanelWidth = 150;
// Larger than the 600 x 600 area it sits in; the parent panel clips the rest.
constexpr int BoardPanelWidth = 657;
constexpr int BoardPanelHeight = 665;
constexpr int PictureSize = 600;
constexpr int ProgressBarHeight = 20;
constexpr int ControlMargin = 3;
constexpr int ProgressFrameMs = 16; // at most one progress-bar paint per frame

// Restores the normal cursor on every way out of Start Game.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore.
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// The order matters: FormCreate puts the placeholder tiles into a panel that setupWidgets makes,
// and it sizes the window once the menu bar is in place.
TAppForm::TAppForm(QWidget *parent)
    : QMainWindow(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("AppForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setupWidgets();
    setupMenus();
    setupTimers();
    FormCreate();
}

TAppForm::~TAppForm()
{
    // The tables outlive the window; they must not point at freed controls.
    Sifirla();
}

void TAppForm::setupWidgets()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(TopBarHeight);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(ControlMargin, 0, ControlMargin, 0);
    bar->setSpacing(2 * ControlMargin);

    Button1 = new QPushButton(QStringLiteral("Start Game"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(107, 28);
    // Stays off until ResimYukle has run once.
    Button1->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("Load Picture..."), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFixedSize(107, 28);
    Label1 = new QLabel(QStringLiteral("Columns:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Columns = new QSpinBox(Panel1);
    Columns->setObjectName(QStringLiteral("Columns"));
    Label2 = new QLabel(QStringLiteral("Rows:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Rows = new QSpinBox(Panel1);
    Rows->setObjectName(QStringLiteral("Rows"));
    for (QSpinBox *spin : {Columns, Rows}) {
        spin->setRange(2, MaxBoardCount);
        spin->setValue(4);
        spin->setFixedSize(57, 22);
    }
    Label1->setBuddy(Columns);
    Label2->setBuddy(Rows);
    for (QWidget *w : {static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button2), static_cast<QWidget *>(Label1),
             static_cast<QWidget *>(Columns), static_cast<QWidget *>(Label2), static_cast<QWidget *>(Rows)})
        bar->addWidget(w, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    column->addWidget(Panel1);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumSize(0, 0);
    // With its size hint ignored the panel takes whatever height is left, so it can give up 20
    // pixels while the progress bar shows without the fixed window growing.
    Panel2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(Panel2, 1);

    GroupBox1 = new QWidget(Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, BoardPanelWidth, BoardPanelHeight);

    // Made before the shapes, frames and tiles, so it lies at the bottom of the stack and shows
    // wherever a tile is hidden.
    MyPicture = new PictureBox(GroupBox1);
    MyPicture->setObjectName(QStringLiteral("MyPicture"));
    MyPicture->setGeometry(0, 0, PictureSize, PictureSize);
    connect(MyPicture, &PictureBox::clicked, this, &TAppForm::MyPictureClick);

    // Shape1 outlines the first pick and has no fill, so the tile shows through it. Shape2 and
    // Shape3 are filled white and mark the two places a swap starts from; tiles made later lie
    // above them.
    Shape1 = new ShapeRect(QPen(Qt::red), Qt::NoBrush, GroupBox1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape2 = new ShapeRect(QPen(Qt::black, 1), QBrush(Qt::white), GroupBox1);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape3 = new ShapeRect(QPen(Qt::black, 1), QBrush(Qt::white), GroupBox1);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    for (ShapeRect *s : {Shape1, Shape2, Shape3})
        s->hide();

    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(ProgressBarHeight);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    column->addWidget(ProgressBar1);

    central->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusPanel = new QLabel(QStringLiteral("Moves: 0"), StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFixedWidth(StatusPanelWidth);
    StatusBar1->addWidget(StatusPanel);
    setStatusBar(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, &TAppForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TAppForm::Button2Click);
}

void TAppForm::setupMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("Game"));
    File1->setObjectName(QStringLiteral("File1"));
    StartGame1 = File1->addAction(QStringLiteral("Start Game"), this, &TAppForm::StartGame1Click);
    LoadPicture1 = File1->addAction(QStringLiteral("Load Picture..."), this, &TAppForm::LoadPicture1Click);
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"), this, &TAppForm::Exit1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help2 = Help1->addAction(QStringLiteral("Online Help"), this, &TAppForm::Help2Click);
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help2->setShortcutContext(Qt::ApplicationShortcut);
    N3 = Help1->addSeparator();
    UpdateNotifications1 = Help1->addAction(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    // Off until TimerCheckerTimer sees that the checker has finished, because only then is the
    // stored setting known.
    UpdateNotifications1->setEnabled(false);
    // The toggle is handled by UpdateNotifications1Click from the current
    // check mark, so the action must not flip the mark by itself first.
    connect(UpdateNotifications1, &QAction::triggered, this, [this] {
        UpdateNotifications1->setChecked(!UpdateNotifications1->isChecked());
        UpdateNotifications1Click();
    });
    UpdateNotificationsBar = Help1->addSeparator();
    Language1 = Help1->addAction(QStringLiteral("Language..."), this, &TAppForm::Language1Click);
    Language1->setVisible(false);
    SendFeedback1 = Help1->addAction(QStringLiteral("Send &Feedback..."), this, &TAppForm::SendFeedback1Click);
    About1 = Help1->addAction(QStringLiteral("&About..."), this, &TAppForm::About1Click);

    StartGame1->setObjectName(QStringLiteral("StartGame1"));
    LoadPicture1->setObjectName(QStringLiteral("LoadPicture1"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Help2->setObjectName(QStringLiteral("Help2"));
    UpdateNotifications1->setObjectName(QStringLiteral("UpdateNotifications1"));
    Language1->setObjectName(QStringLiteral("Language1"));
    SendFeedback1->setObjectName(QStringLiteral("SendFeedback1"));
    About1->setObjectName(QStringLiteral("About1"));

    // QIcon finds the @2x picture beside each one for high-density screens.
    Exit1->setIcon(QIcon(QStringLiteral(":/icons/exit.png")));
    Help2->setIcon(QIcon(QStringLiteral(":/icons/help.png")));
    Language1->setIcon(QIcon(QStringLiteral(":/icons/flag.png")));
    SendFeedback1->setIcon(QIcon(QStringLiteral(":/icons/feedback.png")));
    About1->setIcon(QIcon(QStringLiteral(":/icons/about.png")));
}

void TAppForm::setupTimers()
{
    TimerElapsedTime = new QTimer(this);
    TimerElapsedTime->setInterval(1000);
    connect(TimerElapsedTime, &QTimer::timeout, this, &TAppForm::TimerElapsedTimeTimer);
    // Drives the glide. Precise, because a coarse Qt timer may stray by some five percent, which
    // would make the steps uneven.
    TimerSwap = new QTimer(this);
    TimerSwap->setInterval(30);
    TimerSwap->setTimerType(Qt::PreciseTimer);
    connect(TimerSwap, &QTimer::timeout, this, &TAppForm::TimerSwapTimer);
    TimerChecker = new QTimer(this);
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    // The only timer that runs from the start; the other two wait for a game and for a swap.
    TimerChecker->start();
}

// Sets up the application's identity first, since the first showing, the help address and the
// About window read it later. Then it seeds the random numbers the shuffle draws on, fills the
// tables with placeholders and centres the window.
void TAppForm::FormCreate()
{
    const QString exe = QCoreApplication::applicationFilePath();
    TEXEVersionData data;
    try {
        readVersionData(exe, data);
    } catch (const std::exception &) {
        // Without a readable note the names stay empty; the window still works.
    }
    AppIdentity id;
    id.companyName = data.CompanyName;
    id.productName = data.ProductName;
    id.version = formatAppVersion(readFileVersionMS(exe));
    id.title = id.companyName + QStringLiteral(" - ") + id.productName;
    id.dataFolder = chooseDataFolder(QCoreApplication::applicationDirPath(), id.companyName, id.productName);
    setAppIdentity(id);
    setWindowTitle(id.title);

    seedRandomFromClock();
    ClickPhase = 1;
    createPlaceholders();

    // Ties the window to the size its contents ask for, so the user can't resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The window has not been shown yet, so its size must be settled before it can be used for
        // centring.
        adjustSize();
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Fills the tables with hidden controls, so that code looping over the board before the first game
// finds real ones. They are not connected to PictureClick, and Button1Click deletes them through
// Sifirla. MaxBoardCount must not exceed TableSize, or the writes would run past the tables.
void TAppForm::createPlaceholders()
{
    for (int c = 1; c <= MaxBoardCount; ++c) {
        for (int r = 1; r <= MaxBoardCount; ++r) {
            auto *frame = new BevelFrame(GroupBox1);
            frame->hide();
            FrameTable[c][r] = frame;
            auto *image = new PictureBox(GroupBox1);
            image->hide();
            TileTable[c][r].Image = image;
        }
    }
    BoardColumns = MaxBoardCount;
    BoardRows = MaxBoardCount;
}

// A window can be shown more than once, for example after being hidden, but the starting picture
// must load only the first time; a later load would end a running game. The flag is set before
// FormShow, so it holds even if loading fails.
void TAppForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TAppForm::FormShow()
{
    // The folder is joined without a separator, so dataFolder has to end in one. A picture here
    // wins over the one beside the program.
    const QString inData = appIdentity().dataFolder + QStringLiteral("picture.png");
    const QString besideExe = QCoreApplication::applicationDirPath() + QStringLiteral("/picture.png");
    if (QFileInfo::exists(inData))
        ResimYukle(inData);
    else if (QFileInfo::exists(besideExe))
        ResimYukle(besideExe);
}

// The first entry covers all kinds and is the one Button2Click selects, so it has to stay first.
QStringList TAppForm::PictureFilters()
{
    return {
        QStringLiteral("All (*.gif *.png *.jpg *.jpeg *.bmp)"),
        QStringLiteral("GIF Image (*.gif)"),
        QStringLiteral("Portable Network Graphics (*.png)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
    };
}

// Lower-cases the name and turns spaces into hyphens, so "My Game" becomes "my-game"; other
// characters stay as they are.
QString TAppForm::HelpUrl(const QString &productName)
{
    QString slug = productName.toLower();
    slug.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("http://%1/help/%2/").arg(QString::fromLatin1(BuildConfig::WebHost), slug);
}

// Loads a picture and ends the current game. The new picture shows whole, with no tiles over it,
// until Start Game cuts it up.
void TAppForm::ResimYukle(const QString &dosyaadi)
{
    // Decode before touching the game, so a file that can't be read leaves a
    // running game, its clock and its counts exactly as they were.
    const PictureFormat format = pictureFormatFromKey(pictureFormatKey(dosyaadi));
    QImage decoded;
    // The target size is in device pixels: a 600 x 600 box at a ratio of 2 asks for 1200 x 1200.
    if (format != PictureFormat::None)
        decoded = decodePicture(dosyaadi, format, MyPicture->size() * devicePixelRatioF());

    // Both timers stop before the counts are cleared, so no late tick can move a tile or write to
    // the status line.
    TimerSwap->stop();
    TimerElapsedTime->stop();
    MoveCount = 0;
    SecondCount = 0;
    setStatus(QString());
    // Forgets a half-made pair, so the next click on a tile is a first pick again.
    ClickPhase = 1;
    Shape1->hide();
    Shape2->hide();
    Shape3->hide();

    if (format != PictureFormat::None)
        MyPicture->setPicture(decoded);

    Button1->setEnabled(true);
    // The old tiles are only hidden; they stay in the tables until Sifirla deletes them.
    for (int c = 1; c <= BoardColumns; ++c) {
        for (int r = 1; r <= BoardRows; ++r) {
            if (TileTable[c][r].Image)
                TileTable[c][r].Image->hide();
            if (FrameTable[c][r])
                FrameTable[c][r]->hide();
        }
    }
}

// Empties both tables over their full size, not just the current board, because the placeholders
// or an earlier board may have filled more cells. Deleting a control also takes it out of its
// parent, so Qt does not delete it a second time.
void TAppForm::Sifirla()
{
    for (int c = 1; c <= TableSize; ++c) {
        for (int r = 1; r <= TableSize; ++r) {
            if (PictureBox *image = TileTable[c][r].Image) {
                // Cleared before the delete, so the table never holds a pointer to a freed
                // control.
                TileTable[c][r].Image = nullptr;
                delete image;
            }
            if (BevelFrame *frame = FrameTable[c][r]) {
                FrameTable[c][r] = nullptr;
                delete frame;
            }
        }
    }
}

void TAppForm::setStatus(const QString &text)
{
    StatusPanel->setText(text);
}

// Builds a new board from the loaded picture and the two spin boxes. The old board goes first,
// then each tile is cut out and placed while clicks on it are disabled, and the clock starts only
// when the finished board is shown.
void TAppForm::Button1Click()
{
    BusyCursor busy;
    // The event processing below still delivers timer events, so the glide and the clock must be
    // stopped before the tiles are deleted.
    TimerSwap->stop();
    TimerElapsedTime->stop();
    Sifirla();
    setStatus(QString());
    // Let the window repaint without the old board; user input waits, so no
    // click can reach a half-built board.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QImage work = MyPicture->picture();
    // With no picture loaded the board is cut from a plain white one.
    if (work.isNull()) {
        work = QImage(MyPicture->size(), QImage::Format_RGB32);
        work.fill(Qt::white);
    }
    stretchBitmap(work, MyPicture->width(), MyPicture->height());
    const BoardGeometry geo {
        work.width(), work.height(), parseBoardCount(Columns->cleanText()), parseBoardCount(Rows->cleanText())};
    // Set only after Sifirla has emptied the tables, so loops over the new size meet null or a new
    // tile, not a leftover of the old board.
    BoardColumns = geo.C;
    BoardRows = geo.R;

    MoveCount = 0;
    SecondCount = 0;
    MovesText = formatMovesText(MoveCount);
    TimeText.clear();
    ClickPhase = 1;
    setStatus(MovesText);

    ProgressBar1->setValue(0);
    // A 4 x 4 board makes 16 steps, one for each tile.
    ProgressBar1->setMaximum(geo.C * geo.R);
    ProgressBar1->show();
    Shape1->hide();
    Shape2->hide();
    Shape3->hide();

    int built = 0;
    QElapsedTimer sinceShown;
    sinceShown.start();
    PlacementMarks marks;
    const QSize tileSize(geo.tileWidth(), geo.tileHeight());
    // Here i and j name the tile's home, the part of the picture it shows, while cell is where the
    // shuffle puts it.
    for (int i = 1; i <= geo.C; ++i) {
        for (int j = 1; j <= geo.R; ++j) {
            const CellPos cell = drawCell(i, j, geo.C, geo.R, marks, randomInt);
            // Marks the cell as used for later draws. Each cell must be drawn exactly once: a
            // second tile would overwrite the first one's pointer, and a cell left out would be
            // null in the loop that enables the tiles.
            marks.taken[cell.c][cell.r] = true;
            // QProgressBar::setValue repaints at once; on a real display
            // that is a paint and a round trip to the X server per tile, so
            // move the bar at most once per frame.
            ++built;
            if (sinceShown.elapsed() >= ProgressFrameMs) {
                ProgressBar1->setValue(built);
                sinceShown.restart();
            }

            // Made before its tile, so the tile lies above its frame.
            auto *frame = new BevelFrame(GroupBox1);
            FrameTable[cell.c][cell.r] = frame;
            auto *image = new PictureBox(GroupBox1);
            TileTable[cell.c][cell.r].Image = image;
            image->setGeometry(geo.tileRect(cell.c, cell.r));
            // The home travels with the picture; refreshBoard depends on it to tell whether the
            // tile has arrived.
            TileTable[cell.c][cell.r].HomeColumn = i;
            TileTable[cell.c][cell.r].HomeRow = j;
            connect(image, &PictureBox::clicked, this, [this, image] { PictureClick(image); });
            // Keeps the tile from taking clicks until the whole board stands.
            image->setEnabled(false);
            frame->setGeometry(geo.frameRect(cell.c, cell.r));

            QImage tile(tileSize, QImage::Format_RGB32);
            copyTileBlock(work, geo.sourceOrigin(i, j), tile);
            image->setPicture(tile);
            // Each new control goes on top of the stack, so the outline has to be raised again.
            Shape1->raise();
        }
    }
    // Fills the bar, since the last tiles may have fallen within one frame and not been shown.
    ProgressBar1->setValue(ProgressBar1->maximum());
    for (int c = 1; c <= geo.C; ++c)
        for (int r = 1; r <= geo.R; ++r)
            TileTable[c][r].Image->setEnabled(true);
    // Show the new board in one go: each control shown on its own makes Qt
    // ask the X server where the pointer is (a round trip per control while
    // the pointer is over the window). Nothing is painted in between.
    GroupBox1->hide();
    refreshBoard();
    GroupBox1->show();
    TimerElapsedTime->start();
    ProgressBar1->hide();
}

// Hides each tile that is home, with its frame, and shows the others. Hiding uncovers the big
// picture, and a hidden tile can no longer be picked. Call it after every change to the home
// cells.
void TAppForm::refreshBoard()
{
    for (int c = 1; c <= BoardColumns; ++c) {
        for (int r = 1; r <= BoardRows; ++r) {
            const bool visible = !cellAtHome(c, r);
            if (FrameTable[c][r])
                FrameTable[c][r]->setVisible(visible);
            if (TileTable[c][r].Image)
                TileTable[c][r].Image->setVisible(visible);
        }
    }
}

// Reads the frames, not the home cells, so refreshBoard must have run since the last swap.
// isHidden tells a frame's own state; isVisible would also be false whenever a parent is hidden.
bool TAppForm::boardSolved() const
{
    for (int c = 1; c <= BoardColumns; ++c)
        for (int r = 1; r <= BoardRows; ++r)
            if (FrameTable[c][r] && !FrameTable[c][r]->isHidden())
                return false;
    return true;
}

void TAppForm::Button2Click()
{
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(PictureFilters());
    dialog.selectNameFilter(PictureFilters().first());
    dialog.resize(760, 480);
    // Cancelling leaves the running game as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ResimYukle(dialog.selectedFiles().first());
}

void TAppForm::StartGame1Click()
{
    // The menu item has no disabled state of its own here, so the button's state decides for both.
    if (Button1->isEnabled())
        Button1->click();
}

void TAppForm::LoadPicture1Click()
{
    Button2->click();
}

void TAppForm::Exit1Click()
{
    QCoreApplication::quit();
}

void TAppForm::Help2Click()
{
    QDesktopServices::openUrl(QUrl(HelpUrl(appIdentity().productName)));
}

// Expects the check mark as it was before the click: a ticked item is cleared and notices go off,
// a clear one is ticked and they go on.
void TAppForm::UpdateNotifications1Click()
{
    if (UpdateNotifications1->isChecked()) {
        UpdateNotifications1->setChecked(false);
        turnUpdateNoticesOff();
    } else {
        UpdateNotifications1->setChecked(true);
        turnUpdateNoticesOn();
    }
}

void TAppForm::Language1Click()
{
    // A new window each time; a confirmed choice comes back through SetLanguageFile.
    LanguageWindow form(this, [this](const QString &fileName) { SetLanguageFile(fileName); });
    form.exec();
}

void TAppForm::SendFeedback1Click()
{
    // A new window each time; it is destroyed when it closes.
    (new FeedbackWindow(this))->exec();
}

void TAppForm::About1Click()
{
    // A new window each time; it frees itself when it closes.
    (new AboutWindow(this))->exec();
}

void TAppForm::SetLanguageFile(const QString &)
{
    // No language is ever activated: every text stays English.
}

// The picture gets a click only where no tile covers it: on a solved cell, or with no board in
// play.
void TAppForm::MyPictureClick()
{
    QApplication::beep();
}

// Shared by the whole program, so the checker is started once, not once per window.
std::int32_t CheckerStarted = 0;

// The first tick starts the checker and later ones poll, once a second, until it is done. The
// timer then stops itself, so the result is taken up only once.
void TAppForm::TimerCheckerTimer()
{
    if (CheckerStarted == 0) {
        CheckerStarted = 1;
        // Frees itself when it has finished; nothing here keeps it.
        (new TChecker)->start();
        return;
    }
    // The acquire load keeps the reads of the checker's results below from happening before the
    // flag is seen set.
    if (!CheckerDone.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    if (ShowUpdateValue == 0)
        UpdateNotifications1->setChecked(false);
    if (UpdateAvailable)
        new UpdateNotice(LatestVersion, DownloadUrl, this); // shows itself, and is only hidden when closed
}

// Handles both picks of a pair. The first outlines the tile and returns; the second counts a move,
// notes where both tiles stand and starts the glide that TimerSwapTimer carries out.
void TAppForm::PictureClick(PictureBox *Sender)
{
    // A glide reads the picked cells at every step, so a new pick must wait until it has ended.
    if (TimerSwap->isActive())
        return;
    ClickPhase = std::uint8_t((ClickPhase + 1) % 2);
    bool found = false;
    // The sender is only a control, so its cell is looked up in the table. Controls never change
    // cells, which is why the cell found is also its place on the screen.
    for (int c = 1; c <= BoardColumns && !found; ++c) {
        for (int r = 1; r <= BoardRows && !found; ++r) {
            if (TileTable[c][r].Image == Sender) {
                PickedColumn[ClickPhase] = std::uint16_t(c);
                PickedRow[ClickPhase] = std::uint16_t(r);
                found = true;
            }
        }
    }
    if (!found)
        return;
    TileCell &a = TileTable[PickedColumn[0]][PickedRow[0]];
    if (ClickPhase == 0) {
        Shape1->raise();
        // One pixel larger on each side, so the outline runs around the tile instead of over it.
        Shape1->setGeometry(a.Image->geometry().adjusted(-1, -1, 1, 1));
        Shape1->show();
        return;
    }
    TileCell &b = TileTable[PickedColumn[1]][PickedRow[1]];
    StartLeftA = std::uint16_t(a.Image->x());
    StartTopA = std::uint16_t(a.Image->y());
    StartLeftB = std::uint16_t(b.Image->x());
    StartTopB = std::uint16_t(b.Image->y());
    GlideDistance = pointDistance(StartLeftA, StartTopA, StartLeftB, StartTopB);
    ++MoveCount;
    MovesText = formatMovesText(MoveCount);
    setStatus(statusText(MovesText, TimeText));
    Shape1->hide();
    // The position is kept as a fraction because a control can stand only on whole pixels;
    // rounding at each step would add up and bend the path.
    a.GlideX = a.Image->x();
    a.GlideY = a.Image->y();
    b.GlideX = b.Image->x();
    b.GlideY = b.Image->y();
    GlideSpeed = GlideDistance;
    Shape2->setGeometry(a.Image->geometry().adjusted(-1, -1, 1, 1));
    Shape3->setGeometry(b.Image->geometry().adjusted(-1, -1, 1, 1));
    Shape2->show();
    Shape3->show();
    // The direction from the first tile to the second; the second one travels the same line
    // backwards.
    GlideAngle = directionAngle(b.Image->x() - a.Image->x(), b.Image->y() - a.Image->y());
    // Comes after the shapes are shown, so that both moving tiles pass above the rest of the
    // board.
    raiseGlidingTiles();
    GlideTick = TimerSwap->interval() / 1000.0;
    TimerSwap->start();
}

void TAppForm::raiseGlidingTiles()
{
    TileTable[PickedColumn[0]][PickedRow[0]].Image->raise();
    TileTable[PickedColumn[1]][PickedRow[1]].Image->raise();
}

// One step of the glide. Until the first tile reaches the second one's place both move by the same
// amount in opposite directions; on arrival the swap itself is carried out.
void TAppForm::TimerSwapTimer()
{
    TileCell &a = TileTable[PickedColumn[0]][PickedRow[0]];
    TileCell &b = TileTable[PickedColumn[1]][PickedRow[1]];
    // The tables may have been emptied since the pick; then there is nothing left to move.
    if (!a.Image || !b.Image) {
        TimerSwap->stop();
        return;
    }
    const double d = pointDistance(a.Image->x(), a.Image->y(), StartLeftB, StartTopB);
    if (glideArrives(GlideSpeed, GlideTick, d)) {
        // The controls go back to where they started and exchange their pictures instead. The eye
        // sees two tiles trade places, while each table entry still matches its cell on the
        // screen.
        a.Image->move(StartLeftA, StartTopA);
        b.Image->move(StartLeftB, StartTopB);
        a.Image->swapPicture(*b.Image);
        // The homes must follow the pictures before refreshBoard compares them with the cells.
        std::swap(a.HomeColumn, b.HomeColumn);
        std::swap(a.HomeRow, b.HomeRow);
        // Stopped before the message box below, whose own event loop would otherwise deliver more
        // glide steps.
        TimerSwap->stop();
        Shape2->hide();
        Shape3->hide();
        raiseGlidingTiles();
        refreshBoard();
        if (boardSolved()) {
            // Stopped first, so the clock does not run on while the message is open.
            TimerElapsedTime->stop();
            QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), QStringLiteral("You win!"),
                QMessageBox::Ok, this);
            box.exec();
        }
        return;
    }
    // Pixels for this step: tiles 150 apart move 4.5 at each 0.03 second tick, about 33 ticks in
    // all.
    const double s = GlideSpeed * GlideTick;
    GlideMotion ma {a.GlideX, a.GlideY};
    ma.advance(GlideAngle, s, +1);
    a.GlideX = ma.x;
    a.GlideY = ma.y;
    a.Image->move(ma.rounded());
    GlideMotion mb {b.GlideX, b.GlideY};
    mb.advance(GlideAngle, s, -1);
    b.GlideX = mb.x;
    b.GlideY = mb.y;
    b.Image->move(mb.rounded());
}

void TAppForm::TimerElapsedTimeTimer()
{
    // Counts ticks, not measured time; the clock runs only between the start of a game and its end
    // or the next picture.
    ++SecondCount;
    TimeText = formatTimeText(SecondCount);
    setStatus(statusText(MovesText, TimeText));
}
