/*
 * Gives the queue list an accessibility interface that presents it as a table. The first row of
 * children is the column headers, followed by one cell per column for each top-level item. Headers
 * and cells are kept in hashes of accessibility ids, headers by column and cells by item and
 * column, so the same object answers for a place each time it is asked for. The list interface
 * watches the model and deletes a row's cells before the row is removed, and all cells on a reset.
 * TQueueList clears its items when destroyed, so that this still happens while the items exist.
 */
#include "QueueListView.h"

#include "AccessibleFactory.h"
#include "AccessiblePart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>

#include <algorithm>

namespace lumatrove {

namespace {

// A column's header as assistive technologies see it, named by the column's title.
class TQueueHeaderAccessible : public TAccessiblePart<QTreeWidget> {
public:
    TQueueHeaderAccessible(QTreeWidget* list, int column) : TAccessiblePart(list), Column(column) {}

    // Validity looks only at the column count, so a header whose column has since gone reports
    // itself invalid and empty.
    bool isValid() const override { return List && Column < List->columnCount(); }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? List->headerItem()->text(Column) : QString();
    }
    QRect rect() const override {
        if (!isValid() || !List->header()->isVisible())
            return {};
        const QHeaderView* header = List->header();
        // The section's place in the header's viewport is mapped to the screen at full header
        // height: a section at 120 that is 80 wide, in a header 24 high, gives an 80 by 24
        // rectangle starting 120 to the right of the header's screen origin.
        return {header->mapToGlobal(QPoint(header->sectionViewportPosition(Column), 0)),
                QSize(header->sectionSize(Column), header->height())};
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !isValid();
        // Every header part follows the header's own visibility, so hiding the header hides all of
        // them.
        s.invisible = !List || !List->header()->isVisible();
        return s;
    }

