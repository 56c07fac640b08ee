// The update notice: a small borderless window in the top-right corner of the
// screen that offers the download of a newer version and closes by itself.
#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QMouseEvent;
class QPropertyAnimation;
class QPushButton;
class QTimer;

// Ticks of TimerClose left until the notice closes itself; 11 at start, never
// reset, so one notice per program run gets its eleven seconds.
extern std::int64_t CloseCountdown;

// Created hidden, at most once per run, after the update check found a newer
// version (its latestVersion and downloadUrl). Shows itself on its first TimerStart
// tick without taking the keyboard focus, stays on top, and is only hidden
// when closed. Give it the main window as parent.
class TNewVer : public QWidget {
    Q_OBJECT
public:
    TNewVer(QString latestVersion, QString downloadUrl, QWidget *parent = nullptr);

    // Handlers, public so that tests reach the same code as the events.
    void FormMouseDown(QMouseEvent *event);
    void FormMouseMove(QMouseEvent *event);
    void FormMouseUp(QMouseEvent *event);
    void Label2Click();
    void Button1Click();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();

    // Where the notice sits: 5 pixels from the top and right edges of the
    // primary screen's usable area.
    static QRect HomeGeometry();
    // The link's colour under the pointer: the palette's highlight when it
    // reads against the notice's background, else the palette's link colour.
    static QColor LinkHoverColour(const QPalette &palette);

    bool dragging = false;
    int dx = 0;
    int dy = 0;

    // Controls, named as designed.
    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QWidget *Panel3 = nullptr;
    QPushButton *Button1 = nullptr;
    QTimer *TimerStart = nullptr;
    QTimer *TimerClose = nullptr;
    QTimer *TimerLink = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FormCreate();
    void setupWidgets();
    void setupTimers();
    // Grows or shrinks the window between two rectangles over 100 ms while
    // its contents stay where they stand on the screen.
    void animateGeometry(const QRect &from, const QRect &to, std::function<void()> done);

    QString m_latestVersion;
    QString m_downloadUrl;
    QPropertyAnimation *m_animation = nullptr;
    std::function<void()> m_animationDone;
    QRect m_contentRect; // where the contents stand while animating
    bool m_linkPressed = false;
};
