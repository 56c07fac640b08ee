// The main window: its widgets and menus, picture loading, and the windows it opens.
#include "app/mainwindow.h"

#include "app/gamemenu.h"
#include "app/helpmenu.h"
#include "app/playerquestions.h"
#include "app/windowfit.h"
#include "board/boardcountspinbox.h"
#include "board/boardtexts.h"
#include "board/boardview.h"
#include "board/statusline.h"
#include "common/appidentity.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "localization/customdialog.h"
#include "localization/languagetexts.h"
#include "picture/picture.h"
#include "picture/picturechooser.h"
#include "picture/picturedroptarget.h"
#include "picture/pictureloader.h"
#include "picture/pictureopendialog.h"
#include "picture/picturetransfer.h"
#include "picture/squarepartdialog.h"
#include "picture/startuppicture.h"
#include "session/gamesession.h"
#include "userdata/bestresults.h"
#include "userdata/bestresultsdialog.h"
#include "userdata/filewriter.h"
#include "userdata/recentpictures.h"
#include "userdata/rememberedchoices.h"
#include "userdata/savedgame.h"
#include "userdata/settings.h"
#include "userdata/userfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {
// Fixed layout, in pixels at 96 dpi (grown with the text by textScaled()).
constexpr int TopBarHeight = 34;
constexpr int StatusBarHeight = 19;
constexpr int StatusLabelWidth = 150;
constexpr int ControlMargin = 3;
constexpr QSize TopBarButtonSize(107, 28);
constexpr QSize SpinBoxSize(57, 22);
} // namespace

// What the start finds, gathered on the decoding thread.
struct StartupFound {
    SavedGameRead savedGame;
    std::exception_ptr savedGameError; // the save could not be read or set aside
    StartupPicture picture; // only looked for without a game to resume
};

MainWindow::MainWindow(std::optional<CheckTarget> updateCheck, QWidget *parent)
    : QMainWindow(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("mainWindow"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(appIdentity().title);
    // The load's result, an error box included, comes once the drop is
    // over, as does the question before a game is lost: the program the
    // file came from never waits on either.
    new PictureDropTarget(this, [this](const PictureFile &file) {
        QTimer::singleShot(0, this, guarded([this, file] {
            if (mayAbandonGame(game(), this))
                loadPicture(file);
        }));
    });
    m_loader = new PictureLoader([this](const PictureLoader::Apply &apply) { finishLoad(apply); }, this);
    m_outsidePictureWait = new QTimer(this);
    m_outsidePictureWait->setSingleShot(true);
    m_outsidePictureWait->setInterval(100);
    connect(m_outsidePictureWait, &QTimer::timeout, this, guarded([this] { openOutsidePictureWhenFree(); }));
    // Before everything that writes files; the last to go (see the
    // destructor), so that what they asked for is written.
    m_fileWriter = FileWriter::shared();
    connect(m_fileWriter.get(), &FileWriter::choiceNotKept, this,
        [this](const QString &message) { showNotice(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))); });
    m_session = new GameSession(appIdentity().dataFolder, *m_fileWriter, this);
    m_recentPictures = new RecentPicturesKeeper(appIdentity().dataFolder, *m_fileWriter, this);
    connect(m_recentPictures, &RecentPicturesKeeper::setAside, this, [this] {
        showNotice(translateText(QStringLiteral("The recent pictures could not be read and were set aside.")));
    });
    setupWidgets();
    setupStatusBar();
    setupMenus(std::move(updateCheck));
    connectSession();
    openAtRememberedSize();
}

void MainWindow::openAtRememberedSize()
{
    // Only the board grows and shrinks with the window: the menu, the top
    // bar and the status bar keep their heights.
    layout()->activate();
    const QSize fixedPart(
        0, menuBar()->sizeHint().height() + textScaled(this, TopBarHeight) + textScaled(this, StatusBarHeight));
    const QSize usual = fixedPart + QSize(BoardView::BoardSide, BoardView::BoardSide);
    openFittedToScreen(this, readRememberedWindowSize().value_or(usual), fixedPart);
    // The board has its size before the first picture is prepared for it.
    layout()->activate();
}

MainWindow::~MainWindow()
{
    // A decode works on copies, but hands its result to this window: the
    // one running is cancelled (it stops at its next read) and waited for
    // a bounded time.
    delete std::exchange(m_loader, nullptr);
    // The view must not draw a game that is being destroyed.
    boardView->setGame(nullptr);
    // What was asked to be written is written, a bounded time: a window
    // gone without closing (the end of a test) keeps its last move.
    m_fileWriter->finish(QuitWriteWaitMs);
    m_fileWriter.reset();
}

