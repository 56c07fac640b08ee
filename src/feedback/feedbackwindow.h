// The feedback window: a rating, remarks and an optional e-mail address,
// sent to the maker's server in one form post.
#pragma once

#include "feedback/feedback.h"
#include "feedback/feedbacksender.h"

#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A bevelled panel with a centred caption that reports a left click. Its
// background and caption colours are its own palette's Window and
// WindowText, whatever the application's style. It is one choice of a pair:
// Tab reaches it, Space or Enter reports a click, an arrow key asks for the
// other choice, and assistive tools see a radio button, checked while the
// window says it is chosen.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    explicit CaptionPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // Reports a click, as the mouse does.
    void activate();

signals:
    void clicked();
    // An arrow key: the other choice of the pair, please.
    void otherChoiceRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_caption;
    bool m_pressed = false;
    bool m_checked = false;
};

// Create it anew for each opening and show it with exec(): it is destroyed
// when it closes, and nothing is kept from one opening to the next.
// `target` is where Send posts; the maker's server unless a test says else.
//
// Send posts on a worker thread: the window keeps repainting meanwhile, with
// its controls disabled and the wait cursor shown, and says how it went once
// the post is over. Closing the window (or quitting) during a send gives the
// send up at once, without a word.
//
// Closing it otherwise (Escape, the close box) with remarks typed asks first
// whether to throw them away; with none it closes at once, and so it does
// when the program quits (a logout must not wait for an answer).
class FeedbackWindow : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackWindow(QWidget *parent = nullptr, FeedbackTarget target = defaultFeedbackTarget());
    ~FeedbackWindow() override;

    // Handlers, public so that tests reach the same code as the events.
    void chooseLike();
    void chooseDislike();
    // Starts sending the feedback, or beeps when there is nothing to send;
    // returns at once. Does nothing while a send is under way.
    void send();
    bool isSending() const { return m_sender != nullptr; }

    // Every way of closing without sending ends here; it may ask first.
    void reject() override;

    // The rating as the two panels show it: a panel is chosen while its
    // colour differs from the button face.
    FeedbackRating rating() const;
    // The remarks with their lines separated by CR LF, as they are sent.
    QString remarks() const;

    QFrame *choiceStrip = nullptr;
    CaptionPanel *likePanel = nullptr;
    QLabel *likeFace = nullptr;
    CaptionPanel *dislikePanel = nullptr;
    QLabel *dislikeFace = nullptr;
    QLabel *appealLabel = nullptr;
    QLabel *questionLabel = nullptr;
    QPlainTextEdit *remarksEdit = nullptr;
    QFrame *emailRow = nullptr;
    QLabel *emailLabel = nullptr;
    QLineEdit *emailEdit = nullptr;
    QFrame *sendRow = nullptr;
    QPushButton *sendButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupWidgets();
    void setupChoices();
    void setupRemarks();
    void setupEmailRow();
    void setupSendRow();
    void setTexts();
    void fitEmailLabel();

    bool isChosen(const CaptionPanel *panel) const;
    void choose(CaptionPanel *panel);
    void unchoose(CaptionPanel *panel);
    void capRemarksLength(int position, int added);
    void showBox(QMessageBox::Icon icon, const QString &title, const QString &text);
    void setSending(bool sending);
    void sendFinished(bool delivered);
    void abandonSend();
    bool mayThrowRemarksAway();

    FeedbackTarget m_target;
    FeedbackSender *m_sender = nullptr; // while a send is under way
    bool m_delivered = false; // the remarks reached the server: nothing to lose
    bool m_quitting = false; // the application is closing its windows to quit
};
