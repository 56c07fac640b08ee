// The best results table and its Clear button.
#include "userdata/bestresultsdialog.h"

#include "common/appidentity.h"
#include "common/guarded.h"
#include "localization/languagetexts.h"
#include "localization/localnumbers.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Shows the best results as a read-only table, one row per map entry, and lets the player clear
// them. The constructor builds the widgets, connects the buttons and fills the table through
// showResults(), which runs again after a clear. The enumerators number the columns, with
// ColumnCount as their total, so their order must match the header labels set in the constructor.
// The dialog keeps no copy of the results; clearing the stored ones is left to the callback it was
// given.
enum Column { KindColumn, SizeColumn, TimeColumn, TimeDateColumn, MovesColumn, MovesDateColumn, ColumnCount };

// The new item has no owner until setItem() hands it to the table, which then deletes it.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

QString dayText(QDate date)
{
    // Follows the user's locale, unlike the fixed date form in the file.
    return QLocale().toString(date, QLocale::ShortFormat);
}
} // namespace

BestResultsDialog::BestResultsDialog(const BestResults &results, std::function<void()> clear, QWidget *parent)
    : QDialog(parent)
    , m_clear(std::move(clear))
{
    setObjectName(QStringLiteral("bestResultsDialog"));
    setWindowTitle(translateText(QStringLiteral("Best Results")));

    resultsTable = new QTableWidget(0, ColumnCount, this);
    resultsTable->setObjectName(QStringLiteral("resultsTable"));
    resultsTable->setHorizontalHeaderLabels(
        {translateText(QStringLiteral("Kind")), translateText(QStringLiteral("Board")),
            translateText(QStringLiteral("Best time")), translateText(QStringLiteral("Date")),
            translateText(QStringLiteral("Fewest moves")), translateText(QStringLiteral("Date"))});
    resultsTable->verticalHeader()->hide();
    resultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsTable->setSelectionMode(QAbstractItemView::NoSelection);
    resultsTable->setFocusPolicy(Qt::NoFocus);
    resultsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    resultsTable->horizontalHeader()->setStretchLastSection(true);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // ResetRole neither accepts nor rejects, so a click leaves the dialog open.
    clearButton = buttonBox->addButton(translateText(QStringLiteral("Clear...")), QDialogButtonBox::ResetRole);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    // Push buttons in a dialog are auto-default, so without this Enter could set off Clear.
    clearButton->setAutoDefault(false);

    auto *column = new QVBoxLayout(this);
    column->addWidget(resultsTable);
    column->addWidget(buttonBox);

    // The Close button has the reject role, so its click arrives as rejected().
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, guarded([this] { askAndClear(); }));
    // Fills the table before the resize below, which measures columns fitted to their contents.
    showResults(results);
    // Room for every column and a dozen rows; more scroll.
    resize(qMax(sizeHint().width(), resultsTable->horizontalHeader()->length() + 40),
        resultsTable->horizontalHeader()->height() + 12 * resultsTable->verticalHeader()->defaultSectionSize()
            + buttonBox->sizeHint().height() + 40);
}

void BestResultsDialog::showResults(const BestResults &results)
{
    // The rows must exist before setItem() can fill them; a count of 0 deletes the old items.
    resultsTable->setRowCount(int(results.size()));
    int row = 0;
    for (const auto &[key, best] : results) {
        resultsTable->setItem(row, KindColumn, cell(recordKindText(key.kind), Qt::AlignLeft));
        resultsTable->setItem(row, SizeColumn, cell(boardSizeText(key.size), Qt::AlignLeft));
        resultsTable->setItem(row, TimeColumn, cell(bestTimeText(best.time.value), Qt::AlignRight));
        resultsTable->setItem(row, TimeDateColumn, cell(dayText(best.time.date), Qt::AlignLeft));
        resultsTable->setItem(row, MovesColumn, cell(localNumber(best.moves.value), Qt::AlignRight));
        resultsTable->setItem(row, MovesDateColumn, cell(dayText(best.moves.date), Qt::AlignLeft));
        ++row;
    }
    clearButton->setEnabled(!results.empty());
}

void BestResultsDialog::askAndClear()
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(ApplicationTitle),
        translateText(QStringLiteral("Clear the best results of every board size?")),
        QMessageBox::Yes | QMessageBox::No, this);
    // Enter then picks No, so clearing takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    // Goes before emptying the table: if it throws, the rows stay.
    m_clear();
    showResults(BestResults());
}