void MainWindow::setupWidgets()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *topBar = new QWidget(central);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setFixedHeight(textScaled(this, TopBarHeight));
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(textScaled(this, ControlMargin), 0, textScaled(this, ControlMargin), 0);
    bar->setSpacing(textScaled(this, 2 * ControlMargin));

    startGameButton = new QPushButton(translateText(QStringLiteral("Start Game")), topBar);
    startGameButton->setObjectName(QStringLiteral("startGameButton"));
    startGameButton->setFixedSize(textScaled(this, TopBarButtonSize));
    startGameButton->setEnabled(false);
    auto *loadPictureButton = new QPushButton(translateText(QStringLiteral("Load Picture...")), topBar);
    loadPictureButton->setObjectName(QStringLiteral("loadPictureButton"));
    loadPictureButton->setFixedSize(textScaled(this, TopBarButtonSize));
    auto *columnsLabel = new QLabel(translateText(QStringLiteral("Columns:")), topBar);
    columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
    columnsSpinBox = new BoardCountSpinBox(topBar);
    columnsSpinBox->setObjectName(QStringLiteral("columnsSpinBox"));
    auto *rowsLabel = new QLabel(translateText(QStringLiteral("Rows:")), topBar);
    rowsLabel->setObjectName(QStringLiteral("rowsLabel"));
    rowsSpinBox = new BoardCountSpinBox(topBar);
    rowsSpinBox->setObjectName(QStringLiteral("rowsSpinBox"));
    for (QSpinBox *spin : {columnsSpinBox, rowsSpinBox}) {
        spin->setValue(DefaultBoardCount);
        spin->setFixedSize(textScaled(this, SpinBoxSize));
    }
    if (const std::optional<BoardSize> remembered = m_session->rememberedSize()) {
        columnsSpinBox->setValue(remembered->columns);
        rowsSpinBox->setValue(remembered->rows);
    }
    columnsLabel->setBuddy(columnsSpinBox);
    rowsLabel->setBuddy(rowsSpinBox);
    for (QWidget *w : std::initializer_list<QWidget *> {
             startGameButton, loadPictureButton, columnsLabel, columnsSpinBox, rowsLabel, rowsSpinBox})
        bar->addWidget(w, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    column->addWidget(topBar);

    boardView = new BoardView(central);
    boardView->setObjectName(QStringLiteral("boardView"));
    boardView->setGame(&m_session->game(), &m_session->motion());
    // The start looks for a picture (or a saved game) once the window is up.
    boardView->setAwaitingPicture(true);
    column->addWidget(boardView);
    setCentralWidget(central);
    // Under the empty board's hint: the way to a picture at a glance.
    emptyBoardChooseButton = new QPushButton(translateText(QStringLiteral("Choose Picture...")), boardView);
    emptyBoardChooseButton->setObjectName(QStringLiteral("emptyBoardChooseButton"));
    auto *emptyBoard = new QVBoxLayout(boardView);
    // The board keeps the sizes it asks for itself.
    emptyBoard->setSizeConstraint(QLayout::SetNoConstraint);
    emptyBoard->addStretch(3);
    emptyBoard->addWidget(emptyBoardChooseButton, 0, Qt::AlignHCenter);
    emptyBoard->addStretch(2);
    emptyBoardChooseButton->hide();
    connect(emptyBoardChooseButton, &QPushButton::clicked, this, guarded([this] { openPictureChooser(); }));

    connect(startGameButton, &QPushButton::clicked, this, guarded([this] { askAndStartGame(); }));
    connect(loadPictureButton, &QPushButton::clicked, this, guarded([this] { choosePicture(); }));
    connect(
        boardView, &BoardView::tileClicked, this, [this](Cell cell) { runGuarded([&] { m_session->pick(cell); }); });
    connect(boardView, &BoardView::pictureClicked, this, [] { QApplication::beep(); });
    connect(boardView, &BoardView::dropPickRequested, this, guarded([this] { m_session->dropPick(); }));
    connect(boardView, &BoardView::tileDragged, this,
        [this](Cell from, Cell to) { runGuarded([&] { m_session->drag(from, to); }); });
    connect(boardView, &BoardView::tilePushed, this,
        [this](Cell focus, int dx, int dy) { runGuarded([&] { m_session->push(focus, dx, dy); }); });
    connect(boardView, &BoardView::tileTurned, this, [this](Cell cell) { runGuarded([&] { m_session->turn(cell); }); });
}

