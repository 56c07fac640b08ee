// The update notice: a small borderless window in the top-right corner of the
// screen that offers the download of a newer version and closes by itself.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class LinkLabel;
class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;

// Created hidden, at most once per run, after the update check found a newer
// version. Shows itself on its first openTimer tick without taking the
// keyboard focus, stays on top, and is only hidden when closed. Give it the
// main window as parent. Its timers run only while it is shown.
class UpdateNotice : public QWidget {
    Q_OBJECT
public:
    // `latestVersion` is shown as the server sent it; `downloadUrl` is opened
    // by the link when it is a web address, else the maker's home page is.
    UpdateNotice(const QString &latestVersion, const QString &downloadUrl, QWidget *parent = nullptr);

    // Handlers, public so that tests reach the same code as the events.
    // openTimer: grows the notice open once, from its centre.
    void growOpen();
    // closeTimer, once a second: the eleventh tick closes the notice.
    void countDownToClose();
    // hoverTimer: the link's colour follows the pointer.
    void followPointer();

    // closeTimer ticks left until the notice closes itself; 11 at start.
    int closeCountdown() const { return m_closeCountdown; }

    // Where the notice sits: 5 pixels from the top and right edges of the
    // primary screen's usable area.
    static QRect homeGeometry();
    // The link's colour under the pointer: the palette's highlight when it
    // reads against the notice's background, else the palette's link colour.
    static QColor linkHoverColour(const QPalette &palette);

    QFrame *framePanel = nullptr;
    QLabel *iconLabel = nullptr;
    QWidget *textPanel = nullptr;
    QLabel *titleLabel = nullptr;
    LinkLabel *downloadLink = nullptr;
    QWidget *closePanel = nullptr;
    QPushButton *closeButton = nullptr;
    QTimer *openTimer = nullptr;
    QTimer *closeTimer = nullptr;
    QTimer *hoverTimer = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setupWidgets();
    void setupTimers();
    void setTexts();
    void applyLinkColours();
    void openDownloadPage();
    // Grows or shrinks the window between two rectangles over 100 ms while
    // its contents stay where they stand on the screen.
    void animateGeometry(const QRect &from, const QRect &to, std::function<void()> done);

    QString m_latestVersion;
    QString m_downloadUrl;
    int m_closeCountdown = 11;
    QPropertyAnimation *m_animation = nullptr;
    std::function<void()> m_animationDone;
    QRect m_contentRect; // where the contents stand while animating
};
