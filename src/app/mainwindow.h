// The main window: the game's menu, the top bar with Start Game, Load
// Picture... and the board size, the board, and the status bar with the
// counts. It owns the game and the timers that drive it.
#pragma once

#include "app/game.h"
#include "online/updatechecker.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class BoardView;
class KeyHold;
class UpdateChecker;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `updateCheck` is where the background update check asks, about a
    // second after start; without one nothing is checked.
    explicit MainWindow(std::optional<CheckTarget> updateCheck, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the picture in `path` on the board and ends any game. A file
    // that can't be read throws and leaves everything as it was.
    void loadPicture(const QString &path);
    // A new shuffle of the shown picture at the chosen columns and rows.
    void startGame();
    // The Open dialog, then loadPicture().
    void choosePicture();

    const Game &game() const { return m_game; }

    // One tick of each timer; public so that tests step them without waiting.
    void advanceGlide();
    void tickClock();
    void pollUpdateCheck();

    // The filter list of the open-picture dialog, first entry selected.
    static QStringList pictureFileFilters();
    // The online help address for a product name.
    static QString onlineHelpUrl(const QString &productName);

    QWidget *topBar = nullptr;
    QPushButton *startGameButton = nullptr;
    QPushButton *loadPictureButton = nullptr;
    QLabel *columnsLabel = nullptr;
    QSpinBox *columnsSpinBox = nullptr;
    QLabel *rowsLabel = nullptr;
    QSpinBox *rowsSpinBox = nullptr;
    BoardView *boardView = nullptr;
    QLabel *statusLabel = nullptr;

    QTimer *clockTimer = nullptr;
    QTimer *glideTimer = nullptr;
    QTimer *updateCheckTimer = nullptr;

    QMenu *gameMenu = nullptr;
    QAction *startGameAction = nullptr;
    QAction *loadPictureAction = nullptr;
    QAction *peekAction = nullptr;
    QAction *exitAction = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *onlineHelpAction = nullptr;
    QAction *updateNotificationsAction = nullptr;
    QAction *languageAction = nullptr;
    QAction *sendFeedbackAction = nullptr;
    QAction *aboutAction = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupWidgets();
    void setupMenus();
    void setupTimers();
    void loadStartupPicture();
    void pickTile(Cell cell);
    void dropPick();
    // Peeking lasts while the menu item is checked or the P key is held.
    void updatePeek();
    // Replaces the game and shows what changed.
    void setGame(Game game);
    void toggleUpdateNotifications();
    void openOnlineHelp();
    void openLanguageWindow();
    void openFeedbackWindow();
    void openAboutWindow();
    // A confirmed choice of the language window ("German.lang.txt"), kept
    // for the restart that follows; throws when it can't be kept.
    void setLanguageFile(const QString &fileName);

    Game m_game;
    std::optional<CheckTarget> m_updateCheckTarget;
    UpdateChecker *m_updateChecker = nullptr; // once started
    KeyHold *m_peekKey = nullptr;

    bool m_shownOnce = false;
};
