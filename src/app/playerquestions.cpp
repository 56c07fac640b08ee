// The question before a game is thrown away, the list of shortcuts and the
// box of a won game.
#include "app/playerquestions.h"

#include "common/appidentity.h"
#include "common/guarded.h"
#include "game/game.h"
#include "localization/languagetexts.h"
#include "localization/localnumbers.h"
#include "session/gamesession.h"
#include "userdata/bestresults.h"
#include "userdata/rememberedchoices.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Returns true when the caller may go ahead; the game itself is never touched here, only the
// remembered choice. The player is asked in a modal box, so the call returns only once it is
// answered.
bool mayAbandonGame(const Game &game, QWidget *parent)
{
    // The checks run left to right and stop at the first that settles it, so the stored choice is
    // read only for an unfinished game with moves. A fresh deal with 0 moves passes without a
    // question; one with 12 moves, not won, is asked about unless the player turned the question
    // off.
    if (!game.hasBoard() || game.isWon() || game.moves() == 0 || !readAskBeforeAbandoning())
        return true;
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
        translateText(QStringLiteral("Abandon this game?")), QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("abandonQuestion"));
    // Only the labels change; the buttons keep their standard identities, so exec() still reports
    // Yes or No whatever the language.
    box.button(QMessageBox::Yes)->setText(translateText(QStringLiteral("Yes")));
    box.button(QMessageBox::No)->setText(translateText(QStringLiteral("No")));
    // A slip of the Space key must not end the game.
    box.setDefaultButton(QMessageBox::No);
    // The box owns the check box and lives until this function returns, so its state can still be
    // read after exec().
    box.setCheckBox(new QCheckBox(translateText(QStringLiteral("Don't ask again")), &box));
    // Esc or closing the window counts as No, the box's only button with a rejecting role, and so
    // keeps the game.
    const bool yes = box.exec() == QMessageBox::Yes;
    // Only a yes is remembered: "never ask, keep my game" would make every
    // Start Game a no-op.
    if (yes && box.checkBox()->isChecked())
        writeAskBeforeAbandoning(false);
    return yes;
}

