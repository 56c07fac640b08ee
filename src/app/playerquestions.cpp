// The question before a game is thrown away, the list of shortcuts and the
// box of a won game.
#include "app/playerquestions.h"

#include "common/appidentity.h"
#include "common/guarded.h"
#include "game/game.h"
#include "localization/languagetexts.h"
#include "session/gamesession.h"
#include "userdata/bestresults.h"
#include "userdata/rememberedchoices.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

bool mayAbandonGame(const Game &game, QWidget *parent)
{
    if (!game.hasBoard() || game.isWon() || game.moves() == 0 || !readAskBeforeAbandoning())
        return true;
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
        translateText(QStringLiteral("Abandon this game?")), QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("abandonQuestion"));
    box.button(QMessageBox::Yes)->setText(translateText(QStringLiteral("Yes")));
    box.button(QMessageBox::No)->setText(translateText(QStringLiteral("No")));
    // A slip of the Space key must not end the game.
    box.setDefaultButton(QMessageBox::No);
    box.setCheckBox(new QCheckBox(translateText(QStringLiteral("Don't ask again")), &box));
    const bool yes = box.exec() == QMessageBox::Yes;
    // Only a yes is remembered: "never ask, keep my game" would make every
    // Start Game a no-op.
    if (yes && box.checkBox()->isChecked())
        writeAskBeforeAbandoning(false);
    return yes;
}

void showKeyboardShortcuts(QWidget *parent)
{
    const auto keys = [](const QKeySequence &sequence) { return sequence.toString(QKeySequence::NativeText); };
    const QList<std::pair<QString, QString>> rows {
        {keys(QKeySequence(Qt::CTRL | Qt::Key_N)), translateText(QStringLiteral("Start Game"))},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_O)), translateText(QStringLiteral("Load Picture..."))},
        {keys(QKeySequence::Paste), translateText(QStringLiteral("Paste Picture"))},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_Z)), translateText(QStringLiteral("Undo"))},
        {keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), translateText(QStringLiteral("Redo"))},
        {keys(QKeySequence(Qt::Key_H)), translateText(QStringLiteral("Hint: mark a misplaced tile and its home"))},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_R)), translateText(QStringLiteral("Restart"))},
        {translateText(QStringLiteral("hold P")), translateText(QStringLiteral("Peek at the whole picture"))},
        {keys(QKeySequence(Qt::Key_Pause)), translateText(QStringLiteral("Pause, and go on"))},
        {QStringLiteral("F1"), translateText(QStringLiteral("Online Help"))},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_Q)), translateText(QStringLiteral("Exit"))},
        {translateText(QStringLiteral("Arrow keys")), translateText(QStringLiteral("Move the mark over the board"))},
        {translateText(QStringLiteral("Ctrl+Arrow keys")),
            translateText(QStringLiteral("Jump to the next tile left to place"))},
        {translateText(QStringLiteral("Space or Enter")),
            translateText(QStringLiteral("Pick the marked tile, then the tile to swap it with"))},
        {translateText(QStringLiteral("Esc")), translateText(QStringLiteral("Let the picked tile go"))},
        {translateText(QStringLiteral("Arrow keys, in Slide")),
            translateText(QStringLiteral("Slide the tile beside the gap into it"))},
        {translateText(QStringLiteral("Shift+Arrow keys, in Shift")),
            translateText(QStringLiteral("Turn the marked row or column"))},
        {translateText(QStringLiteral("Right click or R")), translateText(QStringLiteral("Turn the tile a quarter"))},
        {translateText(QStringLiteral("Click")),
            translateText(QStringLiteral("Pick a tile, then the tile to swap it with"))},
        {translateText(QStringLiteral("Click the picked tile")),
            translateText(QStringLiteral("Let the picked tile go"))},
        {translateText(QStringLiteral("Drop a picture file")), translateText(QStringLiteral("Load that picture"))},
    };

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("keyboardShortcutsWindow"));
    dialog.setWindowTitle(translateText(QStringLiteral("Keyboard Shortcuts")));
    auto *column = new QVBoxLayout(&dialog);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    int row = 0;
    for (const auto &[key, action] : rows) {
        auto *keyLabel = new QLabel(key, &dialog);
        keyLabel->setObjectName(QStringLiteral("shortcutKey"));
        keyLabel->setTextFormat(Qt::PlainText);
        QFont bold = keyLabel->font();
        bold.setBold(true);
        keyLabel->setFont(bold);
        auto *actionLabel = new QLabel(action, &dialog);
        actionLabel->setObjectName(QStringLiteral("shortcutAction"));
        actionLabel->setTextFormat(Qt::PlainText);
        grid->addWidget(keyLabel, row, 0);
        grid->addWidget(actionLabel, row, 1);
        ++row;
    }
    column->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(translateText(QStringLiteral("Close")));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.exec();
}

void showWinBox(const WinRecord &record, QWidget *parent, std::function<void()> afterClosing)
{
    // "You win!" on the first line, then how the game went and any record
    // it set.
    QStringList lines {translateText(QStringLiteral("You win!")),
        translateText(QStringLiteral("Moves: %1")).arg(record.moves),
        translateText(QStringLiteral("Time: %1")).arg(bestTimeText(record.seconds))};
    if (record.hints > 0)
        lines << translateText(QStringLiteral("No best result: a hint was used."));
    else if (record.improvement.any())
        lines << newBestText(record.size, record.improvement);
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
        lines.join(QLatin1Char('\n')), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, parent, guarded(std::move(afterClosing)), Qt::QueuedConnection);
    box->open();
}