void MainWindow::setupStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(textScaled(this, StatusBarHeight));
    statusLabel = new StatusLine(statusBar());
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Wider only for a text that would not fit, such as long counts with hints.
    statusLabel->setMinimumWidth(textScaled(this, StatusLabelWidth));
    statusBar()->addWidget(statusLabel);
    announcer = new Announcer(statusBar());

    // Long notices are cut rather than widening the window; the tip
    // holds the whole text. Hidden while empty, so that the status bar
    // looks as it always did until there is something to say.
    noticeLabel = new QLabel(statusBar());
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(noticeLabel, 1);
    noticeLabel->hide();
}

void MainWindow::setupMenus(std::optional<CheckTarget> updateCheck)
{
    // The menu item does what the button would, and nothing while the
    // button is disabled (before any picture was loaded).
    new GameMenu(this, m_session, boardView,
        {[this] {
             if (startGameButton->isEnabled())
                 askAndStartGame();
         },
            [this] { choosePicture(); }, [this] { pastePicture(); }, [this] { showBestResults(); },
            [this] { openPictureChooser(); },
            [this] {
                if (mayAbandonGame(game(), this))
                    m_session->restart();
            }});
    addHelpMenu(this, std::move(updateCheck));
}

void MainWindow::connectSession()
{
    connect(m_session, &GameSession::gameChanged, this,
        [this](const Game &before, const Motion &motionBefore) { boardView->gameChanged(before, motionBefore); });
    connect(m_session, &GameSession::countsChanged, this, [this] { statusLabel->showGame(game()); });
    connect(m_session, &GameSession::gameChanged, this,
        [this](const Game &before) { announcer->announce(changeAnnouncement(before, game())); });
    connect(m_session, &GameSession::won, this, [this](const WinRecord &record) {
        m_recentPictures->gameWon(record.size);
        showWin(record);
    });
    // "You win!" is up by then, without a best: the notice line tells it.
    connect(m_session, &GameSession::lateWinRecord, this, [this](const WinRecord &record) {
        if (record.hints == 0 && record.improvement.any())
            showNotice(newBestText(record.size, record.improvement));
        if (!record.failure.isEmpty())
            showErrorBox(record.failure);
    });
    connect(m_session, &GameSession::failed, this, [](const QString &message) { showErrorBox(message); });
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        m_session->setPaused(true);
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    m_session->setPaused(true);
}

const Game &MainWindow::game() const
{
    return m_session->game();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_startupLoad == StartupLoad::BeforeShow) {
        // The picture and the saved game are read on another thread; started
        // before the first paint, that work competes with it for the
        // processor on a small machine, and the picture can't be on the
        // first frame anyway.
        m_startupLoad = StartupLoad::AfterFirstPaint;
        whenFirstPainted(this, guarded([this] {
            if (m_startupLoad == StartupLoad::AfterFirstPaint)
                loadStartupPicture();
        }));
    }
}

void MainWindow::loadStartupPicture()
{
    // The player's own picture first, then the game's.
    const QStringList pictures {
        appIdentity().dataFolder + QStringLiteral("picture.png"),
        appIdentity().programFolder + QStringLiteral("picture.png"),
    };
    const QString dataFolder = appIdentity().dataFolder;
    const QSize needed = boardView->largestPictureSize();
    const QDateTime now = QDateTime::currentDateTime();
    startLoad([this, pictures, dataFolder, needed, now](
                  const PictureLoader::Cancelled &cancelled) -> PictureLoader::Apply {
        StartupFound found;
        try {
            found.savedGame = readSavedGame(dataFolder, QSize(BoardView::BoardSide, BoardView::BoardSide), now);
        } catch (...) {
            found.savedGameError = std::current_exception();
        }
        if (!found.savedGame.saved)
            found.picture = readStartupPicture(pictures, needed, DecodeBounds {DecodeBounds().timeLimitMs, cancelled});
        return [this, found] { return applyStartup(found); };
    });
}

bool MainWindow::applyStartup(const StartupFound &found)
{
    // A save that can't be read is worth the error box; the start goes on
    // as without one.
    if (found.savedGameError)
        runGuarded([&] { std::rethrow_exception(found.savedGameError); });
    QStringList notes;
    if (!found.savedGame.setAside.isEmpty())
        notes << translateText(QStringLiteral("The saved game could not be read and was set aside."));
    if (found.savedGame.saved) {
        showNotice(notes.join(QLatin1Char(' ')));
        resumeSavedGame(*found.savedGame.saved);
        return true;
    }
    // The notice line holds one line.
    for (const QString &problem : found.picture.problems)
        notes << QString(problem).replace(QLatin1Char('\n'), QLatin1Char(' '));
    showNotice(notes.join(QLatin1Char(' ')));
    if (found.picture.picture.isNull())
        return false;
    showLoadedPicture(found.picture.picture);
    return true;
}