// Fills a table from one list of key and action pairs and runs it as a modal dialog. The list is
// written out by hand, so a shortcut changed elsewhere must be changed here too. Texts are
// translated on each call.
void showKeyboardShortcuts(QWidget *parent)
{
    // Joins alternative shortcuts for one action in the platform's own spelling: F11 and
    // Ctrl+Shift+F give "F11, Ctrl+Shift+F" on Linux.
    const auto keys = [](std::initializer_list<QKeySequence> sequences) {
        QStringList shown;
        for (const QKeySequence &sequence : sequences)
            shown << sequence.toString(QKeySequence::NativeText);
        return shown.join(QStringLiteral(", "));
    };
    const auto key = [&keys](const QKeySequence &sequence) { return keys({sequence}); };
    // The order here is the order shown, and the table takes its row count from this list. Mouse
    // actions and held keys are no key sequences, so they are given as translated text.
    const QList<std::pair<QString, QString>> rows {
        {key(QKeySequence(Qt::CTRL | Qt::Key_N)), translateText(QStringLiteral("Start Game"))},
        {key(QKeySequence(Qt::CTRL | Qt::Key_O)), translateText(QStringLiteral("Load Picture..."))},
        {key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)), translateText(QStringLiteral("Choose Picture..."))},
        {key(QKeySequence::Paste), translateText(QStringLiteral("Paste Picture"))},
        {key(QKeySequence(Qt::CTRL | Qt::Key_Z)), translateText(QStringLiteral("Undo"))},
        {key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), translateText(QStringLiteral("Redo"))},
        {key(QKeySequence(Qt::Key_H)), translateText(QStringLiteral("Hint: mark a misplaced tile and its home"))},
        {key(QKeySequence(Qt::CTRL | Qt::Key_R)), translateText(QStringLiteral("Restart"))},
        {translateText(QStringLiteral("hold P")), translateText(QStringLiteral("Peek at the whole picture"))},
        {key(QKeySequence(Qt::Key_Pause)), translateText(QStringLiteral("Pause, and go on"))},
        {keys({QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}),
            translateText(QStringLiteral("Full Screen"))},
        {QStringLiteral("F1"), translateText(QStringLiteral("Online Help"))},
        {QStringLiteral("F10"), translateText(QStringLiteral("Open the menu bar"))},
        {translateText(QStringLiteral("Alt+underlined letter")),
            translateText(QStringLiteral("Open a menu, or choose an item in it"))},
        {keys({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}),
            translateText(QStringLiteral("Exit"))},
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
    const QString title = translateText(QStringLiteral("Keyboard Shortcuts"));
    dialog.setWindowTitle(title);
    auto *column = new QVBoxLayout(&dialog);
    // A table, read by screen readers as one: a header per column, a row
    // per key, the key's cell naming its row.
    auto *table = new QTableWidget(int(rows.size()), 2, &dialog);
    table->setObjectName(QStringLiteral("shortcutsTable"));
    table->setAccessibleName(title);
    table->setHorizontalHeaderLabels({translateText(QStringLiteral("Key")), translateText(QStringLiteral("Action"))});
    // Hidden, the header still keeps the row heights, which the height below is summed from.
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // Tab then leaves the table for the Close button instead of stepping through every cell.
    table->setTabKeyNavigation(false);
    QFont bold = table->font();
    bold.setBold(true);
    for (int row = 0; row < int(rows.size()); ++row) {
        auto *keyItem = new QTableWidgetItem(rows[row].first);
        // Set before the columns are measured, so that the wider bold text fits its column.
        keyItem->setFont(bold);
        table->setItem(row, 0, keyItem);
        table->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
    // Measured only now that the cells are filled; earlier there would be no text to fit.
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // Every row shown without scrolling where the screen has the room.
    const int width = table->horizontalHeader()->length() + 2 * table->frameWidth() + 24;
    // With a 30 pixel header, 25 rows of 30 and a frame of 1, this is 30 + 750 + 2 = 782; the
    // minimum is then capped at 640 and the table scrolls.
    const int height
        = table->horizontalHeader()->height() + table->verticalHeader()->length() + 2 * table->frameWidth();
    table->setMinimumSize(width, std::min(height, 640));
    column->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(translateText(QStringLiteral("Close")));
    // Close has the reject role, so its click arrives as rejected(); without this connection the
    // button would do nothing.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    table->setFocus();
    dialog.exec();
}

// Builds the text from the record and returns while the box is still open. `parent` must not be
// null: it is also the context `afterClosing` runs in.
void showWinBox(const WinRecord &record, QWidget *parent, std::function<void()> afterClosing)
{
    // "You win!" on the first line, then how the game went and any record
    // it set.
    QStringList lines {translateText(QStringLiteral("You win!")),
        translateText(QStringLiteral("Moves: %1")).arg(localNumber(record.moves)),
        translateText(QStringLiteral("Time: %1")).arg(bestTimeText(record.seconds))};
    // A hint outranks any improvement in the record. With neither, the box keeps to its first
    // three lines.
    if (record.hints > 0)
        lines << translateText(QStringLiteral("No best result: a hint was used."));
    else if (record.improvement.any())
        lines << newBestText(record.size, record.improvement);
    // On the heap, as the box outlives this call.
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
        lines.join(QLatin1Char('\n')), QMessageBox::Ok, parent);
    // Keeps the line breaks as they are and any markup characters literal, rather than letting Qt
    // guess the format.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Queued to the parent, not the box, so the call survives the box's deletion; if the parent
    // goes first, it is dropped.
    QObject::connect(box, &QMessageBox::finished, parent, guarded(std::move(afterClosing)), Qt::QueuedConnection);
    box->open();
}
