// The window's layout as the user leaves it: what a start reads, a close writes back unchanged.

#include "Modal.h"
#include "Window.h"

#include <QAction>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;

namespace {

std::string SetupSection(const std::string& ini) {
    const auto begin = ini.find("[Setup]");
    if (begin == std::string::npos)
        return {};
    const auto end = ini.find("\n[", begin);
    return ini.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

std::string StoredLayout(const std::string& lwidth, const std::string& height,
                         const std::string& width, const std::string& queueHeight, bool maximized) {
    return "[Setup]\r\nFTP Server=ftp.example.org\r\nPort=2121\r\nUser=bob\r\nPassword=pw\r\n"
           "LWidth=" +
           lwidth + "\r\nPosition=50\r\nHeight=" + height + "\r\nWidth=" + width +
           "\r\nQueue Height=" + queueHeight + "\r\nMaximized=" + (maximized ? "1" : "0") + "\r\n";
}

// Starts the window on `settings`, lets `between` act on it, closes it through its close box
// and returns the settings file it left.
std::string StartAndClose(const std::string& settings,
                          const std::function<void(Window&)>& between = {}) {
    Window w(settings);
    if (between)
        between(w);
    QApplication::processEvents();
    EXPECT_TRUE(w.Form->close());
    return w.Settings();
}

} // namespace

TEST(Layout, StartsAndClosesWriteBackExactlyTheLayoutRead) {
    struct Case {
        const char* Name;
        std::string Settings;
    } cases[] = {
        {"tall window, tall bottom panel", StoredLayout("350", "850", "600", "260", false)},
        {"narrow local panel, short bottom panel", StoredLayout("120", "500", "900", "150", false)},
        {"stored maximised", StoredLayout("300", "700", "650", "180", true)},
    };
    for (const auto& c : cases) {
        std::string settings = c.Settings;
        for (int run = 0; run < 3; ++run) {
            settings = StartAndClose(settings);
            EXPECT_EQ(SetupSection(settings), c.Settings) << c.Name << ", run " << run;
        }
    }
}

TEST(Layout, FromNoSettingsFileTheDefaultsSurviveRestarts) {
    std::string first = StartAndClose("");
    EXPECT_EQ(SetupSection(first), "[Setup]\nFTP Server=\nPort=21\nUser=\nPassword=\n"
                                   "LWidth=350\nPosition=100\nHeight=540\nWidth=600\n"
                                   "Queue Height=200\nMaximized=0\n");
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(SetupSection(StartAndClose(first)), SetupSection(first)) << run;
}

TEST(Layout, ClosingWhileMaximisedKeepsTheRestoredLayout) {
    const std::string stored = StoredLayout("300", "700", "650", "180", false);
    std::string settings = StartAndClose(stored, [](Window& w) {
        w.Form->setWindowState(w.Form->windowState() | Qt::WindowMaximized);
        QApplication::processEvents();
        ASSERT_TRUE(w.Form->isMaximized());
    });
    EXPECT_EQ(SetupSection(settings), StoredLayout("300", "700", "650", "180", true));
    // The next start opens maximised and gives the same back.
    settings = StartAndClose(settings, [](Window& w) { EXPECT_TRUE(w.Form->isMaximized()); });
    EXPECT_EQ(SetupSection(settings), StoredLayout("300", "700", "650", "180", true));
}

TEST(Layout, AHiddenBottomPanelKeepsItsHeight) {
    const std::string stored = StoredLayout("350", "600", "600", "150", false);
    std::string settings =
        StartAndClose(stored, [](Window& w) { w.Form->LogQueueItem->trigger(); });
    EXPECT_EQ(SetupSection(settings), stored);
}

namespace {

// Whether a line edit shows `text` whole: with the cursor at the end, the text's start is
// not scrolled out on the left.
bool ShowsWhole(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(static_cast<int>(text.size()));
    const int cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int start = cursor - edit->fontMetrics().horizontalAdvance(text);
    return start >= 0 && cursor <= edit->width();
}

} // namespace

TEST(Layout, TheDefaultWindowShowsEveryButtonAndWholeTexts) {
    Window w;
    ASSERT_EQ(w.Form->width(), 600);
    QApplication::processEvents();
    for (auto* bar : {w.Form->ConnectBar, w.Form->FtpBar}) {
        for (auto* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            auto* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << action->toolTip().toStdString();
        }
        auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        EXPECT_TRUE(!more || !more->isVisible()) << bar->objectName().toStdString();
    }
    for (const char* port : {"21", "2121", "21101", "65535"})
        EXPECT_TRUE(ShowsWhole(w.Form->PortEdit, port)) << port;

    // A wide window keeps both toolbars on one row.
    w.Form->resize(1200, 540);
    QApplication::processEvents();
    EXPECT_EQ(w.Form->FtpBar->y(), w.Form->ConnectBar->y());
    w.Form->resize(600, 540);
    QApplication::processEvents();
    EXPECT_GT(w.Form->FtpBar->y(), w.Form->ConnectBar->y());
}

TEST(Layout, ListColumnsWidenToTheirTexts) {
    Window w;
    for (QTreeWidget* list : {w.Form->FTPView, w.Form->Queue}) {
        const int before = list->columnWidth(0);
        auto* item = new QTreeWidgetItem({"a.txt", "2,048 KB", "30/12/1899 23:59:59"});
        list->addTopLevelItem(item);
        ASSERT_TRUE(test::WaitFor([&] {
            const QFontMetrics metrics = list->fontMetrics();
            return list->columnWidth(1) > metrics.horizontalAdvance("2,048 KB");
        })) << list->objectName().toStdString();
        // What the view itself asks for the cell fits in the column.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        const QModelIndex size = list->model()->index(0, 1);
        EXPECT_LE(list->itemDelegate()->sizeHint(option, size).width(), list->columnWidth(1));
        EXPECT_EQ(list->columnWidth(0), before) << "a wide enough column keeps its width";
    }
}
