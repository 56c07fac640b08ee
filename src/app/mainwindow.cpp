// The main window and the game played on it.
#include "mainwindow.h"

#include "about/aboutwindow.h"
#include "app/boardview.h"
#include "app/pictureopendialog.h"
#include "app/picturetransfer.h"
#include "common/appglobals.h"
#include "common/buildconfig.h"
#include "common/guarded.h"
#include "common/windowhelpers.h"
#include "feedback/feedbackwindow.h"
#include "localization/languagetexts.h"
#include "localization/languagewindow.h"
#include "online/settingsstore.h"
#include "online/updatenotice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

namespace {
// Fixed layout, in pixels at 96 dpi.
constexpr int TopBarHeight = 34;
constexpr int StatusBarHeight = 19;
constexpr int StatusLabelWidth = 150;
constexpr int ControlMargin = 3;
constexpr QSize TopBarButtonSize(107, 28);
constexpr QSize SpinBoxSize(57, 22);
constexpr int ClockTickMs = 1000;
constexpr int UpdateCheckPollMs = 1000;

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
    setupWidgets();
    setupMenus();
    setupTimers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOnScreen(this, ScreenArea::Available);
}

MainWindow::~MainWindow()
{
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

    startGameButton = new QPushButton(QStringLiteral("Start Game"), topBar);
    startGameButton->setObjectName(QStringLiteral("startGameButton"));
    startGameButton->setFixedSize(TopBarButtonSize);
    startGameButton->setEnabled(false);
    loadPictureButton = new QPushButton(QStringLiteral("Load Picture..."), topBar);
    loadPictureButton->setObjectName(QStringLiteral("loadPictureButton"));
    loadPictureButton->setFixedSize(TopBarButtonSize);
    columnsLabel = new QLabel(QStringLiteral("Columns:"), topBar);
    columnsLabel->setObjectName(QStringLiteral("columnsLabel"));
    columnsSpinBox = new QSpinBox(topBar);
    columnsSpinBox->setObjectName(QStringLiteral("columnsSpinBox"));
    rowsLabel = new QLabel(QStringLiteral("Rows:"), topBar);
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
}

void MainWindow::setupMenus()
{
    gameMenu = menuBar()->addMenu(QStringLiteral("Game"));
    gameMenu->setObjectName(QStringLiteral("gameMenu"));
    // The menu item does what the button would, and nothing while the
    // button is disabled (before any picture was loaded).
    startGameAction = gameMenu->addAction(QStringLiteral("Start Game"), this, guarded([this] {
        if (startGameButton->isEnabled())
            startGame();
    }));
    loadPictureAction
        = gameMenu->addAction(QStringLiteral("Load Picture..."), this, guarded([this] { choosePicture(); }));
    pastePictureAction = gameMenu->addAction(
        translateText(QStringLiteral("Paste Picture")), this, guarded([this] { pastePicture(); }));
    pastePictureAction->setShortcut(QKeySequence::Paste);
    gameMenu->addSeparator();
    exitAction = gameMenu->addAction(QStringLiteral("Exit"), this, [] { QCoreApplication::quit(); });

    helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    onlineHelpAction = helpMenu->addAction(QStringLiteral("Online Help"), this, guarded([this] { openOnlineHelp(); }));
    onlineHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    onlineHelpAction->setShortcutContext(Qt::ApplicationShortcut);
    helpMenu->addSeparator();
    updateNotificationsAction = helpMenu->addAction(QStringLiteral("Update Notifications"));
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
    languageAction
        = helpMenu->addAction(QStringLiteral("Language..."), this, guarded([this] { openLanguageWindow(); }));
    languageAction->setVisible(false);
    sendFeedbackAction
        = helpMenu->addAction(QStringLiteral("Send &Feedback..."), this, guarded([this] { openFeedbackWindow(); }));
    aboutAction = helpMenu->addAction(QStringLiteral("&About..."), this, guarded([this] { openAboutWindow(); }));

    startGameAction->setObjectName(QStringLiteral("startGameAction"));
    loadPictureAction->setObjectName(QStringLiteral("loadPictureAction"));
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
    updateCheckTimer->setInterval(UpdateCheckPollMs);
    connect(updateCheckTimer, &QTimer::timeout, this, guarded([this] { pollUpdateCheck(); }));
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
    const QString inData = appIdentity().dataFolder + QStringLiteral("picture.png");
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/picture.png");
    if (QFileInfo::exists(inData))
        loadPicture(inData);
    else if (QFileInfo::exists(besideProgram))
        loadPicture(besideProgram);
}

QStringList MainWindow::pictureFileFilters()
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
    // Decode before touching the game, so a picture that can't be read
    // leaves a running game, its clock and its counts exactly as they were.
    // Every load passes here, so decoding can move off this thread in this
    // one place.
    const QImage decoded = decodePicture(source, boardView->size() * boardView->devicePixelRatioF());

    glideTimer->stop();
    clockTimer->stop();
    setGame(Game());
    statusLabel->setText(QString());
    boardView->setPicture(decoded);
    startGameButton->setEnabled(true);
}

void MainWindow::choosePicture()
{
    PictureOpenDialog dialog(this, pictureFileFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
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
        // Load once the drop is over: an error box must not keep the program
        // the file came from waiting for the drop to end.
        QMetaObject::invokeMethod(this, guarded([this, path = *file] { loadPicture(path); }), Qt::QueuedConnection);
    });
}

void MainWindow::startGame()
{
    glideTimer->stop();
    clockTimer->stop();
    const BoardGeometry geometry = boardView->geometryFor(
        parseBoardCount(columnsSpinBox->cleanText()), parseBoardCount(rowsSpinBox->cleanText()));
    setGame(Game::deal(geometry, randomInt));
    statusLabel->setText(m_game.statusText());
    clockTimer->start();
}

void MainWindow::pickTile(Cell cell)
{
    const Game before = m_game;
    const Game::PickResult result = m_game.pick(cell);
    if (result == Game::PickResult::Ignored)
        return;
    boardView->gameChanged(before);
    if (result == Game::PickResult::GlideStarted) {
        statusLabel->setText(m_game.statusText());
        glideTimer->start();
    }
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
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), QStringLiteral("You win!"),
            QMessageBox::Ok, this);
        box.exec();
    }
}

void MainWindow::tickClock()
{
    m_game.tickClock();
    statusLabel->setText(m_game.statusText());
}

void MainWindow::pollUpdateCheck()
{
    if (!m_updateCheckTarget)
        return;
    if (!m_updateChecker) {
        // Once per run, on a thread of its own; it works on copies of what
        // it reads, so the window may close whenever the player likes.
        m_updateChecker = new UpdateChecker(*m_updateCheckTarget, this);
        m_updateChecker->start();
        return;
    }
    if (!m_updateChecker->isFinished())
        return;
    updateCheckTimer->stop();
    const UpdateCheckResult result = m_updateChecker->result();
    updateNotificationsAction->setEnabled(true);
    if (!result.showUpdates)
        updateNotificationsAction->setChecked(false);
    if (result.updateAvailable)
        new UpdateNotice(
            result.latestVersion, result.downloadUrl, this); // shows itself, and is only hidden when closed
}

void MainWindow::toggleUpdateNotifications()
{
    if (updateNotificationsAction->isChecked()) {
        updateNotificationsAction->setChecked(false);
        turnUpdateNoticesOff();
    } else {
        updateNotificationsAction->setChecked(true);
        turnUpdateNoticesOn();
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

void MainWindow::setLanguageFile(const QString &) { }
