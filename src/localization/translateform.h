// The language window: choose the user-interface language among the
// installed ones, see who translated it, and restart the program in it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

// The item that was selected when the window last finished opening.
extern QString InitialLanguage;

// Hands the chosen language file ("<language>.lang.txt") to the main window.
using LanguageFileSetter = std::function<void(const QString &fileName)>;

// How a confirmed change ends the program: start the restart script, with
// the data folder as working directory, and then quit in the orderly way.
struct RestartActions {
    std::function<void(const QString &script, const QString &workingFolder)> launch;
    std::function<void()> quit;
};
// Runs the script with /bin/sh, detached (its result is not examined), and
// asks the application to quit: open windows close, then the loop ends.
RestartActions defaultRestartActions();

// A drop-down list whose closed box and list lines are both drawn by one
// routine, set with setItemPainter().
class FlagComboBox : public QComboBox {
    Q_OBJECT
public:
    // Draws item `index` into `rect` with the painter's font and pen, which
    // the caller has set for the item's state; it fills no background.
    using ItemPainter = std::function<void(QPainter *painter, int index, const QRect &rect)>;

    explicit FlagComboBox(QWidget *parent = nullptr);
    void setItemPainter(ItemPainter painter);
    const ItemPainter &itemPainter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ItemPainter m_painter;
};

// Create it anew for each opening and show it with exec(). `setLanguageFile`
// receives the choice when the player confirms a restart.
class TTranslateForm : public QDialog {
    Q_OBJECT
public:
    explicit TTranslateForm(
        QWidget *parent, LanguageFileSetter setLanguageFile, RestartActions restart = defaultRestartActions());

    // Handlers, public so that tests reach the same code as the events.
    void ComboBox1Change();
    void ComboBox1DrawItem(QPainter *painter, int index, const QRect &rect);
    void BitBtn1Click();
    void BitBtn2Click();
    void Label3Click();

    // Controls, named as designed.
    QLabel *Label1 = nullptr;
    FlagComboBox *ComboBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    // The flag pictures, indexed as flagIndex() counts them.
    QList<QIcon> VirtualImageList1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void setupWidgets();
    void setupButtonPanel();

    LanguageFileSetter m_setLanguageFile;
    RestartActions m_restart;
};
