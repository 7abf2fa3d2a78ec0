// The window and the session thread: the window stays live whatever the server does, nothing
// it does while an operation runs reaches the wire, and queue edits across a question act on
// the right entries.

#include "ScriptedConnect.h"
#include "Window.h"
#include "prefs/PreferencesFrm.h"
#include "queue/QueueFile.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpPeer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

int Count(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

TEST(WindowSession, TheWindowStaysLiveWhileTheServerStallsAndClosesWithinTheBound) {
    test::ScriptedFtpPeer peer;
    peer.Send("220 ready").Expect("USER bob").Stall();
    peer.Start();
    auto w = std::make_unique<Window>();
    test::FillBar(*w, peer);
    w->Form->ConnectAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.Received().empty(); }, 10000));
    ASSERT_TRUE(w->Form->SessionBusy()) << "the login waits for the server";

    // While the login waits: a timer fires, the window repaints, a command is refused.
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    PaintCounter paints;
    w->Form->installEventFilter(&paints);
    w->Form->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired && paints.Paints > 0; }, 5000));
    w->Form->removeEventFilter(&paints);
    w->Form->RefreshAction->trigger(); // disabled: not connected yet
    EXPECT_TRUE(w->Prompts->Shown.empty());

    // Closing cuts the login short, saves and ends within a couple of seconds.
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(w->Form->close());
    const std::filesystem::path ini = w->Program / "TarniFTP.ini";
    const std::filesystem::path program = w->Program.path();
    w->Form.reset();
    EXPECT_LT(took.elapsed(), 1500) << "the session thread let go of the stalled login";
    EXPECT_NE(test::ReadBytes(ini).find("FTP Server=127.0.0.1"), std::string::npos);
    EXPECT_TRUE(w->Prompts->Errors().empty()) << w->Prompts->Errors().front();
}

TEST(WindowSession, CommandsPressedDuringARunNeverReachTheWire) {
    test::PyFtpServer server;
    constexpr int Files = 150;
    for (int i = 0; i < Files; ++i)
        test::WriteBytes(server.Root() / ("d" + std::to_string(i)), "x");
    test::WriteBytes(server.Root() / "kept.txt", std::string(3000, 'k'));
    // The run does not wait for the window between entries: a server 4 ms away makes it
    // outlast several rounds of presses.
    test::DelayRelay relay("127.0.0.1", server.Port(), std::chrono::milliseconds(2));
    Window w;
    test::ConnectTo(w, server, "127.0.0.1", relay.Port());
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    w.Form->SetLocalRoot(w.Work.path().string());
    test::WriteBytes(w.Work / "up.bin", std::string(2000, 'u'));
    auto* local = w.Form->LocalModel;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return local->index((w.Work / "up.bin").string().c_str()).isValid(); }, 10000));
    w.Form->LocalList->selectionModel()->select(local->index((w.Work / "up.bin").string().c_str()),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
    for (int i = 0; i < Files; ++i)
        w.Form->AppendQueueRow(
            MakeQueueEntry("DEL", "d" + std::to_string(i), " KB", "/", "---", "127.0.0.1"));
    const size_t before = server.Commands().size();

    w.Form->findChild<QAction*>("TransferButton")->trigger();
    w.Form->FTPView->topLevelItem(0)->setSelected(true);
    auto press = [&] {
        for (const char* name : {"RefreshAction", "RemoteRefreshItem", "DownloadButton",
                                 "DeleteButton", "DirectoryUpButton", "NewFolderButton",
                                 "RemoteRenameItem", "RemoteViewItem", "SendCommandItem"})
            if (auto* action = w.Form->findChild<QAction*>(name))
                action->trigger();
        emit w.Form->FTPView->itemDoubleClicked(w.Form->FTPView->topLevelItem(0), 0);
        w.Form->DisconnectAction->trigger();
        w.Form->ConnectButtonClick();
        emit w.Form->HostName->returnPressed();
        w.Form->NoopTimerTick();
        w.Form->TransferButtonClick();
    };
    int rounds = 0;
    bool dropped = false;
    while (w.Form->RunActive()) {
        press();
        ++rounds;
        if (!dropped) { // a drop queues the local selection: it joins the run at the tail
            w.Form->UploadButtonClick();
            dropped = true;
            w.Prompts->Answers = {TMsgAnswer::No};
            w.Form->findChild<QAction*>("ExitItem")->trigger();
            // The Preferences window opened and closed: its session settings wait for the run.
            QTimer::singleShot(0, [&] { w.Form->Preferences()->close(); });
            w.Form->findChild<QAction*>("PreferencesItem")->trigger();
        }
        QTest::qWait(5);
    }
    ASSERT_TRUE(w.Settle());
    EXPECT_GT(rounds, 1);
    EXPECT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    EXPECT_GT(Count(w.Prompts->Shown, "Information|The transfer queue is running. Please wait "
                                      "until it has finished."),
              0);

    // The wire: the probe, the deletions in queue order, the dropped upload, the refresh.
    Lines wire;
    const Lines all = server.Commands();
    for (size_t i = before; i < all.size(); ++i)
        wire.push_back(all[i].rfind("PORT ", 0) == 0 ? "PORT" : all[i]);
    Lines expected{"REST 1", "REST 0"};
    for (int i = 0; i < Files; ++i)
        expected.push_back("DELE /d" + std::to_string(i));
    expected.insert(expected.end(), {"PORT", "STOR /up.bin", "TYPE A", "PORT", "NLST", "TYPE I"});
    ASSERT_GE(wire.size(), expected.size());
    EXPECT_EQ(Lines(wire.begin(), wire.begin() + static_cast<long>(expected.size())), expected);
    Lines rest(wire.begin() + static_cast<long>(expected.size()), wire.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (Lines{"MDTM kept.txt", "MDTM up.bin", "PWD", "SIZE kept.txt", "SIZE up.bin"}))
        << "the refresh, and nothing else";

    // The run is over and the remote list is right.
    EXPECT_TRUE(w.Form->QueueRows().empty());
    Lines names;
    for (int i = 0; i < w.Form->FTPView->topLevelItemCount(); ++i)
        names.push_back(w.Form->FTPView->topLevelItem(i)->text(0).toStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"kept.txt", "up.bin"}));
    EXPECT_TRUE(w.Form->TransferAction->isEnabled());
}

