// The log list under a real accessibility bridge, as a screen reader's user has it: run on a
// virtual desktop with the accessibility bus (on-accessible-desktop.sh).

#include "app/LogList.h"

#include <QAccessible>
#include <QApplication>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace lumatrove;

namespace {

// Counts how often the whole list is laid out again.
class TCountingLog : public TLogList {
public:
    int Layouts = 0;
    void doItemsLayout() override {
        ++Layouts;
        TLogList::doItemsLayout();
    }
};

// Adds lines as the main window does: each new line becomes the selected one, and lines come
// in bursts between passes of the event loop.
void AddLines(TLogList* log, int bursts, int perBurst) {
    for (int burst = 0; burst < bursts; ++burst) {
        for (int i = 0; i < perBurst; ++i)
            log->setCurrentItem(new QListWidgetItem(QString("line %1").arg(log->count()), log));
        QApplication::processEvents();
    }
}

} // namespace

TEST(LogAccessibility, AddingALineDoesNotLayOutTheWholeLogAgain) {
    InstallLogListAccessibility();
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000))
        << "the accessibility bridge did not come up";
    // The log behind the "Queue" tab, as at start.
    QTabWidget tabs;
    auto* log = new TCountingLog;
    log->setUniformItemSizes(true);
    tabs.addTab(log, "Log Window");
    tabs.addTab(new QWidget, "Queue");
    tabs.setCurrentIndex(1);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

    const int bursts = 100, perBurst = 20;
    AddLines(log, bursts, perBurst);
    EXPECT_LE(log->Layouts, bursts) << "a layout of every line for each line added";

    // What assistive technologies see: one item per line, named by its text, the newest
    // selected; an early line keeps its interface while more lines come.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(log);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->tableInterface(), nullptr) << "a table renumbers its cells on every insert";
    ASSERT_EQ(list->childCount(), bursts * perBurst);
    QAccessibleInterface* early = list->child(7);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->text(QAccessible::Name), "line 7");
    AddLines(log, 5, perBurst);
    EXPECT_EQ(list->child(7), early);
    EXPECT_EQ(list->indexOfChild(early), 7);
    QAccessibleInterface* newest = list->child(list->childCount() - 1);
    EXPECT_EQ(newest->text(QAccessible::Name), QString("line %1").arg(log->count() - 1));
    EXPECT_TRUE(newest->state().selected);
    EXPECT_FALSE(early->state().selected);
    EXPECT_EQ(list->child(log->count()), nullptr);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
