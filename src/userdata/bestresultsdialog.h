// Game > Best Results...: the best time and the fewest moves of every kind
// of game and board size won so far, with the days they were set, and a way
// to clear them.
#pragma once

#include "userdata/bestresults.h"

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QPushButton;
class QTableWidget;

class BestResultsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `results`. Clear asks first; on yes it calls `clear` (which
    // throws when it fails, leaving the table as it is) and empties the table.
    BestResultsDialog(const BestResults &results, std::function<void()> clear, QWidget *parent = nullptr);

    QTableWidget *resultsTable = nullptr;
    QPushButton *clearButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

private:
    void showResults(const BestResults &results);
    void askAndClear();

    std::function<void()> m_clear;
};
