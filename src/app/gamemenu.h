// The main window's Game menu: Start Game, Load Picture..., Choose
// Picture..., Paste Picture, Use a Square Part of the Picture, Undo, Redo,
// Hint, Peek, Pause, Show Tile Numbers, Glide Speed, Full Screen, Best
// Results... and Exit.
#pragma once

#include <QObject>

#include <functional>

class BoardView;
class GameSession;
class KeyHold;
class QAction;
class QMainWindow;
class QMenu;

class GameMenu : public QObject {
    Q_OBJECT
public:
    // What the window does for the items that load, deal or open a window;
    // the game's own items go to `session` and `board` directly.
    struct Commands {
        std::function<void()> startGame;
        std::function<void()> loadPicture;
        std::function<void()> pastePicture;
        std::function<void()> showBestResults;
        std::function<void()> openPictureChooser;
        // Game > Restart: the same deal again, asking first.
        std::function<void()> restartGame;
    };
    // Adds the menu to the window's menu bar.
    GameMenu(QMainWindow *window, GameSession *session, BoardView *board, Commands commands);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addGlideSpeedMenu(QMenu *gameMenu);
    // Full Screen (F11), checked while the window is.
    void addFullScreen(QMenu *gameMenu);
    // Restart and Solve, and Game > Kind of Game, whose choice deals a new
    // game of that kind (through `startGame`, which asks first).
    void addRestartAndSolve(QMenu *gameMenu, std::function<void()> restartGame);
    void addKindMenu(QMenu *gameMenu, std::function<void()> startGame);
    // The glide's frames at the refresh rate of the window's screen.
    void followScreenRate();
    // Peeking lasts while the menu item is checked or the P key is held.
    void updatePeek();
    // Undo, Redo and Hint are enabled only while they can act.
    void updateGameActions();

    QMainWindow *m_window;
    GameSession *m_session;
    BoardView *m_board;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_hintAction = nullptr;
    QAction *m_restartAction = nullptr;
    QAction *m_solveAction = nullptr;
    QAction *m_peekAction = nullptr;
    QAction *m_pauseAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    KeyHold *m_peekKey = nullptr;
};
