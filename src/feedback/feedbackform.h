// The feedback window: a rating, remarks and an optional e-mail address,
// sent to the maker's server in one form post.
#pragma once

#include "feedback/feedback.h"

#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QString>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A bevelled panel with a centred caption that reports a left click. Its
// background and caption colours are its own palette's Window and
// WindowText, whatever the application's style.
class CaptionPanel : public QFrame {
    Q_OBJECT
public:
    explicit CaptionPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    bool m_pressed = false;
};

// Create it anew for each opening and show it with exec(): it is destroyed
// when it closes, and nothing is kept from one opening to the next.
// `target` is where Send posts; the maker's server unless a test says else.
class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeedbackForm(QWidget *parent = nullptr, FeedbackTarget target = defaultFeedbackTarget());

    // Handlers, public so that tests reach the same code as the events.
    void Image1Click();
    void Image2Click();
    void BitBtn1Click();
    // Key handlers of the three controls; true when the key was handled.
    bool Memo1KeyDown(QKeyEvent *event);
    bool Edit1KeyDown(QKeyEvent *event);
    bool BitBtn1KeyDown(QKeyEvent *event);

    // The rating as the two panels show it: a panel is chosen while its
    // colour differs from the button face.
    FeedbackRating Rating() const;
    // The memo's text with its lines separated by CR LF.
    QString MemoText() const;

    // Controls, named as designed.
    QFrame *Panel3 = nullptr;
    CaptionPanel *Panel4 = nullptr;
    QLabel *Image1 = nullptr;
    CaptionPanel *Panel5 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setupWidgets();
    void setupChoices();
    void setupMemo();
    void setupEmailRow();
    void setupSendRow();
    void fitEmailLabel();
    bool closeOnEscape(QKeyEvent *event);

    bool isChosen(const CaptionPanel *panel) const;
    void choose(CaptionPanel *panel);
    void unchoose(CaptionPanel *panel);
    void capMemoLength(int position, int added);
    void showBox(QMessageBox::Icon icon, const QString &title, const QString &text);

    FeedbackTarget m_target;
    bool m_sending = false;
};
