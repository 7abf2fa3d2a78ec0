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
            log->SelectNewest(new QListWidgetItem(QString("line %1").arg(log->count()), log));
        QApplication::processEvents();
    }
}

// The log in a window with the "Queue" tab beside it, in front or behind.
struct LogWindow {
    QTabWidget Tabs;
    TCountingLog* Log = new TCountingLog;
    explicit LogWindow(bool inFront) {
        Log->setUniformItemSizes(true);
        Tabs.addTab(Log, "Log Window");
        Tabs.addTab(new QWidget, "Queue");
        Tabs.setCurrentIndex(inFront ? 0 : 1);
        Tabs.resize(400, 300);
        Tabs.show();
    }
};

bool BridgeUp() {
    InstallLogListAccessibility();
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000);
}

} // namespace

TEST(LogAccessibility, AddingALineDoesNotLayOutTheWholeLogAgain) {
    ASSERT_TRUE(BridgeUp()) << "the accessibility bridge did not come up";
    for (const bool inFront : {false, true}) {
        LogWindow window(inFront);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.Tabs));
        const int before = window.Log->Layouts;
        const int bursts = 100, perBurst = 20;
        AddLines(window.Log, bursts, perBurst);
        EXPECT_LE(window.Log->Layouts - before, 2 * bursts)
            << (inFront ? "in front: " : "behind: ") << "every line laid out for each line added";
        // Brought to the front, or already there, the log shows its newest line.
        window.Tabs.setCurrentIndex(0);
        QApplication::processEvents();
        TLogList* log = window.Log;
        const QRect newest = log->visualItemRect(log->item(log->count() - 1));
        EXPECT_TRUE(log->viewport()->rect().contains(newest))
            << (inFront ? "in front: " : "behind: ") << "the newest line is not in view";
    }
}

TEST(LogAccessibility, AssistiveTechnologiesReadEveryLineTheNewestSelected) {
    ASSERT_TRUE(BridgeUp()) << "the accessibility bridge did not come up";
    LogWindow window(false);
    TCountingLog* log = window.Log;
    const int bursts = 10, perBurst = 20;
    AddLines(log, bursts, perBurst);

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
