// The main window and the game played on it.
#include "app/mainwindow.h"

#include "about/aboutwindow.h"
#include "board/boardtexts.h"
#include "board/boardview.h"
#include "board/keyhold.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "feedback/feedbackwindow.h"
#include "localization/languagechoice.h"
#include "localization/languagetexts.h"
#include "localization/languagewindow.h"
#include "online/updatenotice.h"
#include "picture/picture.h"
#include "picture/pictureopendialog.h"
#include "picture/picturetransfer.h"
#include "picture/startuppicture.h"
#include "startup/languagestartup.h"
#include "userdata/bestresultsdialog.h"
#include "userdata/rememberedchoices.h"
#include "userdata/settingsstore.h"
#include "userdata/userfiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <limits>

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr int TopBarHeight = 34;
constexpr int StatusBarHeight = 19;
constexpr int StatusLabelWidth = 150;
constexpr int ControlMargin = 3;
constexpr QSize TopBarButtonSize(107, 28);
constexpr QSize SpinBoxSize(57, 22);
constexpr int ClockTickMs = 1000;
// The update check starts this long after the window, out of the start's way.
constexpr int UpdateCheckDelayMs = 1000;

// Only ever a copy: accepting a move would let the program the file came
// from delete it.
void acceptAsCopy(QDropEvent *event, bool picture)
{
    if (picture && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
} // namespace

// What the start finds, gathered on the decoding thread.
struct StartupFound {
    SavedGameRead savedGame;
    std::exception_ptr savedGameError; // the save could not be read or set aside
    StartupPicture picture; // only looked for without a game to resume
};

MainWindow::MainWindow(std::optional<CheckTarget> updateCheck, QWidget *parent)
    : QMainWindow(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_updateCheckTarget(std::move(updateCheck))
{
    setObjectName(QStringLiteral("mainWindow"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(appIdentity().title);
    setAcceptDrops(true);
    m_decoder.setMaxThreadCount(1);
    setupWidgets();
    setupMenus();
    setupTimers();
    setupBeyondBasics();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOnScreen(this, ScreenArea::Available);
}

MainWindow::~MainWindow()
{
    // A decode works on copies, but hands its result to this window: drop
    // those not begun, and wait for the one running, which the decoder's
    // limits keep to about a second.
    m_latestLoad = std::numeric_limits<quint64>::max();
    m_decoder.clear();
    m_decoder.waitForDone();
    // The view must not draw a game that is being destroyed.
    boardView->setGame(nullptr);
}

void MainWindow::setupWidgets()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topBar = new QWidget(central);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setFixedHeight(TopBarHeight);
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(ControlMargin, 0, ControlMargin, 0);
    bar->setSpacing(2 * ControlMargin);

    startGameButton = new QPushButton(translateText(QStringLiteral("Start Game")), topBar);
    startGameButton->setObjectName(QStringLiteral("startGameButton"));
    startGameButton->setFixedSize(TopBarButtonSize);
    startGameButton->setEnabled(false);
    loadPictureButton = new QPushButton(translateText(QStringLiteral("Load Picture...")), topBar);
    loadPictureButton->setObjectName(QStringLiteral("loadPictureButton"));
    loadPictureButton->setFixedSize(TopBarButtonSize);
    columnsLabel = new QLabel(translateText(QStringLiteral("Columns:")), topBar);
    columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
    columnsSpinBox = new QSpinBox(topBar);
    columnsSpinBox->setObjectName(QStringLiteral("columnsSpinBox"));
    rowsLabel = new QLabel(translateText(QStringLiteral("Rows:")), topBar);
    rowsLabel->setObjectName(QStringLiteral("rowsLabel"));
    rowsSpinBox = new QSpinBox(topBar);
    rowsSpinBox->setObjectName(QStringLiteral("rowsSpinBox"));
    for (QSpinBox *spin : {columnsSpinBox, rowsSpinBox}) {
        spin->setRange(MinBoardCount, MaxBoardCount);
        spin->setValue(DefaultBoardCount);
        spin->setFixedSize(SpinBoxSize);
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
    boardView->setGame(&m_game);
    column->addWidget(boardView);
    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(StatusBarHeight);
    statusLabel = new QLabel(formatMovesText(0), statusBar());
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setFixedWidth(StatusLabelWidth);
    statusBar()->addWidget(statusLabel);

    connect(startGameButton, &QPushButton::clicked, this, guarded([this] { startGame(); }));
    connect(loadPictureButton, &QPushButton::clicked, this, guarded([this] { choosePicture(); }));
    connect(boardView, &BoardView::tileClicked, this, [this](Cell cell) { runGuarded([&] { pickTile(cell); }); });
    connect(boardView, &BoardView::pictureClicked, this, [] { QApplication::beep(); });
    connect(boardView, &BoardView::dropPickRequested, this, guarded([this] { dropPick(); }));
}

void MainWindow::setupMenus()
{
    gameMenu = menuBar()->addMenu(translateText(QStringLiteral("Game")));
    gameMenu->setObjectName(QStringLiteral("gameMenu"));
    // The menu item does what the button would, and nothing while the
    // button is disabled (before any picture was loaded).
    startGameAction = gameMenu->addAction(translateText(QStringLiteral("Start Game")), this, guarded([this] {
        if (startGameButton->isEnabled())
            startGame();
    }));
    loadPictureAction = gameMenu->addAction(
        translateText(QStringLiteral("Load Picture...")), this, guarded([this] { choosePicture(); }));
    pastePictureAction = gameMenu->addAction(
        translateText(QStringLiteral("Paste Picture")), this, guarded([this] { pastePicture(); }));
    pastePictureAction->setShortcut(QKeySequence::Paste);
    // Checked, the whole picture stays shown; the P key shows it while held.
    peekAction = gameMenu->addAction(translateText(QStringLiteral("Peek")));
    peekAction->setCheckable(true);
    connect(peekAction, &QAction::toggled, this, guarded([this] { updatePeek(); }));
    m_peekKey = new KeyHold(Qt::Key_P, this);
    connect(m_peekKey, &KeyHold::heldChanged, this, guarded([this] { updatePeek(); }));
    gameMenu->addSeparator();
    exitAction = gameMenu->addAction(translateText(QStringLiteral("Exit")), this, [] { QCoreApplication::quit(); });

    helpMenu = menuBar()->addMenu(translateText(QStringLiteral("Help")));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    onlineHelpAction = helpMenu->addAction(
        translateText(QStringLiteral("Online Help")), this, guarded([this] { openOnlineHelp(); }));
    onlineHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    onlineHelpAction->setShortcutContext(Qt::ApplicationShortcut);
    helpMenu->addSeparator();
    updateNotificationsAction = helpMenu->addAction(translateText(QStringLiteral("Update Notifications")));
    updateNotificationsAction->setCheckable(true);
    updateNotificationsAction->setChecked(true);
    // Available once this run's check has finished.
    updateNotificationsAction->setEnabled(false);
    // The toggle decides from the check mark as it was before the click, so
    // undo the flip QAction makes by itself first.
    connect(updateNotificationsAction, &QAction::triggered, this, guarded([this] {
        updateNotificationsAction->setChecked(!updateNotificationsAction->isChecked());
        toggleUpdateNotifications();
    }));
    helpMenu->addSeparator();
    languageAction = helpMenu->addAction(
        translateText(QStringLiteral("Language...")), this, guarded([this] { openLanguageWindow(); }));
    sendFeedbackAction = helpMenu->addAction(
        translateText(QStringLiteral("Send &Feedback...")), this, guarded([this] { openFeedbackWindow(); }));
    aboutAction
        = helpMenu->addAction(translateText(QStringLiteral("&About...")), this, guarded([this] { openAboutWindow(); }));

    startGameAction->setObjectName(QStringLiteral("startGameAction"));
    loadPictureAction->setObjectName(QStringLiteral("loadPictureAction"));
    peekAction->setObjectName(QStringLiteral("peekAction"));
    pastePictureAction->setObjectName(QStringLiteral("pastePictureAction"));
    exitAction->setObjectName(QStringLiteral("exitAction"));
    onlineHelpAction->setObjectName(QStringLiteral("onlineHelpAction"));
    updateNotificationsAction->setObjectName(QStringLiteral("updateNotificationsAction"));
    languageAction->setObjectName(QStringLiteral("languageAction"));
    sendFeedbackAction->setObjectName(QStringLiteral("sendFeedbackAction"));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));

    // QIcon finds the @2x picture beside each one for high-density screens.
    exitAction->setIcon(QIcon(QStringLiteral(":/icons/exit.png")));
    onlineHelpAction->setIcon(QIcon(QStringLiteral(":/icons/help.png")));
    languageAction->setIcon(QIcon(QStringLiteral(":/icons/flag.png")));
    sendFeedbackAction->setIcon(QIcon(QStringLiteral(":/icons/feedback.png")));
    aboutAction->setIcon(QIcon(QStringLiteral(":/icons/about.png")));
}

void MainWindow::setupTimers()
{
    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("clockTimer"));
    clockTimer->setInterval(ClockTickMs);
    connect(clockTimer, &QTimer::timeout, this, guarded([this] { tickClock(); }));
    glideTimer = new QTimer(this);
    glideTimer->setObjectName(QStringLiteral("glideTimer"));
    glideTimer->setInterval(GlideTickMs);
    glideTimer->setTimerType(Qt::PreciseTimer);
    connect(glideTimer, &QTimer::timeout, this, guarded([this] { advanceGlide(); }));
    updateCheckTimer = new QTimer(this);
    updateCheckTimer->setObjectName(QStringLiteral("updateCheckTimer"));
    updateCheckTimer->setSingleShot(true);
    updateCheckTimer->setInterval(UpdateCheckDelayMs);
    connect(updateCheckTimer, &QTimer::timeout, this, guarded([this] { startUpdateCheck(); }));
    if (m_updateCheckTarget)
        updateCheckTimer->start();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        runGuarded([this] { loadStartupPicture(); });
    }
}

