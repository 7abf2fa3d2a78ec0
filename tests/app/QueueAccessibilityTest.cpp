// The queue list under a real accessibility bridge, as a screen reader's user has it while the
// queue runs and its head row leaves for every file: run on a virtual desktop with the
// accessibility bus (on-accessible-desktop.sh).

#include "app/QueueListView.h"

#include <QAccessible>
#include <QApplication>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace lumatrove;

namespace {

const QStringList Columns{"Name",   "Size",       "Source",  "Destination",
                          "Method", "FTP Server", "Progress"};

// Every persistent index a model holds is moved by the model on each removal above it: work
// that a removal of the head row does for every such index.
struct TModelPeek : QAbstractItemModel {
    using QAbstractItemModel::persistentIndexList;
};
qsizetype PersistentIndexes(const QAbstractItemModel* model) {
    QModelIndexList (QAbstractItemModel::*list)() const = &TModelPeek::persistentIndexList;
    return (model->*list)().size();
}

// The queue in a window with the "Log Window" tab beside it, as the main window has it.
struct QueueWindow {
    QTabWidget Tabs;
    TQueueList* Queue = new TQueueList;
    explicit QueueWindow(int rows) {
        Queue->setHeaderLabels(Columns);
        Queue->setRootIsDecorated(false);
        Queue->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < rows; ++i)
            Queue->addTopLevelItem(new QTreeWidgetItem(
                {QString("file%1.txt").arg(i), "1 KB", "/", "/tmp/", "GET", "host", ""}));
        Tabs.addTab(new QWidget, "Log Window");
        Tabs.addTab(Queue, "Queue");
        Tabs.setCurrentWidget(Queue);
        Tabs.resize(800, 300);
        Tabs.show();
    }
    QAccessibleInterface* Face() const { return QAccessible::queryAccessibleInterface(Queue); }
    // What a screen reader does when it reads the list: asks for every cell and its text.
    void ReadEveryCell() const {
        QAccessibleInterface* face = Face();
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface* cell = face->child(i))
                (void)cell->text(QAccessible::Name);
    }
    // What the queue run does for each file: the head row leaves, then the window goes on.
    void RemoveHead(int rows) {
        for (int i = 0; i < rows; ++i) {
            delete Queue->takeTopLevelItem(0);
            QApplication::processEvents();
        }
    }
};

bool BridgeUp() {
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000);
}

} // namespace

TEST(QueueAccessibility, CellsAScreenReaderHasReadAddNoWorkToRemovingTheHeadRow) {
    ASSERT_TRUE(BridgeUp()) << "the accessibility bridge did not come up";
    const int columns = static_cast<int>(Columns.size());
    QueueWindow window(300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.Tabs, 30000));
    QAccessibleInterface* face = window.Face();
    ASSERT_NE(face, nullptr);
    // The screen reader's user has the queue in focus: each new head row is announced.
    window.Tabs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.Tabs, 30000));
    window.Queue->setFocus();
    window.Queue->setCurrentItem(window.Queue->topLevelItem(0));
    // The view's own: its current row and the like.
    const qsizetype before = PersistentIndexes(window.Queue->model());

    // Read twice, as a reader going over the list again: the same cell is the same object.
    window.ReadEveryCell();
    QAccessibleInterface* later = face->child((150 + 1) * columns + 2); // row 150, "Source"
    window.ReadEveryCell();
    EXPECT_EQ(face->child((150 + 1) * columns + 2), later) << "a new interface per question";
    EXPECT_LE(PersistentIndexes(window.Queue->model()), before)
        << "every removal of the head row moves an index for each cell read";

    const QAccessible::Id head = QAccessible::uniqueId(face->child(columns));
    window.RemoveHead(100);
    EXPECT_EQ(QAccessible::accessibleInterface(head), nullptr)
        << "a cell outlives its row, for as long as the list lives";
    EXPECT_LE(PersistentIndexes(window.Queue->model()), before);
    // The cell read before followed its row up, and the focused cell is the new head's.
    EXPECT_EQ(later->tableCellInterface()->rowIndex(), 50);
    EXPECT_EQ(face->indexOfChild(later), (50 + 1) * columns + 2);
    QAccessibleInterface* focused = face->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "file100.txt");
    EXPECT_TRUE(focused->state().focused);
}

TEST(QueueAccessibility, RowsAndTheirTextsStayReachableWhileTheHeadLeaves) {
    ASSERT_TRUE(BridgeUp()) << "the accessibility bridge did not come up";
    const int columns = static_cast<int>(Columns.size());
    QueueWindow window(20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.Tabs, 30000));
    QAccessibleInterface* face = window.Face();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Tree);
    QAccessibleTableInterface* table = face->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), columns);
    for (int c = 0; c < columns; ++c) {
        QAccessibleInterface* header = face->child(c);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), Columns[c]);
        EXPECT_EQ(face->indexOfChild(header), c);
    }

    // Right after a removal, before the view has laid its rows out again, the list already
    // shows the rows that are left.
    window.Queue->topLevelItem(3)->setSelected(true);
    delete window.Queue->takeTopLevelItem(0);
    EXPECT_EQ(table->rowCount(), 19);
    EXPECT_EQ(face->childCount(), (19 + 1) * columns);
    struct Cell {
        int Row, Column;
        const char* Text;
    };
    for (const Cell& want : {Cell{0, 0, "file1.txt"}, Cell{2, 0, "file3.txt"},
                             Cell{18, 0, "file19.txt"}, Cell{5, 1, "1 KB"}, Cell{5, 4, "GET"}}) {
        SCOPED_TRACE(want.Text);
        QAccessibleInterface* cell = table->cellAt(want.Row, want.Column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), want.Text);
        EXPECT_EQ(cell->parent(), face);
        EXPECT_EQ(face->indexOfChild(cell), (want.Row + 1) * columns + want.Column);
        EXPECT_EQ(face->child((want.Row + 1) * columns + want.Column), cell);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0),
                  face->child(want.Column));
    }
    EXPECT_EQ(table->cellAt(19, 0), nullptr);
    EXPECT_EQ(face->child((19 + 1) * columns), nullptr);

    // The selection, as the reader is told of it and as it makes it.
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    EXPECT_TRUE(table->cellAt(2, 0)->state().selected);
    EXPECT_FALSE(table->cellAt(0, 0)->state().selected);
    EXPECT_TRUE(table->selectRow(5));
    EXPECT_TRUE(window.Queue->topLevelItem(5)->isSelected());
    EXPECT_EQ(table->selectedRowCount(), 2);
    EXPECT_EQ(table->selectedCellCount(), 2 * columns);
    EXPECT_TRUE(table->unselectRow(2));
    EXPECT_EQ(table->selectedRows(), QList<int>{5});

    // Emptied, the list shows its headers only.
    window.Queue->clear();
    EXPECT_EQ(face->childCount(), columns);
    EXPECT_EQ(table->cellAt(0, 0), nullptr);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