void MainWindow::loadPicture(const PictureSource &source)
{
    // Decoded before anything of the game is touched, so a picture that
    // can't be read leaves a running game, its clock and its counts exactly
    // as they were.
    const QSize needed = boardView->largestPictureSize();
    const bool squarePart = readUseSquarePart();
    startLoad([this, source, needed, squarePart](const PictureLoader::Cancelled &cancelled) -> PictureLoader::Apply {
        const DecodeBounds bounds {DecodeBounds().timeLimitMs, cancelled};
        const QImage decoded
            = squarePart ? decodePictureKeepingShape(source, needed, bounds) : decodePicture(source, needed, bounds);
        return [this, source, decoded, squarePart] {
            // Cancelling the square part cancels the load: nothing changes.
            const std::optional<QImage> shown = squarePart ? chooseSquarePart(decoded, this) : decoded;
            if (shown) {
                showLoadedPicture(*shown);
                rememberPlayed(source);
            }
            return shown.has_value();
        };
    });
}

void MainWindow::startLoad(PictureLoader::Work work)
{
    // A load asked for before the one at start began takes its place: it
    // would have overtaken it anyway.
    m_startupLoad = StartupLoad::Started;
    setCursor(Qt::BusyCursor);
    m_loader->load(std::move(work));
}

void MainWindow::finishLoad(const PictureLoader::Apply &apply)
{
    if (!m_loader->isBusy())
        unsetCursor();
    bool applied = false;
    if (apply)
        runGuarded([&] { applied = apply(); });
    boardView->setAwaitingPicture(isLoadingPicture());
    emptyBoardChooseButton->setVisible(!boardView->hasPicture() && !isLoadingPicture());
    emit pictureLoadFinished(applied);
    if (m_outsidePicture)
        QTimer::singleShot(0, this, guarded([this] { openOutsidePictureWhenFree(); }));
}

void MainWindow::showLoadedPicture(const QImage &decoded)
{
    // The notice stays until the next game: it may tell of a saved game set
    // aside just before the start-up picture loaded.
    boardView->setPicture(decoded);
    emptyBoardChooseButton->setVisible(decoded.isNull());
    m_recentPictures->otherPicturePlayed();
    startGameButton->setEnabled(true);
    m_session->clearForNewPicture();
}

