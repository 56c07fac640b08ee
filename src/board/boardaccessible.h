// What assistive tools see of the board: a table of its cells, each named by
// its row and column and whether its part is home, with the focus on the cell
// under the keyboard's focus mark, so that a screen reader can follow play.
#pragma once

#include "game/boardgeometry.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <array>

class BoardView;

// Lets QAccessible find the table for every BoardView; calling it again
// changes nothing.
void installBoardAccessibleFactory();

// A cell's child index in the board's table: reading order, row by row.
inline int accessibleIndexOf(Cell cell, const BoardGeometry &geometry)
{
    return cell.row * geometry.columns + cell.column;
}

// The board as a table of rows and columns. Without a game it has no cells.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardView *view);
    ~BoardAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells read the game afresh on every question, so a new board needs
    // no bookkeeping here.
    void modelChange(QAccessibleTableModelChangeEvent *) override { }

private:
    BoardView *view() const;
    // The board's size now; an empty board without a game.
    BoardGeometry currentGeometry() const;
    QAccessibleInterface *cellInterface(Cell cell) const;

    // The cells' interfaces, made when first asked for and kept (by cell,
    // for every board size) until the board goes.
    mutable std::array<QAccessible::Id, MaxBoardCount * MaxBoardCount> m_cellIds {};
};

// One cell of the board.
class BoardCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    BoardCellAccessible(BoardView *view, Cell cell);

    Cell cell() const { return m_cell; }
    const BoardView *view() const { return m_view; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_cell.column; }
    int rowIndex() const override { return m_cell.row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<BoardView> m_view;
    Cell m_cell;
};
