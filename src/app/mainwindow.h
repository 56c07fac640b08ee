// The main window: the game's menu, the top bar with Start Game, Load
// Picture... and the board size, the board, and the status bar with the
// counts. It shows the play session's game and passes the player's picks on;
// it loads pictures and opens the other windows.
#pragma once

#include "online/updatechecker.h"
#include "picture/picture.h"
#include "picture/pictureloader.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class RecentPicturesKeeper;
class QPushButton;
class QSpinBox;
class QTimer;
class Announcer;
class BoardView;
class FileWriter;
class Game;
class GameSession;
class StatusLine;
struct SavedGame;
struct StartupFound;
struct WinRecord;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `updateCheck` is where the background update check asks, about a
    // second after start; without one nothing is checked.
    explicit MainWindow(std::optional<CheckTarget> updateCheck, QWidget *parent = nullptr);
    // Cancels a picture still being decoded and waits for it, a second at
    // most.
    ~MainWindow() override;

    // Starts loading the picture of `source` (a file's path, or what a paste
    // brought) and returns at once: it is decoded on a thread of its own
    // while the window goes on answering, the pointer busy over it. Once
    // decoded, the picture replaces the board and ends any game; one that
    // can't be read shows its PictureError in the error box and leaves
    // everything as it was. Every picture comes through here: the Open
    // dialog's, a drop's and a paste's.
    //
    // Only the latest load counts: one asked for later overtakes any still
    // on its way, whose picture or error is dropped. Meanwhile the game goes
    // on as it is (Start Game deals anew, picks are made); the picture, when
    // it comes, replaces whatever game there is then, as any load does.
    void loadPicture(const PictureSource &source);
    // Brings the window to the front, out of the taskbar if minimised.
    void comeForward();
    // A picture named on the command line of this start or of a later one:
    // loaded as any other, after asking when a game with moves would be
    // lost. `nativePath` is the system's bytes of the path. It waits for any
    // load under way (the one at start, of the saved game, included) and
    // for any box the player has open; meanwhile, and while its question is
    // open, a later one takes its place: one question at most, and the
    // latest picture wins.
    void openPictureFromOutside(const QByteArray &nativePath);
    // Whether a load (the one at start included) has yet to finish.
    bool isLoadingPicture() const { return m_startupLoad == StartupLoad::AfterFirstPaint || m_loader->isBusy(); }
    // A new shuffle of the shown picture at the chosen columns and rows; the
    // keyboard goes to the board.
    void startGame();
    // Puts a game in progress away for the next start and waits for every
    // write still queued, QuitWriteWaitMs and the disk's time for the last
    // one at most; throws OsError naming what could not be written. Done
    // when the window closes and at Game > Exit.
    void saveGameForLater();
    // The game on the board, as the play session holds it.
    const Game &game() const;

signals:
    // Every load ends with exactly one of these, in the order they were
    // asked for, the one at start (a saved game, else picture.png) included:
    // `applied` when its picture (or game) now stands on the board; false
    // when it failed (once its error box has closed), found nothing, or was
    // overtaken by a later load.
    void pictureLoadFinished(bool applied);

protected:
    void showEvent(QShowEvent *event) override;
    // Minimised or hidden, a game in progress pauses.
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupWidgets();
    // Sized for the screen: as the player left it, else the usual size, and
    // smaller wherever the screen's available area is smaller.
    void openAtRememberedSize();
    void setupStatusBar();
    void setupMenus(std::optional<CheckTarget> updateCheck);
    void connectSession();

    // The game saved at the last quit, else the data folder's picture.png,
    // else the one beside the program; loaded as loadPicture() loads. A
    // picture.png that can't be used is passed over quietly, the reason in
    // the notice line: no error box before the window can even be used.
    void loadStartupPicture();
    // Runs `work` in the background, the pointer busy meanwhile, and hands
    // what it returns to finishLoad() here.
    void startLoad(PictureLoader::Work work);
    // `apply` is empty for a load overtaken by a later one.
    void finishLoad(const PictureLoader::Apply &apply);
    bool applyStartup(const StartupFound &found);
    // A decoded picture on the board, in place of any game.
    void showLoadedPicture(const QImage &picture);
    void resumeSavedGame(const SavedGame &saved);

    // The Open dialog, then loadPicture().
    void choosePicture();
    // The picture chooser, then loadPicture() as the Open dialog's.
    void openPictureChooser();
    // A picture from `source` now on the board: into the recent pictures.
    void rememberPlayed(const PictureSource &source);
    // The picture on the clipboard, a copied file or picture data, through
    // loadPicture(); throws when the clipboard holds neither.
    void pastePicture();
    void showBestResults();
    // Start Game as the player gives it: asks first when a game with moves
    // would be lost.
    void askAndStartGame();
    // "You win!", then what the win did to the best results.
    void showWin(const WinRecord &record);
    void showNotice(const QString &text);
    // The picture from outside, once nothing is in its way.
    void openOutsidePictureWhenFree();
    // Waits for the writes still queued (see saveGameForLater()).
    void finishWrites();

    std::shared_ptr<FileWriter> m_fileWriter;
    GameSession *m_session = nullptr;
    // The load at start waits for the first paint; any load begun by then
    // stands in for it.
    enum class StartupLoad { BeforeShow, AfterFirstPaint, Started };
    StartupLoad m_startupLoad = StartupLoad::BeforeShow;

    QPushButton *startGameButton = nullptr;
    QSpinBox *columnsSpinBox = nullptr;
    QSpinBox *rowsSpinBox = nullptr;
    BoardView *boardView = nullptr;
    StatusLine *statusLabel = nullptr;
    Announcer *announcer = nullptr; // what happens on the board, for screen readers
    QLabel *noticeLabel = nullptr; // a new best result, a file set aside

    PictureLoader *m_loader = nullptr;
    RecentPicturesKeeper *m_recentPictures = nullptr;
    // On the empty board, under its hint.
    QPushButton *emptyBoardChooseButton = nullptr;

    // The latest picture from outside not yet opened or refused.
    std::optional<QByteArray> m_outsidePicture;
    bool m_askingAboutOutsidePicture = false;
    // Looks again while a box of the player's holds the picture back.
    QTimer *m_outsidePictureWait = nullptr;
};