void MainWindow::loadStartupPicture()
{
    // The player's own picture first, then the game's.
    const QStringList pictures {
        appIdentity().dataFolder + QStringLiteral("picture.png"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/picture.png"),
    };
    const QString dataFolder = m_savedGame->dataFolder();
    const QSize needed = boardView->size() * boardView->devicePixelRatioF();
    const QDateTime now = QDateTime::currentDateTime();
    startLoad([this, pictures, dataFolder, needed, now]() -> LoadResult {
        StartupFound found;
        try {
            found.savedGame = readSavedGame(dataFolder, QSize(BoardView::BoardSide, BoardView::BoardSide), now);
        } catch (...) {
            found.savedGameError = std::current_exception();
        }
        if (!found.savedGame.saved)
            found.picture = readStartupPicture(pictures, needed);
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

QStringList MainWindow::pictureFileFilters()
{
    // Only the names are translated; the patterns are what the dialog matches.
    const auto filter = [](const QString &name, const char *patterns) {
        return name + QStringLiteral(" (") + QLatin1String(patterns) + QLatin1Char(')');
    };
    return {
        filter(translateText(QStringLiteral("All")), "*.gif *.png *.jpg *.jpeg *.bmp"),
        filter(translateText(QStringLiteral("GIF Image")), "*.gif"),
        filter(translateText(QStringLiteral("Portable Network Graphics")), "*.png"),
        filter(translateText(QStringLiteral("JPEG Image File")), "*.jpg"),
        filter(translateText(QStringLiteral("JPEG Image File")), "*.jpeg"),
        filter(translateText(QStringLiteral("Bitmaps")), "*.bmp"),
    };
}

QString MainWindow::onlineHelpUrl(const QString &productName)
{
    QString slug = productName.toLower();
    slug.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("http://%1/help/%2/").arg(QString::fromLatin1(BuildConfig::WebHost), slug);
}

void MainWindow::setGame(Game game)
{
    const Game before = std::exchange(m_game, std::move(game));
    boardView->gameChanged(before);
}

void MainWindow::loadPicture(const PictureSource &source)
{
    // Decoded before anything of the game is touched, so a picture that
    // can't be read leaves a running game, its clock and its counts exactly
    // as they were.
    const QSize needed = boardView->size() * boardView->devicePixelRatioF();
    startLoad([this, source, needed]() -> LoadResult {
        const QImage decoded = decodePicture(source, needed);
        return [this, decoded] {
            showLoadedPicture(decoded);
            return true;
        };
    });
}

void MainWindow::startLoad(std::function<LoadResult()> work)
{
    const quint64 load = ++m_latestLoad;
    setCursor(Qt::BusyCursor);
    m_decoder.start([this, load, work = std::move(work)] {
        // Nothing may leave a thread pool's task: what goes wrong travels
        // back inside the result.
        try {
            LoadResult result;
            if (load != m_latestLoad.load()) {
                result = [] { return false; };
            } else {
                try {
                    result = work();
                } catch (...) {
                    result = [error = std::current_exception()]() -> bool { std::rethrow_exception(error); };
                }
            }
            QMetaObject::invokeMethod(
                this, [this, load, result] { finishLoad(load, result); }, Qt::QueuedConnection);
        } catch (...) {
            // Out of memory for the result itself: the load is lost, and
            // the next one sets the pointer right again.
        }
    });
}

void MainWindow::finishLoad(quint64 load, const LoadResult &result)
{
    if (load != m_latestLoad.load()) {
        m_finishedLoad = load;
        emit pictureLoadFinished(false);
        return;
    }
    unsetCursor();
    bool applied = false;
    runGuarded([&] { applied = result(); });
    m_finishedLoad = load;
    emit pictureLoadFinished(applied);
}

void MainWindow::showLoadedPicture(const QImage &decoded)
{
    glideTimer->stop();
    clockTimer->stop();
    setGame(Game());
    statusLabel->setText(QString());
    boardView->setPicture(decoded);
    startGameButton->setEnabled(true);
    afterNewPicture();
}

void MainWindow::choosePicture()
{
    PictureOpenDialog dialog(this, pictureFileFilters());
    if (const QString folder = lastPictureFolder(); !folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    rememberPictureFolder(dialog.selectedFiles().first());
    loadPicture(dialog.selectedFiles().first());
}

void MainWindow::pastePicture()
{
    const std::optional<PictureSource> source = pastedPicture(QGuiApplication::clipboard()->mimeData());
    if (!source)
        throw DecodeError(translateText(QStringLiteral("The clipboard holds no picture.")).toStdString());
    loadPicture(*source);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    runGuarded([&] {
        m_dragHoldsPicture = droppedPictureFile(event->mimeData()).has_value();
        acceptAsCopy(event, m_dragHoldsPicture);
    });
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    runGuarded([&] { acceptAsCopy(event, m_dragHoldsPicture); });
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    runGuarded([&] {
        m_dragHoldsPicture = false;
        event->accept();
    });
}

void MainWindow::dropEvent(QDropEvent *event)
{
    runGuarded([&] {
        m_dragHoldsPicture = false;
        const std::optional<QString> file = droppedPictureFile(event->mimeData());
        acceptAsCopy(event, file.has_value());
        if (!event->isAccepted())
            return;
        // The load's result, an error box included, comes once the drop is
        // over: the program the file came from never waits on it.
        loadPicture(*file);
    });
}

void MainWindow::startGame()
{
    glideTimer->stop();
    clockTimer->stop();
    const BoardGeometry geometry = boardView->geometryFor(
        parseBoardCount(columnsSpinBox->cleanText()), parseBoardCount(rowsSpinBox->cleanText()));
    setGame(Game::deal(geometry, randomInt));
    statusLabel->setText(statusText(m_game));
    clockTimer->start();
    afterNewGame();
}

void MainWindow::pickTile(Cell cell)
{
    const Game before = m_game;
    const Game::PickResult result = m_game.pick(cell);
    if (result == Game::PickResult::Ignored)
        return;
    boardView->gameChanged(before);
    resumeClockOnPick();
    if (result == Game::PickResult::GlideStarted) {
        statusLabel->setText(statusText(m_game));
        glideTimer->start();
    }
}

void MainWindow::dropPick()
{
    const Game before = m_game;
    if (m_game.dropPick())
        boardView->gameChanged(before);
}

void MainWindow::updatePeek()
{
    boardView->setPeeking(peekAction->isChecked() || m_peekKey->isHeld());
}

void MainWindow::advanceGlide()
{
    const Game before = m_game;
    const Game::StepResult result = m_game.advanceGlide();
    if (result != Game::StepResult::Stepped)
        glideTimer->stop();
    boardView->gameChanged(before);
    if (result == Game::StepResult::Won) {
        clockTimer->stop();
        // A picture loading meanwhile may replace the game while the box
        // is open: the result is the won game's.
        const Game won = m_game;
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
            translateText(QStringLiteral("You win!")), QMessageBox::Ok, this);
        box.exec();
        recordWin(won);
    }
}

void MainWindow::tickClock()
{
    m_game.tickClock();
    statusLabel->setText(statusText(m_game));
}

void MainWindow::startUpdateCheck()
{
    if (!m_updateCheckTarget || m_updateChecker)
        return;
    // Once per run, in the background; it works on copies of what it reads,
    // so the window may close whenever the player likes.
    m_updateChecker = new UpdateChecker(*m_updateCheckTarget, this);
    connect(m_updateChecker, &UpdateChecker::finished, this,
        [this](const UpdateCheckResult &result) { runGuarded([&] { showUpdateCheckResult(result); }); });
    m_updateChecker->start();
}

void MainWindow::showUpdateCheckResult(const UpdateCheckResult &result)
{
    updateNotificationsAction->setEnabled(true);
    if (!result.showUpdates)
        updateNotificationsAction->setChecked(false);
    if (result.updateAvailable)
        new UpdateNotice(
            result.latestVersion, result.downloadUrl, this); // shows itself, and is only hidden when closed
}

void MainWindow::toggleUpdateNotifications()
{
    // The mark follows only a choice that was stored: a settings file that
    // can't be written leaves both as they were, and the error box says why.
    if (updateNotificationsAction->isChecked()) {
        turnUpdateNoticesOff();
        updateNotificationsAction->setChecked(false);
    } else {
        turnUpdateNoticesOn();
        updateNotificationsAction->setChecked(true);
    }
}

void MainWindow::openOnlineHelp()
{
    QDesktopServices::openUrl(QUrl(onlineHelpUrl(appIdentity().productName)));
}

void MainWindow::openLanguageWindow()
{
    // A new window each time; a confirmed choice comes back through setLanguageFile().
    LanguageWindow window(this, [this](const QString &fileName) { setLanguageFile(fileName); });
    window.exec();
}

void MainWindow::openFeedbackWindow()
{
    // A new window each time; it is destroyed when it closes.
    (new FeedbackWindow(this))->exec();
}

void MainWindow::openAboutWindow()
{
    // A new window each time; it frees itself when it closes.
    (new AboutWindow(this))->exec();
}

void MainWindow::setLanguageFile(const QString &fileName)
{
    storeLanguageChoice(languageNameFromFile(fileName));
}

void MainWindow::setupBeyondBasics()
{
    // Long notices are cut rather than widening the fixed window; the tip
    // holds the whole text. Hidden while empty, so that the status bar
    // looks as it always did until there is something to say.
    noticeLabel = new QLabel(statusBar());
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(noticeLabel, 1);
    noticeLabel->hide();

    bestResultsAction = new QAction(translateText(QStringLiteral("Best Results...")), this);
    bestResultsAction->setObjectName(QStringLiteral("bestResultsAction"));
    connect(bestResultsAction, &QAction::triggered, this, guarded([this] { showBestResults(); }));
    // With the game's other commands, above the separator before Exit.
    const QList<QAction *> items = gameMenu->actions();
    const qsizetype exitAt = items.indexOf(exitAction);
    gameMenu->insertAction(exitAt > 0 ? items[exitAt - 1] : exitAction, bestResultsAction);

    m_savedGame = std::make_unique<SavedGameWriter>(appIdentity().dataFolder);
    m_rememberedSize = readRememberedBoardSize();
    if (m_rememberedSize) {
        columnsSpinBox->setValue(m_rememberedSize->columns);
        rowsSpinBox->setValue(m_rememberedSize->rows);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    runGuarded([this] { saveGameForLater(); });
    QMainWindow::closeEvent(event);
}

void MainWindow::saveGameForLater()
{
    if (!m_game.hasBoard() || m_game.isWon())
        return;
    const Game atRest = gameAtRest(m_game);
    // The glide in flight was the winning move: a win like any other, only
    // without the box, as the player is leaving.
    if (atRest.isWon())
        recordWin(atRest);
    else
        m_savedGame->save(atRest, boardView->shownPicture());
}

void MainWindow::resumeSavedGame(const SavedGame &saved)
{
    glideTimer->stop();
    clockTimer->stop();
    boardView->setPicture(saved.picture);
    m_savedGame->adoptPicture(boardView->shownPicture());
    columnsSpinBox->setValue(saved.game.geometry().columns);
    rowsSpinBox->setValue(saved.game.geometry().rows);
    setGame(saved.game);
    statusLabel->setText(statusText(m_game));
    startGameButton->setEnabled(true);
    m_clockWaitsForPick = true;
}

void MainWindow::afterNewGame()
{
    m_clockWaitsForPick = false;
    showNotice(QString());
    const BoardSize size {m_game.geometry().columns, m_game.geometry().rows};
    // Only a change is written, so playing on at one size costs nothing.
    if (m_rememberedSize != size) {
        m_rememberedSize = size;
        writeRememberedBoardSize(size);
    }
    m_savedGame->discardGame();
    m_savedGame->preparePicture(boardView->shownPicture());
}

void MainWindow::afterNewPicture()
{
    // The notice stays until the next game: it may tell of a saved game set
    // aside just before the start-up picture loaded.
    m_clockWaitsForPick = false;
    m_savedGame->discardAll();
}

void MainWindow::resumeClockOnPick()
{
    if (m_clockWaitsForPick) {
        m_clockWaitsForPick = false;
        clockTimer->start();
    }
}

void MainWindow::recordWin(const Game &won)
{
    // Each on its own: a results file that can't be written must not keep
    // the finished game's save, nor the other way round.
    runGuarded([this] { m_savedGame->discardAll(); });
    const QString path = bestResultsPath(appIdentity().dataFolder);
    LoadedBestResults loaded = loadBestResults(path, QDateTime::currentDateTime());
    const BoardSize size {won.geometry().columns, won.geometry().rows};
    const Improvement improvement
        = recordResult(loaded.results, size, won.seconds(), won.moves(), QDate::currentDate());
    QStringList notes;
    if (!loaded.setAsidePath.isEmpty())
        notes << translateText(QStringLiteral("The best results could not be read and were set aside."));
    if (improvement.any()) {
        saveBestResults(path, loaded.results);
        notes << newBestText(size, improvement);
    }
    showNotice(notes.join(QLatin1Char(' ')));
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

QString MainWindow::lastPictureFolder() const
{
    return readRememberedPictureFolder();
}

void MainWindow::rememberPictureFolder(const QString &picturePath)
{
    writeRememberedPictureFolder(picturePath);
}
