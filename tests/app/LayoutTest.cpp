// The window's layout as the user leaves it: what a start reads, a close writes back unchanged.

#include "Modal.h"
#include "Window.h"

#include <QAction>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;

namespace {

// This returns the text from "[Setup]" through the newline before the next "\n[", or to the end,
// and an empty string when there is no Setup section. For example, "[Setup]\nA=1\n[X]\n" gives
// "[Setup]\nA=1\n": end is 11 and the length is 12.
std::string SetupSection(const std::string& ini) {
    const auto begin = ini.find("[Setup]");
    if (begin == std::string::npos)
        return {};
    const auto end = ini.find("\n[", begin);
    return ini.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

std::string StoredLayout(const std::string& lwidth, const std::string& height,
                         const std::string& width, const std::string& queueHeight, bool maximized) {
    // This builds a Setup section with CR LF endings in the key order the form writes. Comparing
    // it with SetupSection therefore checks values, order and line endings at once.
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
    // close() returning true means the close was accepted. The Window's Settings() then returns
    // whatever the form wrote.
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
        // Each run's output is fed into the next start, so even a one-pixel drift per start would
        // build up and fail a later run.
        for (int run = 0; run < 3; ++run) {
            settings = StartAndClose(settings);
            EXPECT_EQ(SetupSection(settings), c.Settings) << c.Name << ", run " << run;
        }
    }
}

TEST(Layout, FromNoSettingsFileTheDefaultsSurviveRestarts) {
    // An empty settings string means a start with no file. The defaults then come back with plain
    // LF endings, unlike the CR LF files above.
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
        // The window is maximised after the start. The stored widths, height and queue height must
        // still be written back, with only Maximized becoming 1.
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
    // The cursor rectangle's centre marks the end of the text, and subtracting the text's advance
    // gives where it starts. For example, a cursor at 40 with text 30 wide starts at 10, and the
    // text shows whole if the edit is at least 40 wide.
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
        // qt_toolbar_ext_button is the object name Qt gives a toolbar's overflow button. It must
        // be absent or hidden, so no action is tucked away.
        auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        EXPECT_TRUE(!more || !more->isVisible()) << bar->objectName().toStdString();
    }
    // The ports run from two to five digits, up to the largest port, 65535.
    for (const char* port : {"21", "2121", "21101", "65535"})
        EXPECT_TRUE(ShowsWhole(w.Form->PortEdit, port)) << port;

    // A wide window keeps both toolbars on one row.
    w.Form->resize(1200, 540);
    QApplication::processEvents();
    EXPECT_EQ(w.Form->FtpBar->y(), w.Form->ConnectBar->y());
    w.Form->resize(600, 540);
    QApplication::processEvents();
    // Back at 600 pixels, the FTP toolbar has to wrap below the connect bar.
    EXPECT_GT(w.Form->FtpBar->y(), w.Form->ConnectBar->y());
}