TEST(WindowSession, QueueCommandsAcrossAQuestionActOnTheRightEntries) {
    test::PyFtpServer server;
    for (const char* name : {"h1", "x", "y", "z"})
        test::WriteBytes(server.Root() / name, std::string(4000, name[0]));
    // The run does not wait for the window between entries: a server 20 ms away keeps the
    // entries after the head waiting while the window acts.
    test::DelayRelay relay("127.0.0.1", server.Port(), std::chrono::milliseconds(10));
    Window w;
    test::ConnectTo(w, server, "127.0.0.1", relay.Port());
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    const std::string a = (w.Work / "a").string() + "/";
    const std::string b = (w.Work / "b").string() + "/";
    std::filesystem::create_directories(w.Work / "a");
    std::filesystem::create_directories(w.Work / "b");
    auto get = [&](const char* name) { return MakeQueueEntry("GET", name, "4 KB", "/", a, "h"); };
    auto headGone = [&] {
        return QTest::qWaitFor(
            [&] { return w.Form->QueueRows().empty() || w.Form->QueueRows()[0].Caption != "h1"; },
            20000);
    };
    auto transmissions = [&](const std::string& name) {
        int n = 0;
        for (int i = 0; i < w.Form->lbStatus->count(); ++i)
            n += w.Form->lbStatus->item(i)->text().toStdString() ==
                 "Binary transmission for /" + name;
        return n;
    };

    // Change destination of x, asked while the run removes the head; during the question the
    // user also removes z. x keeps its place and identity: nothing runs twice, y still runs.
    w.Form->SetQueueRows({get("h1"), get("x"), get("y"), get("z")});
    w.Form->findChild<QAction*>("TransferButton")->trigger();
    w.Form->Queue->topLevelItem(1)->setSelected(true);
    w.Prompts->QueryAnswers = {{true, b}};
    w.Prompts->OnQuery = [&] {
        ASSERT_TRUE(headGone());
        w.Form->Queue->clearSelection();
        for (int i = 0; i < w.Form->Queue->topLevelItemCount(); ++i)
            if (w.Form->Queue->topLevelItem(i)->text(0) == "z")
                w.Form->Queue->topLevelItem(i)->setSelected(true);
        w.Form->RemoveFromQueue();
    };
    w.Form->ChangeDestinationPath();
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(transmissions("h1"), 1);
    EXPECT_EQ(transmissions("x"), 1);
    EXPECT_EQ(transmissions("y"), 1);
    EXPECT_EQ(transmissions("z"), 0);
    EXPECT_TRUE(test::ReadBytes(w.Work / "a" / "y") == std::string(4000, 'y'));
    EXPECT_TRUE(std::filesystem::exists(w.Work / "a" / "x") ||
                std::filesystem::exists(w.Work / "b" / "x"));
    EXPECT_TRUE(w.Form->QueueRows().empty());

    // Clear, answered after the head has gone: the entries there when asked are removed,
    // the one in progress finishes once, nothing is lost or repeated.
    for (const char* name : {"h1", "x", "y"})
        std::filesystem::remove(w.Work / "a" / name);
    const int xBefore = transmissions("x");
    w.Form->SetQueueRows({get("h1"), get("x"), get("y")});
    w.Form->findChild<QAction*>("TransferButton")->trigger();
    w.Prompts->Answers = {TMsgAnswer::Yes};
    w.Prompts->OnMessage = [&] { ASSERT_TRUE(headGone()); };
    w.Form->ClearEntireQueue();
    ASSERT_TRUE(w.Settle());
    EXPECT_TRUE(w.Form->QueueRows().empty());
    EXPECT_EQ(transmissions("h1"), 2);
    EXPECT_LE(transmissions("x") - xBefore, 1);
    EXPECT_EQ(transmissions("y"), 1) << "y was cleared before it ran";
    EXPECT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
}

