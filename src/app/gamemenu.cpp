// The Game menu, and the peek and pause it drives on the board.
#include "app/gamemenu.h"

#include "app/helpmenu.h"
#include "board/boardview.h"
#include "board/keyhold.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "session/gamesession.h"
#include "userdata/rememberedchoices.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

GameMenu::GameMenu(QMainWindow *window, GameSession *session, BoardView *board, Commands commands)
    : QObject(window)
    , m_window(window)
    , m_session(session)
    , m_board(board)
{
    QMenu *gameMenu = window->menuBar()->addMenu(translateText(QStringLiteral("&Game")));
    gameMenu->setObjectName(QStringLiteral("gameMenu"));
    // F10 opens the menu bar at its first menu, as the desktops have it.
    auto *menuBarKey = new QShortcut(QKeySequence(Qt::Key_F10), window);
    menuBarKey->setObjectName(QStringLiteral("menuBarShortcut"));
    connect(menuBarKey, &QShortcut::activated, this,
        guarded([window, gameMenu] { window->menuBar()->setActiveAction(gameMenu->menuAction()); }));
    const auto addCommand = [&](const QString &text, const char *name, std::function<void()> command) {
        QAction *action = gameMenu->addAction(text, this, guarded(std::move(command)));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    std::function<void()> startGame = commands.startGame;
    addCommand(translateText(QStringLiteral("&Start Game")), "startGameAction", std::move(commands.startGame))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addCommand(translateText(QStringLiteral("&Load Picture...")), "loadPictureAction", std::move(commands.loadPicture))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(translateText(QStringLiteral("&Choose Picture...")), "choosePictureAction",
        std::move(commands.openPictureChooser))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addCommand(translateText(QStringLiteral("&Paste Picture")), "pastePictureAction", std::move(commands.pastePicture))
        ->setShortcut(QKeySequence::Paste);
    // Checked, a picture that is not square is cut to a square part the
    // player places; the choice holds for later pictures and later starts.
    QAction *squarePartAction = gameMenu->addAction(translateText(QStringLiteral("Use a S&quare Part of the Picture")));
    squarePartAction->setObjectName(QStringLiteral("squarePartAction"));
    squarePartAction->setCheckable(true);
    squarePartAction->setChecked(readUseSquarePart());
    connect(squarePartAction, &QAction::toggled, this, [](bool checked) { writeUseSquarePart(checked); });

    // Enabled only while they can act: a shortcut of a disabled item does
    // nothing.
    m_undoAction = addCommand(translateText(QStringLiteral("&Undo")), "undoAction", [this] { m_session->undo(); });
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction = addCommand(translateText(QStringLiteral("&Redo")), "redoAction", [this] { m_session->redo(); });
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_hintAction = addCommand(translateText(QStringLiteral("&Hint")), "hintAction", [this] {
        if (const std::optional<Hint> hint = m_session->takeHint())
            m_board->showHintMark(*hint);
    });
    m_hintAction->setShortcut(QKeySequence(Qt::Key_H));
    addRestartAndSolve(gameMenu, std::move(commands.restartGame));
    connect(m_session, &GameSession::gameChanged, this, [this] { updateGameActions(); });
    connect(m_session, &GameSession::pausedChanged, this, [this] { updateGameActions(); });
    updateGameActions();

    // Checked, the whole picture stays shown; the P key shows it while held.
    // The key is held, not pressed: the menu says so where shortcuts stand.
    m_peekAction = gameMenu->addAction(
        translateText(QStringLiteral("Pee&k")) + QLatin1Char('\t') + translateText(QStringLiteral("hold P")));
    m_peekAction->setObjectName(QStringLiteral("peekAction"));
    m_peekAction->setCheckable(true);
    connect(m_peekAction, &QAction::toggled, this, guarded([this] { updatePeek(); }));
    m_peekKey = new KeyHold(Qt::Key_P, window);
    connect(m_peekKey, &KeyHold::heldChanged, this, guarded([this] { updatePeek(); }));

    // Checked, the game stands still under a cover; minimising the window
    // checks it too.
    m_pauseAction = gameMenu->addAction(translateText(QStringLiteral("Paus&e")));
    m_pauseAction->setObjectName(QStringLiteral("pauseAction"));
    m_pauseAction->setCheckable(true);
    m_pauseAction->setShortcut(QKeySequence(Qt::Key_Pause));
    connect(m_pauseAction, &QAction::triggered, this, [this](bool checked) {
        m_session->setPaused(checked);
        // Without a game in progress there is nothing to pause.
        m_pauseAction->setChecked(m_session->isPaused());
    });
    connect(m_session, &GameSession::pausedChanged, this, [this](bool paused) {
        m_pauseAction->setChecked(paused);
        m_board->setCover(
            paused ? translateText(QStringLiteral("Paused: click the board or press a key to go on")) : QString());
    });
    connect(m_board, &BoardView::resumeRequested, this, [this] { m_session->setPaused(false); });

    // Checked, every tile carries its home's number; kept for later starts.
    QAction *tileNumbersAction = gameMenu->addAction(translateText(QStringLiteral("Show &Tile Numbers")));
    tileNumbersAction->setObjectName(QStringLiteral("tileNumbersAction"));
    tileNumbersAction->setCheckable(true);
    tileNumbersAction->setChecked(readShowTileNumbers());
    m_board->setTileNumbersShown(tileNumbersAction->isChecked());
    connect(tileNumbersAction, &QAction::toggled, this, [this](bool checked) {
        runGuarded([&] {
            m_board->setTileNumbersShown(checked);
            writeShowTileNumbers(checked);
        });
    });

    addGlideSpeedMenu(gameMenu);
    addKindMenu(gameMenu, std::move(startGame));
    // Glides are drawn at the refresh rate of the screen the window is on,
    // followed when the window moves to another.
    followScreenRate();
    window->installEventFilter(this);

    addFullScreen(gameMenu);
    addCommand(
        translateText(QStringLiteral("&Best Results...")), "bestResultsAction", std::move(commands.showBestResults));
    gameMenu->addSeparator();
    QAction *exitAction
        = addCommand(translateText(QStringLiteral("E&xit")), "exitAction", [] { QCoreApplication::quit(); });
    // Ctrl+W closes the window, as Ctrl+Q quits: with one window, both end
    // the game the way its close button does.
    exitAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)});
    setIconsOnFirstOpening(gameMenu, {{exitAction, QStringLiteral(":/icons/exit.png")}});
}