namespace {

// Whether column `c` of `list` shows its header and its texts whole, in view or within reach
// of the list's sideways scrolling.
::testing::AssertionResult ShowsColumnWhole(QTreeView* list, int c) {
    QHeaderView* header = list->header();
    // QTreeView declares sizeHintForColumn protected. Calling it through the QAbstractItemView
    // base, where it is public, reaches the same override.
    const QAbstractItemView* view = list;
    const int left = header->sectionPosition(c);
    const int width = header->sectionSize(c);
    // The reach is the visible width plus how far the list can scroll sideways. For example, a
    // viewport of 250 with a scroll maximum of 100 gives 350, and a column at 300 that is 60 wide
    // fails.
    const int reach = list->viewport()->width() + list->horizontalScrollBar()->maximum();
    if (left < 0 || left + width > reach)
        return ::testing::AssertionFailure()
               << "column " << c << " at " << left << "+" << width << " in " << reach;
    // A column must be at least as wide as both its header text and its widest cell as the view
    // measures them.
    if (width < header->sectionSizeHint(c) || width < view->sizeHintForColumn(c))
        return ::testing::AssertionFailure()
               << "column " << c << " " << width << " narrower than " << header->sectionSizeHint(c)
               << " or " << view->sizeHintForColumn(c);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Layout, ListColumnsWidenToTheirTexts) {
    Window w;
    for (QTreeWidget* list : {w.Form->FTPView, w.Form->Queue}) {
        const int before = list->columnWidth(0);
        auto* item = new QTreeWidgetItem({"a.txt", "2,048 KB", "30/12/1899 23:59:59"});
        list->addTopLevelItem(item);
        // The columns widen after the item is added rather than at once, so the width is polled
        // until it exceeds the size text's advance.
        ASSERT_TRUE(test::WaitFor([&] {
            const QFontMetrics metrics = list->fontMetrics();
            return list->columnWidth(1) > metrics.horizontalAdvance("2,048 KB");
        })) << list->objectName().toStdString();
        // What the view itself asks for the cell fits in the column.
        QStyleOptionViewItem option;
        // The option is built from the list's own font and metrics, so the delegate sizes the cell
        // as the view would draw it.
        option.initFrom(list);
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        const QModelIndex size = list->model()->index(0, 1);
        EXPECT_LE(list->itemDelegate()->sizeHint(option, size).width(), list->columnWidth(1));
        EXPECT_GE(before, 0);
        EXPECT_TRUE(test::WaitFor([&] { return bool(ShowsColumnWhole(list, 0)); }))
            << list->objectName().toStdString() << ": " << ShowsColumnWhole(list, 0).message();
        // A header length of at least the viewport width means the columns fill the view, with the
        // name column taking the rest.
        EXPECT_GE(list->header()->length(), list->viewport()->width()) << "the name takes the rest";
    }
}

namespace {

// Drags the divider between the two panels `dx` pixels, as the mouse does.
void DragDivider(QSplitter* splitter, int dx) {
    // Handle 1 is the one between the two panels; Qt never shows a splitter's handle 0.
    QWidget* handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(dx, 0);
    // The events are sent synchronously: a press with the left button, a move with it held, then a
    // release with no buttons down.
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

int LocalWidth(Window& w) {
    // value() gives 0 when the splitter has fewer panels than the index asks for.
    return w.Find<QSplitter>("WorkSplitter")->sizes().value(0);
}
int RemoteWidth(Window& w) {
    return w.Find<QSplitter>("WorkSplitter")->sizes().value(1);
}

} // namespace

TEST(Layout, BothPanelsShareAWiderWindowAndAnUndraggedDividerLeavesTheFileAsItWas) {
    // A settings file from before the divider was kept: the local panel starts 350 pixels wide.
    const std::string old = StoredLayout("350", "540", "600", "200", false);
    const std::string settings = StartAndClose(old, [](Window& w) {
        ASSERT_EQ(LocalWidth(w), 350);
        const int remote = RemoteWidth(w);
        w.Form->resize(1400, 900);
        QApplication::processEvents();
        // Widening from 600 to 1400 pixels more than doubles both panels. Their ratio must stay
        // within 0.01 of 350 to the starting remote width.
        EXPECT_GT(LocalWidth(w), 350 * 2);
        EXPECT_GT(RemoteWidth(w), remote * 2);
        EXPECT_NEAR(double(LocalWidth(w)) / RemoteWidth(w), 350.0 / remote, 0.01);
        w.Form->resize(600, 540);
        QApplication::processEvents();
        EXPECT_EQ(LocalWidth(w), 350) << "back at the old size without drift";
    });
    // With no drag, the file must come back unchanged and without a Local Share key.
    EXPECT_EQ(SetupSection(settings), SetupSection(old));

    // A first start writes no share either.
    EXPECT_EQ(StartAndClose("").find("Local Share"), std::string::npos);
}

TEST(Layout, TheDividerStaysWhereItWasDragged) {
    const std::string old = StoredLayout("350", "540", "600", "200", false);
    int room = 0;
    std::string settings = StartAndClose(old, [&](Window& w) {
        DragDivider(w.Find<QSplitter>("WorkSplitter"), -100);
        ASSERT_EQ(LocalWidth(w), 250);
        room = LocalWidth(w) + RemoteWidth(w);
    });
    // The share is stored in ten-thousandths of the room. For example, 250 of a 580-pixel room is
    // 4310.3, which rounds to 4310.
    const int share = static_cast<int>(std::lround(250.0 * 10000 / room));
    const std::string dragged = StoredLayout("250", "540", "600", "200", false) +
                                "Local Share=" + std::to_string(share) + "\r\n";
    EXPECT_EQ(SetupSection(settings), dragged);

    // The next start shows it there, shares a wider window in that proportion, and writes back
    // what it read.
    for (int run = 0; run < 2; ++run) {
        settings = StartAndClose(settings, [&](Window& w) {
            EXPECT_EQ(LocalWidth(w), 250);
            w.Form->resize(1200, 540);
            QApplication::processEvents();
            // At 1200 pixels the local panel's fraction must match the stored share within 0.002.
            EXPECT_NEAR(double(LocalWidth(w)) / (LocalWidth(w) + RemoteWidth(w)), share / 1e4,
                        0.002);
            w.Form->resize(600, 540);
            QApplication::processEvents();
        });
        EXPECT_EQ(SetupSection(settings), dragged) << run;
    }

    // Dragged while maximised, the restored width follows the same share.
    int local = 0, maximisedRoom = 0;
    settings = StartAndClose(old, [&](Window& w) {
        // The drag is repeated on the old layout, this time with the window maximised.
        w.Form->setWindowState(w.Form->windowState() | Qt::WindowMaximized);
        QApplication::processEvents();
        ASSERT_GT(w.Form->width(), 600);
        DragDivider(w.Find<QSplitter>("WorkSplitter"), -50);
        local = LocalWidth(w);
        maximisedRoom = LocalWidth(w) + RemoteWidth(w);
    });
    // The maximised fraction is applied to the 600-pixel room measured earlier. For example, 500
    // of 1000 with a room of 580 gives LWidth=290 and Local Share=5000.
    const double fraction = double(local) / maximisedRoom;
    EXPECT_NE(settings.find("LWidth=" + std::to_string(std::lround(fraction * room)) + "\r\n"),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("Local Share=" + std::to_string(std::lround(fraction * 1e4)) + "\r\n"),
              std::string::npos)
        << settings;
}

TEST(Layout, TheDefaultWindowShowsEachToolbarInOneRowAndEveryColumnWholeWithinReach) {
    Window w;
    // 300000 bytes shows as 293 KB, giving the local size column a realistic text.
    test::WriteBytes(w.Work / "holiday.jpg", std::string(300000, 'x'));
    w.Form->SetLocalRoot(w.Work.path().string());
    QApplication::processEvents();
    ASSERT_EQ(w.Form->width(), 600);
    // Nothing goes to an overflow menu: each toolbar has room for all it holds.
    for (auto* bar : {w.Form->ConnectBar, w.Form->FtpBar})
        EXPECT_LE(bar->sizeHint().width(), w.Form->width()) << bar->objectName().toStdString();

    w.Form->FTPView->addTopLevelItem(
        new QTreeWidgetItem({"holiday.jpg", "293 KB", "13/12/2026 08:03:43"}));
    w.Form->Queue->addTopLevelItem(new QTreeWidgetItem(
        {"holiday.jpg", "293 KB", "/home/user/Pictures", "/", "PUT", "ftp.example.org", ""}));
    auto* local = w.Form->LocalList;
    const QModelIndex root = local->rootIndex();
    // The file system model loads the folder in the background, so the check waits for at least
    // two rows.
    ASSERT_TRUE(test::WaitFor([&] { return w.Form->LocalModel->rowCount(root) >= 2; }));
    const std::pair<QTreeView*, std::vector<int>> lists[] = {
        {w.Form->FTPView, {1, 2}},  // Size, Date/Time
        {local, {1, 3}},            // Size, Date Modified
        {w.Form->Queue, {1, 4, 5}}, // Size, Method, FTP Server
    };
    for (const auto& [list, columns] : lists)
        for (int c : columns)
            EXPECT_TRUE(test::WaitFor([&] { return bool(ShowsColumnWhole(list, c)); }))
                << list->objectName().toStdString() << ": " << ShowsColumnWhole(list, c).message();
    // The names take what is left, and are not squeezed below their own texts where that
    // is little: the narrow remote panel scrolls sideways instead.
    for (QTreeView* list : {static_cast<QTreeView*>(w.Form->FTPView), local}) {
        // The name columns are checked once more for fitting, and the header must fill each
        // viewport.
        EXPECT_TRUE(ShowsColumnWhole(list, 0))
            << list->objectName().toStdString() << ": " << ShowsColumnWhole(list, 0).message();
        EXPECT_GE(list->header()->length(), list->viewport()->width())
            << list->objectName().toStdString();
    }
}
