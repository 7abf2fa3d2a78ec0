// Whole remote folders queued through the window: the walk counts in the status bar, Esc
// stops it with nothing queued and the session still in step, and a run brings the folder's
// files to the local folder, on one connection or several.

#include "ServerWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

using namespace lumatrove;
using lumatrove::test::ServerWindow;

namespace {

void SelectRemote(ServerWindow& s, const std::string& name) {
    auto* view = s.Form().FTPView;
    view->clearSelection();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0).toStdString() == name)
            view->topLevelItem(i)->setSelected(true);
}

QString StatusText(ServerWindow& s) {
    return s.Form().StatusPanels[2]->text();
}

} // namespace

TEST(FolderQueue, EscStopsTheWalkThenAQueuedFolderArrivesWhole) {
    ServerWindow s;
    // Enough folders that the walk is still going when its first count shows.
    for (int i = 0; i < 2000; ++i)
        std::filesystem::create_directories(s.Server.Root() / "big" / std::to_string(i));
    std::filesystem::create_directories(s.Server.Root() / "site" / "css" / "empty");
    test::WriteBytes(s.Server.Root() / "site" / "index.html", "<p>hi</p>");
    test::WriteBytes(s.Server.Root() / "site" / "css" / "a.css", "p {}");
    s.Form().RefreshAction->trigger();
    s.W.Settle();

    // Esc reaches the window's shortcut as a user's key would: through the active window.
    s.Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Form(), 30000));
    SelectRemote(s, "big");
    s.Form().DownloadAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusText(s).startsWith("Found "); }, 30000));
    ASSERT_TRUE(s.Form().FolderWalkActive());
    QTest::keyClick(s.Form().FTPView, Qt::Key_Escape);
    s.W.Settle();
    EXPECT_EQ(StatusText(s), "The folder walk was cancelled.");
    EXPECT_TRUE(s.Form().QueueRows().empty());
    EXPECT_TRUE(s.W.Prompts->Errors().empty());
    EXPECT_TRUE(s.Form().IsSessionConnected());

    // The same session, in step: the next folder walks, queues and downloads.
    SelectRemote(s, "site");
    s.Form().DownloadAction->trigger();
    s.W.Settle();
    EXPECT_EQ(StatusText(s), "Found 2 folders, 2 files");
    std::vector<std::string> names;
    for (const auto& row : s.Form().QueueRows()) {
        names.push_back(row.Caption);
        EXPECT_EQ(row.Column(ColSource), "/");
        EXPECT_EQ(row.Column(ColDestination), s.Local());
        EXPECT_EQ(row.Column(ColMethod), "GET");
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"site/index.html", "site/css/a.css", "site/css/empty/"}));
    test::RunQueue(s.Form());
    EXPECT_TRUE(s.Form().QueueRows().empty());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "site" / "index.html"), "<p>hi</p>");
    EXPECT_EQ(test::ReadBytes(s.W.Work / "site" / "css" / "a.css"), "p {}");
    EXPECT_TRUE(std::filesystem::is_directory(s.W.Work / "site" / "css" / "empty"));
}

TEST(FolderQueue, DeletingALinkToAFolderRemovesTheLinkAndLeavesTheFolder) {
    ServerWindow s;
    std::filesystem::create_directories(s.Server.Root() / "real" / "sub");
    test::WriteBytes(s.Server.Root() / "real" / "sub" / "keep", "k");
    std::filesystem::create_directory_symlink("real", s.Server.Root() / "link");
    s.Form().RefreshAction->trigger();
    s.W.Settle();

    SelectRemote(s, "link");
    s.Form().findChild<QAction*>("DeleteButton")->trigger();
    s.W.Settle();
    const auto rows = s.Form().QueueRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().Caption, "link");
    EXPECT_EQ(rows.front().Column(ColMethod), "DEL");
    test::RunQueue(s.Form());
    EXPECT_TRUE(s.Form().QueueRows().empty());
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(s.Server.Root() / "link")));
    EXPECT_EQ(test::ReadBytes(s.Server.Root() / "real" / "sub" / "keep"), "k");
}

TEST(FolderQueue, AFolderComesDownOnSeveralConnectionsWithTheirNumbersInTheLog) {
    // pyftpdlib loses track of connections when several of one client use active mode at
    // once; the session tests run that against vsftpd.
    ServerWindow s("[Proxies]\nPassive Connection=1\n[Transfer]\nSimultaneous Transfers=3\n");
    std::filesystem::create_directories(s.Server.Root() / "site");
    for (int i = 0; i < 12; ++i)
        test::WriteBytes(s.Server.Root() / "site" / ("page" + std::to_string(i) + ".html"),
                         std::string(static_cast<size_t>(100 + i), 'p'));
    s.Form().RefreshAction->trigger();
    s.W.Settle();
    SelectRemote(s, "site");
    s.Form().DownloadAction->trigger();
    s.W.Settle();
    ASSERT_EQ(s.Form().QueueRows().size(), 12u);
    test::RunQueue(s.Form());
    EXPECT_TRUE(s.Form().QueueRows().empty());
    EXPECT_TRUE(s.W.Prompts->Errors().empty());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(test::ReadBytes(s.W.Work / "site" / ("page" + std::to_string(i) + ".html")),
                  std::string(static_cast<size_t>(100 + i), 'p'));
    std::set<QString> numbers;
    auto* log = s.Form().lbStatus;
    for (int i = 0; i < log->count(); ++i)
        if (log->item(i)->text().startsWith('['))
            numbers.insert(log->item(i)->text().left(4));
    EXPECT_EQ(numbers, (std::set<QString>{"[1] ", "[2] ", "[3] "}));
}