    const int Column;
};

// One cell of the queue: a row's text in one column. It follows its row wherever the row moves,
// so nothing is renumbered when rows above it leave; the list's interface deletes it before its
// row leaves the list.
class TQueueCellAccessible : public TAccessiblePart<QTreeWidget>,
                             public QAccessibleTableCellInterface {
public:
    TQueueCellAccessible(QTreeWidget* list, QTreeWidgetItem* item, int column)
        : TAccessiblePart(list), Item(item), Column(column) {}

    // Only the column is checked; the item stays usable because the list interface deletes the
    // cell before its row is removed.
    bool isValid() const override { return List && Column < List->columnCount(); }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? Item->text(Column) : QString();
    }
    QRect rect() const override {
        if (!isValid() || !List->isVisible())
            return {};
        // The rectangle is empty for a row that has no place in the layout, and the cell then
        // reports no place either.
        QRect r = List->visualItemRect(Item);
        if (r.isEmpty())
            return {};
        // The row's rectangle spans the whole viewport, so it is narrowed to the column's section,
        // both in viewport coordinates, before being mapped to the screen.
        r.setLeft(List->header()->sectionViewportPosition(Column));
        r.setWidth(List->header()->sectionSize(Column));
        return {List->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = List->selectionMode() != QAbstractItemView::NoSelection;
        s.focusable = true;
        s.selected = Item->isSelected();
        // A negative current column is taken as column 0, so a current row with no current column
        // still shows focus on its first cell.
        s.focused = List->hasFocus() && List->currentItem() == Item &&
                    std::max(List->currentColumn(), 0) == Column;
        const QRect place = rect();
        // A cell counts as invisible and offscreen when it has no place or lies wholly outside the
        // viewport's rectangle on screen, as a row scrolled away does.
        s.invisible = place.isEmpty() ||
                      !QRect(List->viewport()->mapToGlobal(QPoint(0, 0)), List->viewport()->size())
                           .intersects(place);
        s.offscreen = s.invisible;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override { return isValid() && Item->isSelected(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* table = parent();
        // Headers take the table's first Columns() indices, so a column's header is the table's
        // child at that column's number.
        QAccessibleInterface* header = table ? table->child(Column) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Column; }
    // The row is looked up each time, so once rows above it have left, the index is already the
    // new one.
    int rowIndex() const override { return isValid() ? List->indexOfTopLevelItem(Item) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QTreeWidgetItem* const Item;
    const int Column;
};

// The list as a table: the column headers, then one row of cells per queue entry. The toolkit's
// own interface for a tree makes a new cell, holding a persistent model index, every time a cell
// is asked for and keeps it as long as the list lives, and it counts rows from the view's layout,
// which is empty between removing a row and the next layout. Here each cell is made once, found
// by its row's item, and deleted when its row leaves.
class TQueueListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TQueueListAccessible(QTreeWidget* list) : QAccessibleWidget(list, QAccessible::Tree) {
        QAbstractItemModel* model = list->model();
        // The list is the connections' context, so the handlers stop with the list; only removals
        // at the top level matter, since cells are made only for top-level items.
        Watching = {
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, list,
                             [this](const QModelIndex& parent, int first, int last) {
                                 if (!parent.isValid())
                                     ForgetRows(first, last);
                             }),
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, list,
                             [this] { ForgetAll(); }),
        };
    }
    // The connections are cut first, so that no signal arriving during destruction reaches this
    // object; then the ids of every kept cell and header are handed back to the accessibility
    // registry.
    ~TQueueListAccessible() override {
        for (const auto& connection : Watching)
            QObject::disconnect(connection);
        ForgetAll();
        for (const QAccessible::Id id : std::as_const(Headers))
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // One extra row holds the headers: 3 entries in 5 columns give 20 children, with indices 0 to
    // 4 for the headers and 5 to 9 for the first entry's cells.
    int childCount() const override { return (List()->topLevelItemCount() + 1) * Columns(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || Columns() == 0)
            return nullptr;
        // Index 7 with 5 columns gives row 0 and column 2, the first entry's third cell, while
        // indices below 5 give row -1, a header. A row past the end yields a null item and so a
        // null child.
        const int row = index / Columns() - 1, column = index % Columns();
        return row < 0 ? Header(column) : Cell(List()->topLevelItem(row), column);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (const auto* cell = dynamic_cast<const TQueueCellAccessible*>(child)) {
            // A cell of another list, or one whose item is no longer in this list, has no index
            // here.
            const int row = cell->List == List() ? cell->rowIndex() : -1;
            return row < 0 ? -1 : (row + 1) * Columns() + cell->Column;
        }
        if (const auto* header = dynamic_cast<const TQueueHeaderAccessible*>(child))
            return header->List == List() && header->isValid() ? header->Column : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
        // A point outside every row or column gives a null item or column -1, and Cell then
        // returns null.
        return Cell(List()->itemAt(at), List()->header()->logicalIndexAt(at.x()));
    }
    QAccessibleInterface* focusChild() const override {
        if (!List()->hasFocus())
            return nullptr;
        return Cell(List()->currentItem(), std::max(List()->currentColumn(), 0));
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int columnCount() const override { return Columns(); }
    int rowCount() const override { return List()->topLevelItemCount(); }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return Cell(List()->topLevelItem(row), column);
    }
    QString columnDescription(int column) const override {
        return column >= 0 && column < Columns() ? List()->headerItem()->text(column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override {
        // Every column of a selected row counts as selected, so the count is selected rows times
        // columns.
        return static_cast<int>(List()->selectedItems().size()) * Columns();
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (QTreeWidgetItem* item : List()->selectedItems())
            for (int column = 0; column < Columns(); ++column)
                cells << Cell(item, column);
        return cells;
    }
    int selectedRowCount() const override {
        return static_cast<int>(List()->selectedItems().size());
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (QTreeWidgetItem* item : List()->selectedItems())
            rows << List()->indexOfTopLevelItem(item);
        // selectedItems comes in no set order, so the row numbers are sorted ascending.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        const QTreeWidgetItem* item = List()->topLevelItem(row);
        return item && item->isSelected();
    }
    bool selectRow(int row) override {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        if (!item || List()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // In single selection the new row replaces the current choice; in other modes it is added
        // to the selection.
        if (List()->selectionMode() == QAbstractItemView::SingleSelection)
            List()->clearSelection();
        item->setSelected(true);
        return true;
    }
    bool unselectRow(int row) override {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        if (!item)
            return false;
        item->setSelected(false);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The cells follow their rows by themselves (see the constructor): nothing to renumber.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QTreeWidget* List() const { return static_cast<QTreeWidget*>(widget()); }
    int Columns() const { return List()->columnCount(); }

    QAccessibleInterface* Header(int column) const {
        if (column < 0 || column >= Columns())
            return nullptr;
        return KeptPart(Headers, column,
                        [&] { return new TQueueHeaderAccessible(List(), column); });
    }
    QAccessibleInterface* Cell(QTreeWidgetItem* item, int column) const {
        // A null item or a column out of range gives no cell, which covers rows past the end and
        // points outside the list.
        if (!item || column < 0 || column >= Columns())
            return nullptr;
        return KeptPart(Cells, CellKey{item, column},
                        [&] { return new TQueueCellAccessible(List(), item, column); });
    }
    // Called while the rows are still in the list: their items are found by row, and only their
    // cells are looked at.
    void ForgetRows(int first, int last) {
        if (Cells.isEmpty())
            return;
        // This runs from rowsAboutToBeRemoved, so the row numbers still match the departing items.
        // take() removes each entry and returns 0 for a cell that was never made, and that 0 is
        // skipped.
        for (int row = first; row <= last; ++row) {
            const QTreeWidgetItem* item = List()->topLevelItem(row);
            for (int column = 0; column < Columns(); ++column)
                if (const auto id = Cells.take({item, column}))
                    QAccessible::deleteAccessibleInterface(id);
        }
    }
    void ForgetAll() {
        for (const QAccessible::Id id : std::as_const(Cells))
            QAccessible::deleteAccessibleInterface(id);
        Cells.clear();
    }

    QList<QMetaObject::Connection> Watching;
    // Made when first asked for; a cell lives while its row is in the list.
    using CellKey = QPair<const QTreeWidgetItem*, int>;
    mutable QHash<CellKey, QAccessible::Id> Cells;
    // Headers are dropped only when the interface itself is destroyed; a model reset does not
    // touch them.
    mutable QHash<int, QAccessible::Id> Headers;
};

} // namespace

TQueueList::TQueueList(QWidget* parent) : QTreeWidget(parent) {
    UseAccessibleInterface<TQueueList, TQueueListAccessible>(this);
}

// The cells know their rows by item: they are let go while the items still exist.
TQueueList::~TQueueList() {
    // Removing the items through the model here lets the list interface delete their cells while
    // the items still exist.
    clear();
}

} // namespace lumatrove