void MainWindow::choosePicture()
{
    PictureOpenDialog dialog(this, PictureOpenDialog::pictureFilters());
    if (const QString folder = readRememberedPictureFolder(); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    writeRememberedPictureFolder(dialog.selectedFiles().first());
    if (mayAbandonGame(game(), this))
        loadPicture(dialog.selectedFiles().first());
}

void MainWindow::openPictureChooser()
{
    PictureChooser::Contents contents;
    const PictureChoices &choices = m_recentPictures->choices();
    contents.collection = collectionEntries(collectionFolder(appIdentity().programFolder));
    contents.recent = recentEntries(choices.recent, appIdentity().dataFolder);
    contents.group = choices.lastGroup;
    if (contents.group == PictureGroup::Collection && !choices.collectionPicture.isEmpty())
        contents.selected
            = QFile::encodeName(collectionFolder(appIdentity().programFolder) + choices.collectionPicture);
    PictureChooser chooser(std::move(contents), this);
    const bool accepted = chooser.exec() == QDialog::Accepted;
    m_recentPictures->setLastGroup(chooser.currentGroup());
    const std::optional<PictureChooser::Choice> choice = chooser.choice();
    if (!accepted || !choice)
        return;
    if (choice->group == PictureGroup::Collection)
        m_recentPictures->setCollectionPicture(QFileInfo(QFile::decodeName(choice->nativePath)).fileName());
    if (mayAbandonGame(game(), this))
        loadPicture(PictureFile {choice->nativePath});
}

void MainWindow::rememberPlayed(const PictureSource &source)
{
    const BoardSize size {columnsSpinBox->value(), rowsSpinBox->value()};
    const auto absolute = [](const QByteArray &path) {
        return path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
    };
    // The game's own pictures are always there to choose: they stay out of
    // the recent ones.
    const QByteArray collection = QFile::encodeName(collectionFolder(appIdentity().programFolder));
    const auto played = [&](const QByteArray &path) {
        if (!path.startsWith(collection))
            m_recentPictures->filePlayed(path, size);
    };
    if (const auto *path = std::get_if<QString>(&source))
        played(QFile::encodeName(QFileInfo(*path).absoluteFilePath()));
    else if (const auto *file = std::get_if<PictureFile>(&source))
        played(absolute(file->nativePath));
    else if (const auto *bytes = std::get_if<QByteArray>(&source))
        m_recentPictures->pastePlayed(*bytes, QImage(), size);
    else if (const auto *image = std::get_if<QImage>(&source))
        m_recentPictures->pastePlayed(QByteArray(), *image, size);
}

void MainWindow::comeForward()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::openPictureFromOutside(const QByteArray &nativePath)
{
    m_outsidePicture = nativePath;
    QTimer::singleShot(0, this, guarded([this] { openOutsidePictureWhenFree(); }));
}

void MainWindow::openOutsidePictureWhenFree()
{
    // A question already open covers a later picture too.
    if (!m_outsidePicture || m_askingAboutOutsidePicture)
        return;
    // The game to ask about is the one the start is still putting on the
    // board: finishLoad() comes back here.
    if (m_startupLoad == StartupLoad::BeforeShow || isLoadingPicture())
        return;
    if (QApplication::activeModalWidget()) {
        m_outsidePictureWait->start();
        return;
    }
    m_askingAboutOutsidePicture = true;
    // Whatever the answer, or an error in asking, it is for the latest
    // picture handed over while the question was open.
    const auto asked = qScopeGuard([this] { m_askingAboutOutsidePicture = false; });
    const bool yes = mayAbandonGame(game(), this);
    const std::optional<QByteArray> picture = std::exchange(m_outsidePicture, std::nullopt);
    if (yes && picture)
        loadPicture(PictureFile {*picture});
}

void MainWindow::pastePicture()
{
    const std::optional<PictureSource> source = pastedPicture(QGuiApplication::clipboard()->mimeData());
    if (!source)
        throw DecodeError(translateText(QStringLiteral("The clipboard holds no picture.")).toStdString());
    if (mayAbandonGame(game(), this))
        loadPicture(*source);
}

void MainWindow::startGame()
{
    const BoardGeometry geometry = boardView->geometryFor(columnsSpinBox->value(), rowsSpinBox->value());
    // The save keeps the picture as decoded, for the largest board: a game
    // resumed in a larger window is drawn as sharp as a fresh one.
    m_session->deal(geometry, boardView->shownPicture(), boardView->heldPicture());
    m_recentPictures->gameStarted(BoardSize {columnsSpinBox->value(), rowsSpinBox->value()});
    showNotice(QString());
    // The keys go to the new game: Space on the button would deal again.
    boardView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::askAndStartGame()
{
    if (mayAbandonGame(game(), this))
        startGame();
}

void MainWindow::resumeSavedGame(const SavedGame &saved)
{
    boardView->setPicture(saved.picture);
    columnsSpinBox->setValue(saved.game.geometry().columns);
    rowsSpinBox->setValue(saved.game.geometry().rows);
    m_session->resume(saved.game, boardView->shownPicture(), saved.stamp, saved.picture);
    startGameButton->setEnabled(true);
}

void MainWindow::showWin(const WinRecord &record)
{
    showWinBox(record, this, [this, record] {
        showNotice(record.resultsSetAside
                ? translateText(QStringLiteral("The best results could not be read and were set aside."))
                : QString());
        if (!record.failure.isEmpty())
            throw std::runtime_error(record.failure.toStdString());
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The game first: on a disk too slow for both, it is the one written.
    m_session->saveForLater();
    // The size the player left it at, not that of the maximised window.
    if (isVisible())
        writeRememberedWindowSize(isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    runGuarded([this] { finishWrites(); });
    QMainWindow::closeEvent(event);
}

void MainWindow::saveGameForLater()
{
    m_session->saveForLater();
    finishWrites();
}

void MainWindow::finishWrites()
{
    // The one wait of the window's thread for the disk: the program is
    // ending, and what could not be written is said.
    const QStringList failures = m_fileWriter->finish(QuitWriteWaitMs);
    if (!failures.isEmpty())
        throw OsError(EIO, failures.join(QLatin1Char('\n')).toStdString());
}

void MainWindow::showBestResults()
{
    const QString path = bestResultsPath(appIdentity().dataFolder);
    const LoadedBestResults loaded = loadBestResults(path, QDateTime::currentDateTime());
    if (!loaded.setAsidePath.isEmpty())
        showNotice(translateText(QStringLiteral("The best results could not be read and were set aside.")));
    BestResultsDialog dialog(
        loaded.results, [path] { removeFileIfPresent(path); }, this);
    dialog.exec();
}

void MainWindow::showNotice(const QString &text)
{
    noticeLabel->setText(text);
    noticeLabel->setToolTip(text);
    noticeLabel->setVisible(!text.isEmpty());
}