// Only the session thread talks to the session: no window source names the session's class
// or includes its header, the session thread's own file excepted.
TEST(WindowSession, OnlyTheSessionThreadReachesTheSession) {
    const std::filesystem::path src = LUMATROVE_SOURCE_DIR;
    const std::regex forbidden(R"(#include\s+"ftp/Session\.h"|\bTNetFTP\b)");
    std::vector<std::filesystem::path> windowSources;
    for (const auto& entry : std::filesystem::directory_iterator(src / "app"))
        windowSources.push_back(entry.path());
    for (const char* folder : {"prefs", "sites"})
        for (const auto& entry : std::filesystem::directory_iterator(src / folder))
            if (entry.path().stem().string().ends_with("Frm"))
                windowSources.push_back(entry.path());
    ASSERT_GT(windowSources.size(), 20u);
    for (const auto& file : windowSources) {
        if (file.filename() == "SessionThread.cpp" || file.extension() == ".txt")
            continue;
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_FALSE(std::regex_search(text, forbidden)) << file;
    }
    // The worker's header names the session only as a declared class.
    std::ifstream worker(src / "queue" / "TransferPUTGET.h");
    const std::string text((std::istreambuf_iterator<char>(worker)), {});
    EXPECT_EQ(text.find("#include \"ftp/Session.h\""), std::string::npos);
}

TEST(WindowSession, DisconnectCancelsAStalledLoginAndLeavesTheBarUsable) {
    test::ScriptedFtpPeer peer;
    peer.Send("220 ready").Expect("USER bob").Stall();
    peer.Start();
    Window w;
    test::FillBar(w, peer);
    EXPECT_FALSE(w.Form->DisconnectAction->isEnabled());
    w.Form->ConnectAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.Received().empty(); }, 10000));
    ASSERT_TRUE(w.Form->SessionBusy()) << "the login waits for the server";
    ASSERT_TRUE(w.Form->DisconnectAction->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Form->StatusPanels[2]->text() == "Connected."; }));
    const int before = w.Form->lbStatus->count();

    // The login's read time-out is two minutes; the cancel ends it long before.
    w.Form->DisconnectAction->trigger();
    ASSERT_TRUE(w.Settle(20000));
    EXPECT_TRUE(w.Prompts->Shown.empty()) << w.Prompts->Shown.front();
    Lines log;
    for (const auto& row : test::LogRows(*w.Form, before))
        log.push_back(row.Text);
    EXPECT_EQ(Count(log, "Operation cancelled."), 1);
    EXPECT_EQ(log.back(), "Disconnected.");
    EXPECT_EQ(w.Form->StatusPanels[2]->text(), "Disconnected.");
    EXPECT_FALSE(w.Form->IsSessionConnected());
    EXPECT_FALSE(w.Form->DisconnectAction->isEnabled());
    EXPECT_TRUE(w.Form->ConnectAction->isEnabled());
    EXPECT_TRUE(w.Form->HostName->isEnabled());

    // The bar connects again at once.
    test::ScriptedFtpPeer second;
    test::ExpectLoginAndRefill(second);
    second.Start();
    test::ConnectTo(w, second);
    EXPECT_TRUE(w.Form->IsSessionConnected());
    EXPECT_TRUE(w.Prompts->Shown.empty()) << w.Prompts->Shown.front();
    EXPECT_TRUE(second.Mismatches().empty()) << second.Mismatches().front();
}
