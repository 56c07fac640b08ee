// The main window: menu, top bar, board and status bar.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class PictureBox;
class ShapeRect;

// 1 once the update check has been started: it runs once per program run.
extern std::int32_t CheckerStarted;

class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppForm(QWidget *parent = nullptr);
    ~TAppForm() override;

    void ResimYukle(const QString &dosyaadi);
    void Sifirla();
    void PictureClick(PictureBox *Sender);
    void SetLanguageFile(const QString &Filename);

    // Handlers, public so that the menu, the timers and tests reach the same code.
    void Button1Click();
    void Button2Click();
    void StartGame1Click();
    void LoadPicture1Click();
    void Exit1Click();
    void Help2Click();
    void UpdateNotifications1Click();
    void Language1Click();
    void SendFeedback1Click();
    void About1Click();
    void MyPictureClick();
    void TimerCheckerTimer();
    void TimerSwapTimer();
    void TimerElapsedTimeTimer();

    // Controls, named as designed.
    QWidget *Panel1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLabel *Label1 = nullptr;
    QSpinBox *Columns = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *Rows = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *GroupBox1 = nullptr;
    PictureBox *MyPicture = nullptr;
    ShapeRect *Shape1 = nullptr;
    ShapeRect *Shape2 = nullptr;
    ShapeRect *Shape3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    QTimer *TimerElapsedTime = nullptr;
    QTimer *TimerSwap = nullptr;
    QTimer *TimerChecker = nullptr;

    QMenu *File1 = nullptr;
    QAction *StartGame1 = nullptr;
    QAction *LoadPicture1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Help2 = nullptr;
    QAction *N3 = nullptr;
    QAction *UpdateNotifications1 = nullptr;
    QAction *UpdateNotificationsBar = nullptr;
    QAction *Language1 = nullptr;
    QAction *SendFeedback1 = nullptr;
    QAction *About1 = nullptr;

    // The filter list of the open-picture dialog, first entry selected.
    static QStringList PictureFilters();
    // The online help address for a product name.
    static QString HelpUrl(const QString &productName);

protected:
    void showEvent(QShowEvent *) override;

private:
    void FormCreate();
    void FormShow();
    void setupWidgets();
    void setupMenus();
    void setupTimers();
    void createPlaceholders();
    void setStatus(const QString &text);
    void refreshBoard();
    bool boardSolved() const;
    void raiseGlidingTiles();

    bool m_shownOnce = false;
};
