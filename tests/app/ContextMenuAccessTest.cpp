// The lists' context menus without a mouse: the accessibility interface's "ShowMenu" action,
// Shift+F10 and the Menu key open them at the current row, and the lists still show their rows
// to a screen reader.

#include "app/ContextMenuAccess.h"
#include "Window.h"
#include "queue/QueueEntry.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// Separators are skipped, so the expected lists hold only item texts, in menu order.
Lines ItemTexts(const QMenu* menu) {
    Lines texts;
    for (const auto* action : menu->actions())
        if (!action->isSeparator())
            texts.push_back(action->text().toStdString());
    return texts;
}

} // namespace

TEST(ContextMenuAccess, TheMenusOpenFromTheAccessibleActionAndTheKeyboard) {
    Window w;
    w.Form->FTPView->addTopLevelItem(new QTreeWidgetItem({"a.txt", "1 KB", ""}));
    w.Form->FTPView->addTopLevelItem(new QTreeWidgetItem({"b.txt", "2 KB", ""}));
    // Current rows are set because each way opens the menu at the current row, and the position
    // check below measures from it.
    w.Form->FTPView->setCurrentItem(w.Form->FTPView->topLevelItem(1));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "a.txt", "1 KB", "/", "/tmp/", "h"));
    w.Form->Queue->setCurrentItem(w.Form->Queue->topLevelItem(0));

    struct List {
        QAbstractItemView* View;
        const char* Menu;
        Lines Items;
    };
    // For each list: its view, the object name of its menu and the items that menu must offer.
    const List lists[] = {
        {w.Form->FTPView,
         "RemoteMenu",
         {"Make directory", "Delete selected", "Rename file", "View file", "Refresh"}},
        {w.Form->LocalList, "LocalMenu", {"Make directory"}},
        {w.Form->Queue,
         "QueueMenu",
         {"Transfer queue content", "Change destination path", "Move item up", "Move Item down",
          "Remove item from queue", "Clear entire queue"}},
    };
    struct Way {
        const char* How;
        std::function<void(QAbstractItemView*)> Open;
    };
    const Way ways[] = {
        {"the accessible ShowMenu action",
         [](QAbstractItemView* view) {
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
             ASSERT_TRUE(face && face->actionInterface());
             EXPECT_TRUE(face->actionInterface()->actionNames().contains(
                 QAccessibleActionInterface::showMenuAction()));
             // doAction is what a screen reader triggers; the list must offer showMenuAction among
             // its action names before it is invoked.
             face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
         }},
        {"Shift+F10",
         [](QAbstractItemView* view) {
             view->setFocus();
             // Shift+F10 reaches the list only while it has keyboard focus.
             QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
         }},
        // What the desktop sends the list with the focus when the Menu key is pressed.
        {"the Menu key",
         [](QAbstractItemView* view) {
             // A Keyboard-reason event carries the current row's centre as both its local and its
             // global point, as the key press would.
             const QPoint at = view->visualRect(view->currentIndex()).center();
             QContextMenuEvent event(QContextMenuEvent::Keyboard, at,
                                     view->viewport()->mapToGlobal(at));
             QApplication::sendEvent(view, &event);
         }},
    };
    for (const auto& list : lists) {
        auto* menu = w.Form->findChild<QMenu*>(list.Menu);
        ASSERT_TRUE(menu) << list.Menu;
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(list.Menu) + " by " + way.How);
            // Checked before each opening, so a menu left open by the previous way cannot make the
            // next way pass.
            ASSERT_FALSE(menu->isVisible());
            way.Open(list.View);
            EXPECT_TRUE(menu->isVisible());
            EXPECT_EQ(ItemTexts(menu), list.Items);
            const QPoint row = list.View->visualRect(list.View->currentIndex()).center();
            // The menu's top-left corner is expected at the centre of the current row, mapped from
            // viewport to screen coordinates.
            EXPECT_EQ(menu->pos(), list.View->viewport()->mapToGlobal(row)) << "at the current row";
            // Closed here so that the next way starts from a hidden menu.
            menu->close();
        }
    }
}

TEST(ContextMenuAccess, TheListsStillShowTheirRowsToAScreenReader) {
    Window w;
    w.Form->FTPView->addTopLevelItem(new QTreeWidgetItem({"a.txt", "1 KB", "today"}));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "b.txt", "2 KB", "/", "/tmp/", "h"));
    QApplication::processEvents(); // the lists lay their rows out
    const std::pair<QTreeWidget*, const char*> lists[] = {{w.Form->FTPView, "Remote files"},
                                                          {w.Form->Queue, "Queue"}};
    for (const auto& [list, name] : lists) {
        SCOPED_TRACE(name);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::Tree);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), name);
        ASSERT_TRUE(face->tableInterface());
        // One row was added to each list, so exactly one row must be reported.
        EXPECT_EQ(face->tableInterface()->rowCount(), 1);
        QAccessibleInterface* cell = face->tableInterface()->cellAt(0, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), list->topLevelItem(0)->text(0));
        // The cell sits under the list's interface, and the list's interface sits under its parent
        // widget's, so the tree a screen reader walks stays connected.
        EXPECT_EQ(cell->parent(), face);
        EXPECT_EQ(face->parent(), QAccessible::queryAccessibleInterface(list->parentWidget()));
    }
}

// With a screen reader running, Qt makes a list's interface as soon as the list is built.
TEST(ContextMenuAccess, AListWhoseInterfaceWasMadeBeforeGetsTheActionToo) {
    QTreeWidget list;
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    int requests = 0;
    QObject::connect(&list, &QWidget::customContextMenuRequested, [&] { ++requests; });
    // The interface is made here, before ExposeContextMenu, as a running screen reader would make
    // it.
    ASSERT_TRUE(QAccessible::queryAccessibleInterface(&list));
    ExposeContextMenu(&list);
    // Queried again after ExposeContextMenu; the action interface must now be present on the
    // interface made earlier.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(face && face->actionInterface());
    ASSERT_TRUE(face->tableInterface());
    // With a custom context menu policy, the action arrives as exactly one
    // customContextMenuRequested signal.
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(requests, 1);
}