void GameMenu::updateGameActions()
{
    const Game &game = m_session->game();
    const bool playing = !m_session->isPaused();
    m_undoAction->setEnabled(playing && game.canUndo());
    m_redoAction->setEnabled(playing && game.canRedo());
    m_hintAction->setEnabled(playing && !m_session->isSolving() && game.hasHint());
    m_restartAction->setEnabled(playing && m_session->canRestart());
    m_solveAction->setEnabled(playing && !m_session->isSolving() && game.hasHint());
}

void GameMenu::addRestartAndSolve(QMenu *gameMenu, std::function<void()> restartGame)
{
    m_restartAction
        = gameMenu->addAction(translateText(QStringLiteral("Rest&art")), this, guarded(std::move(restartGame)));
    m_restartAction->setObjectName(QStringLiteral("restartAction"));
    m_restartAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_solveAction
        = gameMenu->addAction(translateText(QStringLiteral("S&olve")), this, guarded([this] { m_session->solve(); }));
    m_solveAction->setObjectName(QStringLiteral("solveAction"));
}

void GameMenu::addKindMenu(QMenu *gameMenu, std::function<void()> startGame)
{
    // The kind is remembered for the next start; choosing one deals it.
    QMenu *kindMenu = gameMenu->addMenu(translateText(QStringLiteral("K&ind of Game")));
    kindMenu->setObjectName(QStringLiteral("kindMenu"));
    auto *kinds = new QActionGroup(kindMenu);
    const auto addKind = [&](const QString &text, const char *name, GameKind kind) {
        QAction *action = kindMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(m_session->kind() == kind);
        kinds->addAction(action);
        connect(action, &QAction::triggered, this, guarded([this, kind, startGame] {
            m_session->setKind(kind);
            writeGameKind(kind);
            startGame();
        }));
    };
    addKind(translateText(QStringLiteral("&Swap")), "swapKindAction", GameKind::Swap);
    addKind(translateText(QStringLiteral("S&lide")), "slideKindAction", GameKind::Slide);
    addKind(translateText(QStringLiteral("S&hift")), "shiftKindAction", GameKind::Shift);

    // Checked, Swap deals its tiles turned too; choosing deals a new game.
    QAction *turnedAction = gameMenu->addAction(translateText(QStringLiteral("Tur&ned Tiles")));
    turnedAction->setObjectName(QStringLiteral("turnedTilesAction"));
    turnedAction->setCheckable(true);
    turnedAction->setChecked(m_session->turnedTiles());
    connect(turnedAction, &QAction::triggered, this, guarded([this, turnedAction, startGame] {
        m_session->setTurnedTiles(turnedAction->isChecked());
        writeTurnedTiles(turnedAction->isChecked());
        startGame();
    }));
}

