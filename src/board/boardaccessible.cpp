// The board's cells as an accessible table.
#include "board/boardaccessible.h"

#include "board/boardtexts.h"
#include "board/boardview.h"
#include "game/boardfocus.h"

#include <QWidget>
#include <QWindow>

namespace {
// Qt asks a factory about an object's class name and then its base classes' names in turn, so
// comparing with BoardView's own name is enough for a subclass too. Null tells Qt to go on
// looking.
QAccessibleInterface *boardAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(BoardView::staticMetaObject.className()))
        return nullptr;
    auto *view = qobject_cast<BoardView *>(object);
    return view ? new BoardAccessible(view) : nullptr;
}

bool hasBoard(const BoardView *view)
{
    return view && view->game() && view->game()->hasBoard();
}
} // namespace

void installBoardAccessibleFactory()
{
    QAccessible::installFactory(boardAccessibleFactory);
}

BoardAccessible::BoardAccessible(BoardView *view)
    : QAccessibleWidget(view, QAccessible::Table)
{
}

// The cells are registered with QAccessible, which holds them by id, so they don't go with this
// object by themselves. An id of 0 marks a cell nobody asked for.
BoardAccessible::~BoardAccessible()
{
    for (QAccessible::Id id : m_cellIds)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
}

BoardView *BoardAccessible::view() const
{
    return static_cast<BoardView *>(widget());
}

BoardGeometry BoardAccessible::currentGeometry() const
{
    // With 0 columns and 0 rows the counts come out empty and loops over the cells don't run, so
    // callers need no check of their own for a missing game.
    return hasBoard(view()) ? view()->game()->geometry() : BoardGeometry {QSize(), 0, 0};
}

QAccessibleInterface *BoardAccessible::cellInterface(Cell cell) const
{
    if (!currentGeometry().contains(cell))
        return nullptr;
    // The slot depends on MaxBoardCount and not on the present column count, unlike a child index,
    // so a cell keeps its slot when the board changes size. The check above must come first, as it
    // keeps the index inside the array.
    QAccessible::Id &id = m_cellIds[std::size_t(cell.column * MaxBoardCount + cell.row)];
    if (!id)
        id = QAccessible::registerAccessibleInterface(new BoardCellAccessible(view(), cell));
    return QAccessible::accessibleInterface(id);
}

int BoardAccessible::childCount() const
{
    return currentGeometry().cellCount();
}

QAccessibleInterface *BoardAccessible::child(int index) const
{
    const BoardGeometry g = currentGeometry();
    // This also keeps an empty board, with its 0 columns, from reaching the division below.
    if (index < 0 || index >= g.cellCount())
        return nullptr;
    // The reverse of accessibleIndexOf(): with 5 columns, index 7 is column 2, row 1, and 1 * 5 +
    // 2 gives 7 again.
    return cellInterface(Cell {index % g.columns, index / g.columns});
}

int BoardAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const BoardCellAccessible *>(child);
    // A cell interface made for a larger board outlives that board, so its cell may lie outside
    // the present one.
    if (!cell || cell->view() != view() || !currentGeometry().contains(cell->cell()))
        return -1;
    return accessibleIndexOf(cell->cell(), currentGeometry());
}

QAccessibleInterface *BoardAccessible::childAt(int x, int y) const
{
    const BoardGeometry g = currentGeometry();
    const QPoint point = view()->mapFromGlobal(QPoint(x, y));
    for (int row = 0; row < g.rows; ++row)
        for (int column = 0; column < g.columns; ++column)
            if (g.frameRect(Cell {column, row}).contains(point))
                return cellInterface(Cell {column, row});
    return nullptr;
}

QAccessibleInterface *BoardAccessible::focusChild() const
{
    if (!view()->hasFocus())
        return nullptr;
    return cellInterface(view()->focusCell());
}

void *BoardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so the cast to the table base has to happen here: that
    // base lies at another address than the object's first base.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *BoardAccessible::cellAt(int row, int column) const
{
    return cellInterface(Cell {column, row});
}

int BoardAccessible::selectedCellCount() const
{
    return int(selectedCells().size());
}

QList<QAccessibleInterface *> BoardAccessible::selectedCells() const
{
    // The first pick is the only selection the table knows, so the list holds one cell at most.
    if (!hasBoard(view()) || !view()->game()->firstPick())
        return {};
    return {cellInterface(*view()->game()->firstPick())};
}

int BoardAccessible::columnCount() const
{
    return currentGeometry().columns;
}

int BoardAccessible::rowCount() const
{
    return currentGeometry().rows;
}

BoardCellAccessible::BoardCellAccessible(BoardView *view, Cell cell)
    : m_view(view)
    , m_cell(cell)
{
}

bool BoardCellAccessible::isValid() const
{
    // The view pointer turns null once the view is destroyed, and a smaller board can leave this
    // cell outside. The other answers test this before they read the game.
    return hasBoard(m_view) && m_view->game()->geometry().contains(m_cell);
}

QWindow *BoardCellAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *BoardCellAccessible::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString BoardCellAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return QString();
    return cellAccessibleName(*m_view->game(), m_cell);
}

QRect BoardCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QRect frame = m_view->game()->geometry().frameRect(m_cell);
    return QRect(m_view->mapToGlobal(frame.topLeft()), frame.size());
}

QAccessible::State BoardCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    state.selectable = true;
    // The focus cell is remembered while the keyboard is elsewhere, so the view's own focus has to
    // count as well.
    state.focused = m_view->hasFocus() && m_view->focusCell() == m_cell;
    state.selected = isSelected();
    return state;
}

void *BoardCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool BoardCellAccessible::isSelected() const
{
    // With no first pick the optional is empty and equals no cell.
    return isValid() && m_view->game()->firstPick() == m_cell;
}
