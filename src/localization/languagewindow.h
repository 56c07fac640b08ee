// The language window: choose the user-interface language among the
// installed ones, see who translated it, and restart the program in it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class LinkLabel;
class QFrame;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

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
class LanguageWindow : public QDialog {
    Q_OBJECT
public:
    explicit LanguageWindow(
        QWidget *parent, LanguageFileSetter setLanguageFile, RestartActions restart = defaultRestartActions());

    // Draws list item `index` into `rect`: its flag, then its name.
    void drawLanguageItem(QPainter *painter, int index, const QRect &rect);

    // The flag pictures, indexed as flagIndex() counts them.
    const QList<QIcon> &flagIcons() const { return m_flagIcons; }
    // The file name ("PortugueseBrazil") of the selected language and of the
    // one at `index`; the list shows each by its own name.
    QString chosenLanguage() const;
    QString languageAt(int index) const;
    // The item that was selected when the window finished opening.
    QString initialLanguage() const { return m_initialLanguage; }

    QLabel *languageLabel = nullptr;
    FlagComboBox *languageBox = nullptr;
    QLabel *creditLabel = nullptr;
    QPlainTextEdit *creditView = nullptr;
    QFrame *separatorLine = nullptr;
    QFrame *buttonPanel = nullptr;
    LinkLabel *contributeLink = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void setupWidgets();
    void setupButtonPanel();
    void setTexts();
    void fillLanguageList();
    void showCredit();
    void acceptChoice();
    void openTranslationPage();

    LanguageFileSetter m_setLanguageFile;
    RestartActions m_restart;
    QList<QIcon> m_flagIcons;
    QString m_initialLanguage;
};