void GameMenu::addGlideSpeedMenu(QMenu *gameMenu)
{
    // Two speeds, the chosen one remembered for the next start; a glide in
    // flight keeps its own.
    QMenu *speedMenu = gameMenu->addMenu(translateText(QStringLiteral("&Glide Speed")));
    speedMenu->setObjectName(QStringLiteral("glideSpeedMenu"));
    auto *speeds = new QActionGroup(speedMenu);
    const auto addSpeed = [&](const QString &text, const char *name, int milliseconds) {
        QAction *action = speedMenu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(m_session->glideDuration() == milliseconds);
        speeds->addAction(action);
        connect(action, &QAction::triggered, this, guarded([this, milliseconds] {
            m_session->setGlideDuration(milliseconds);
            writeGlideDuration(milliseconds);
        }));
    };
    addSpeed(translateText(QStringLiteral("&Normal")), "normalGlideAction", NormalGlideMs);
    addSpeed(translateText(QStringLiteral("&Quick")), "quickGlideAction", QuickGlideMs);
}

void GameMenu::addFullScreen(QMenu *gameMenu)
{
    // F11 as GNOME has it, Ctrl+Shift+F as KDE has it; the check mark
    // follows the window, whoever changed its state.
    m_fullScreenAction = gameMenu->addAction(translateText(QStringLiteral("&Full Screen")));
    m_fullScreenAction->setObjectName(QStringLiteral("fullScreenAction"));
    m_fullScreenAction->setCheckable(true);
    m_fullScreenAction->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    connect(m_fullScreenAction, &QAction::triggered, this, [this](bool checked) {
        runGuarded([&] {
            m_window->setWindowState(checked ? m_window->windowState() | Qt::WindowFullScreen
                                             : m_window->windowState() & ~Qt::WindowFullScreen);
        });
    });
}

void GameMenu::followScreenRate()
{
    const qreal hertz = m_window->screen() ? m_window->screen()->refreshRate() : 0;
    m_session->setGlideFrameInterval(hertz >= 10 ? int(1000 / hertz) : 16);
}

bool GameMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::ScreenChangeInternal)
        runGuarded([this] { followScreenRate(); });
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_fullScreenAction)
        m_fullScreenAction->setChecked(m_window->isFullScreen());
    return false;
}

void GameMenu::updatePeek()
{
    m_board->setPeeking(m_peekAction->isChecked() || m_peekKey->isHeld());
}
