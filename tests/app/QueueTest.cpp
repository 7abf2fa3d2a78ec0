/*
 * Runs the main window's transfer queue against a real local FTP server, or against a scripted
 * peer that checks each command in order. The tests then check files on both sides, the queue rows
 * left, the log lines and their colours, and what the Progress column and status bar showed.
 * Further tests cover the commands that fill or edit the queue (upload, download, delete, move,
 * remove, clear, change destination) and the remote and local file commands. Small helpers read
 * back queue captions, one column or the red log lines. ProgressRecorder listens to the queue
 * widget's changes to capture each progress text along with the progress bar's state at that
 * moment.
 */
#include "ServerWindow.h"
#include "app/ItemRoles.h"
#include "app/RunProgressView.h"
#include "queue/QueueFile.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpPeer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::RunQueue;
using lumatrove::test::ServerWindow;
using lumatrove::test::WaitForRun;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// Captions of the queue rows in their current top-to-bottom order.
Lines Names(const TMainForm& form) {
    Lines names;
    for (const auto& row : form.QueueRows())
        names.push_back(row.Caption);
    return names;
}

// Reads the log from its first row and keeps only the texts coloured red.
Lines RedLines(const TMainForm& form) {
    Lines red;
    for (const auto& [text, colour] : test::LogRows(form, 0))
        if (colour == logcolor::Red)
            red.push_back(text);
    return red;
}

} // namespace

TEST(QueueRun, UploadsThreeFilesAndEmptiesTheQueueFromTheTop) {
    ServerWindow s;
    // 3000 bytes of the name's first letter, so each uploaded file can be told apart.
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        test::WriteBytes(s.W.Work / name, std::string(3000, name[0]));
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        s.Form().AppendQueueRow(MakeQueueEntry("PUT", name, "3 KB", s.Local(), "/", "127.0.0.1"));
    // The log's row count before the run, so only this run's lines are inspected.
    const int from = s.Form().lbStatus->count();
    RunQueue(s.Form());
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_EQ(test::ReadBytes(s.Server.Root() / name), std::string(3000, name[0]));
    EXPECT_TRUE(s.Form().QueueRows().empty());
    Lines transmissions;
    int refreshes = 0;
    for (const auto& [text, colour] : test::LogRows(s.Form(), from)) {
        if (text.rfind("Binary transmission for ", 0) == 0)
            transmissions.push_back(text);
        refreshes += text == "Transferring 0"; // only the refresh's listing reads
    }
    EXPECT_EQ(transmissions, (Lines{"Binary transmission for " + s.Local() + "a.bin",
                                    "Binary transmission for " + s.Local() + "b.bin",
                                    "Binary transmission for " + s.Local() + "c.bin"}));
    // Exactly one refresh of the remote listing follows the whole run, not one per file.
    EXPECT_EQ(refreshes, 1);
    // The refreshed listing shows the three uploaded files.
    EXPECT_EQ(s.Form().FTPView->topLevelItemCount(), 3);
    EXPECT_TRUE(s.Form().TransferAction->isEnabled());
    EXPECT_TRUE(RedLines(s.Form()).empty());
}

TEST(QueueRun, LogOrderOfABinaryDownload) {
    ServerWindow s;
    std::filesystem::create_directory(s.Server.Root() / "pub");
    test::WriteBytes(s.Server.Root() / "pub" / "a.txt", "hello");
    // The list holds only "htm", so a.txt goes in binary, which is the first log line expected.
    test::WriteBytes(s.W.Program / "TarniFTPEXT.sav", "htm\r\n");
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "a.txt", "1 KB", "/pub/", s.Local(), "h"));
    const int from = s.Form().lbStatus->count();
    RunQueue(s.Form());
    auto log = test::LogRows(s.Form(), from);
    ASSERT_GE(log.size(), 5u);
    // Only the first five lines are compared; anything the refresh logs afterwards is ignored.
    log.resize(5);
    const decltype(log) expected{{"Binary transmission for /pub/a.txt", logcolor::Green},
                                 {"Starting FTP transfer", logcolor::Blue},
                                 {"Transferring 0", logcolor::Purple},
                                 {"Transfer complete", logcolor::Purple},
                                 {"Transfer complete", logcolor::Green}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(test::ReadBytes(s.W.Work / "a.txt"), "hello");
}

TEST(QueueRun, OverwriteQuestionAndResume) {
    ServerWindow s;
    test::WriteBytes(s.Server.Root() / "a.txt", std::string(3000, 'n'));
    test::WriteBytes(s.W.Work / "a.txt", "old");
    for (const char* name : {"a.txt", "b.txt"})
        s.Form().AppendQueueRow(MakeQueueEntry("GET", name, "3 KB", "/", s.Local(), "h"));
    // No to the overwrite question on a.txt stops the run there, leaving a.txt and b.txt queued
    // and the local file untouched.
    s.W.Prompts->Answers = {TMsgAnswer::No};
    RunQueue(s.Form());
    EXPECT_EQ(s.W.Prompts->Shown, Lines{"Confirm|The destination file already exists. Overwrite?"});
    EXPECT_EQ(Names(s.Form()), (Lines{"a.txt", "b.txt"})) << "No leaves it and those behind it";
    EXPECT_EQ(test::ReadBytes(s.W.Work / "a.txt"), "old");
    EXPECT_TRUE(s.Form().TransferAction->isEnabled());

    s.W.Prompts->Answers = {TMsgAnswer::Yes};
    // Removing b.txt leaves only a.txt, which the Yes answer then overwrites.
    s.Form().Queue->topLevelItem(1)->setSelected(true);
    s.Form().RemoveFromQueue();
    RunQueue(s.Form());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "a.txt"), std::string(3000, 'n'));
    EXPECT_TRUE(s.Form().QueueRows().empty());

    // Resume: a 1000-byte local file is continued after REST 1000.
    test::WriteBytes(s.W.Program / "TarniFTP.ini", "[Transfer]\r\nResume Downloads=1\r\n");
    const std::string full = std::string(1000, 'x') + std::string(500, 'y');
    test::WriteBytes(s.Server.Root() / "r.bin", full);
    test::WriteBytes(s.W.Work / "r.bin", std::string(1000, 'x'));
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "r.bin", "2 KB", "/", s.Local(), "h"));
    RunQueue(s.Form());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "r.bin"), full);
    // One question from the No run and one from the Yes run; the resumed download adds none.
    EXPECT_EQ(s.W.Prompts->Shown.size(), 2u) << "no question when resuming";
}

TEST(QueueRun, TransferTypeByExtensionAndSizesAfterAnAsciiRun) {
    ServerWindow s;
    // "README" matches a file with no extension by its whole name. "txt" does not match "a.TXT",
    // which goes binary, so the comparison is case-sensitive.
    test::WriteBytes(s.W.Program / "TarniFTPEXT.sav", "README\r\ntxt\r\n");
    test::WriteBytes(s.W.Work / "README", "read me\n");
    test::WriteBytes(s.W.Work / "a.TXT", "upper\n");
    // The ASCII entry last: the run itself must leave the session binary for the refresh.
    s.Form().AppendQueueRow(MakeQueueEntry("PUT", "a.TXT", "1 KB", s.Local(), "/", "h"));
    s.Form().AppendQueueRow(MakeQueueEntry("PUT", "README", "1 KB", s.Local(), "/", "h"));
    const int from = s.Form().lbStatus->count();
    RunQueue(s.Form());
    Lines lines;
    for (const auto& [text, colour] : test::LogRows(s.Form(), from))
        if (text.find("transmission for") != std::string::npos)
            lines.push_back(text);
    EXPECT_EQ(lines, (Lines{"Binary transmission for " + s.Local() + "a.TXT",
                            "ASCII transmission for " + s.Local() + "README"}));
    // The run ends in binary, so the refresh still gets the sizes (pyftpdlib refuses SIZE in
    // ASCII mode): files stay files.
    ASSERT_EQ(s.Form().FTPView->topLevelItemCount(), 2);
    // "1 KB" in each row shows that the refresh got sizes, so both entries are listed as files.
    for (int i = 0; i < s.Form().FTPView->topLevelItemCount(); ++i)
        EXPECT_EQ(s.Form().FTPView->topLevelItem(i)->text(1).toStdString(), "1 KB");
}

TEST(QueueRun, FailuresKeepTheEntryAtTheHeadAndSaySo) {
    ServerWindow s;
    std::filesystem::create_directory(s.W.Work / "folder");
    std::filesystem::create_directory(s.Server.Root() / "full");
    test::WriteBytes(s.Server.Root() / "full" / "x", "x");
    struct {
        QueueEntry Entry;
        const char* Red; // start of the red line
    } const cases[] = {
        {MakeQueueEntry("PUT", "folder", "0 KB", s.Local(), "/", "h"), "Cannot open file"},
        {MakeQueueEntry("DDEL", "full", " KB", "/", "---", "h"), "Directory not empty"},
        {MakeQueueEntry("GET", "../escape.txt", "1 KB", "/", s.Local(), "h"), "The name"},
        {MakeQueueEntry("GET", "a/../b", "1 KB", "/", s.Local(), "h"), "The name"},
    };
    for (const auto& c : cases) {
        // Each failing entry is put ahead of a DEL entry, so the test can check that the run
        // stopped before the entry behind it.
        s.Form().SetQueueRows({c.Entry, MakeQueueEntry("DEL", "behind", " KB", "/", "---", "h")});
        const size_t before = RedLines(s.Form()).size();
        RunQueue(s.Form());
        // The failing entry stays at the head with the one behind it, and exactly one new red line
        // names the cause.
        EXPECT_EQ(Names(s.Form()), (Lines{c.Entry.Caption, "behind"})) << c.Entry.Caption;
        const Lines red = RedLines(s.Form());
        ASSERT_EQ(red.size(), before + 1) << c.Entry.Caption;
        EXPECT_NE(red.back().find(c.Red), std::string::npos) << red.back();
    }
    // The "../escape.txt" name must not have written a file beside the work directory.
    EXPECT_FALSE(std::filesystem::exists(s.W.Work.path().parent_path() / "escape.txt"));

    // A missing extension list ends the run at its first entry, before anything is sent.
    std::filesystem::remove(s.W.Program / "TarniFTPEXT.sav");
    s.Form().SetQueueRows({MakeQueueEntry("DEL", "x", " KB", "/full/", "---", "h")});
    RunQueue(s.Form());
    EXPECT_EQ(Names(s.Form()), Lines{"x"});
    EXPECT_TRUE(std::filesystem::exists(s.Server.Root() / "full" / "x"));
    EXPECT_NE(RedLines(s.Form()).back().find("Cannot open file"), std::string::npos);

    // An empty list sends everything binary.
    test::WriteBytes(s.W.Program / "TarniFTPEXT.sav", "");
    RunQueue(s.Form());
    EXPECT_TRUE(s.Form().QueueRows().empty());
    EXPECT_FALSE(std::filesystem::exists(s.Server.Root() / "full" / "x"));
}

TEST(QueueRun, ProbeBeforeTheFirstEntryAndUnknownMethodsSendNothing) {
    test::ScriptedFtpPeer peer;
    // After login and the listing, the run sends REST 1 then REST 0 before its first entry. It
    // sends nothing for the unknown MOVE method, then refreshes.
    test::ExpectLoginAndRefill(peer).Expect("REST 1", "350 ok").Expect("REST 0", "350 ok");
    test::ExpectRefill(peer).Expect("PWD", "257 \"/\"");
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    w.Form->AppendQueueRow(MakeQueueEntry("MOVE", "x", " KB", "/", "---", "h"));
    RunQueue(*w.Form);
    // The unknown entry is still taken off the queue.
    EXPECT_TRUE(w.Form->QueueRows().empty());
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
    // The count of all commands the peer received, including login and both refreshes.
    EXPECT_EQ(peer.Received().size(), 16u) << "REST 1, REST 0, then only the refresh";
}

TEST(QueueRun, EntriesAddedOrMovedDuringARunAreHandledByIdentity) {
    ServerWindow s;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        test::WriteBytes(s.Server.Root() / name, name);
    test::WriteBytes(s.W.Work / "a.txt", "old");
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "a.txt", "1 KB", "/", s.Local(), "h"));
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "b.txt", "1 KB", "/", s.Local(), "h"));
    // While the worker waits for the answer about a.txt, the user moves a.txt below b.txt
    // and queues c.txt: a.txt is removed when done (not b.txt), and c.txt runs as well.
    s.W.Prompts->OnMessage = [&] {
        // Row 0 is a.txt; moving it down gives b.txt, a.txt, and c.txt is appended after them.
        s.Form().Queue->topLevelItem(0)->setSelected(true);
        s.Form().MoveItemDown();
        s.Form().AppendQueueRow(MakeQueueEntry("GET", "c.txt", "1 KB", "/", s.Local(), "h"));
    };
    s.W.Prompts->Answers = {TMsgAnswer::Yes};
    RunQueue(s.Form());
    // Every entry ran and was removed by identity rather than by its row position, so the empty
    // queue is the check.
    EXPECT_TRUE(s.Form().QueueRows().empty());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(test::ReadBytes(s.W.Work / name), name);
}

TEST(QueueRun, ClosingTheWindowDuringARunKeepsTheUnfinishedEntries) {
    test::ScriptedFtpPeer peer;
    test::ExpectLoginAndRefill(peer)
        .Expect("REST 1", "350 ok")
        .Expect("REST 0", "350 ok")
        .ExpectPasv()
        .Expect("RETR /big.bin", "150 here")
        .DataStall();
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    const std::string local = w.Work.path().string() + "/";
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "big.bin", "1 KB", "/", local, "h"));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "next.bin", "1 KB", "/", local, "h"));
    w.Form->findChild<QAction*>("TransferButton")->trigger();
    // Waits until the download command is the last thing the peer received, so the close happens
    // mid-transfer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !peer.Received().empty() && peer.Received().back() == "RETR /big.bin"; },
        10000));
    QElapsedTimer waited;
    waited.start();
    w.Form->close();
    EXPECT_LT(waited.elapsed(), 2500) << "closing does not hang";
    std::vector<QueueEntry> saved;
    // The queue is saved as queue.sav in the work directory on close, with the unfinished head
    // entry first.
    LoadQueue(saved, w.Work / "queue.sav");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Caption, "big.bin");
}

namespace {
// Selects local files by path in the local view once the file-system model has listed them.
void SelectLocal(ServerWindow& s, const Lines& names) {
    auto* model = s.Form().LocalModel;
    auto* view = s.Form().LocalList;
    // The model fills and sorts itself later: wait until it lists the names in their order.
    Lines sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The model fills and sorts itself on its own schedule, so the test waits for the listed names
    // to match the sorted copy.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::LocalNames(s.Form(), names) == sorted; }, 10000));
    view->clearSelection();
    for (const auto& name : names) {
        // The model is indexed by full path, and whole rows are selected.
        QModelIndex index = model->index((s.W.Work / name).string().c_str());
        view->selectionModel()->select(index,
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Selects every remote row whose first column equals one of the names; names not listed are
// skipped.
void SelectRemote(ServerWindow& s, const Lines& names) {
    auto* view = s.Form().FTPView;
    view->clearSelection();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        for (const auto& name : names)
            if (view->topLevelItem(i)->text(0).toStdString() == name)
                view->topLevelItem(i)->setSelected(true);
}

// Text of one column for every queue row, in row order.
Lines Column(const TMainForm& form, size_t column) {
    Lines texts;
    for (const auto& row : form.QueueRows())
        texts.emplace_back(row.Column(column));
    return texts;
}
} // namespace

TEST(QueueCommands, QueueingIsLastToFirstWithTheRightTexts) {
    ServerWindow s;
    for (const char* name : {"A.bin", "B.bin", "C.bin"})
        test::WriteBytes(s.W.Work / name, std::string(1536, 'x'));
    SelectLocal(s, {"A.bin", "B.bin", "C.bin"});
    s.Form().UploadAction->trigger();
    // The three selected files are queued in reverse order, so C.bin is at the head.
    EXPECT_EQ(Names(s.Form()), (Lines{"C.bin", "B.bin", "A.bin"}));
    EXPECT_EQ(Column(s.Form(), ColSource), Lines(3, s.Local()));
    EXPECT_EQ(Column(s.Form(), ColDestination), Lines(3, "/"));
    EXPECT_EQ(Column(s.Form(), ColSize), Lines(3, "2 KB"));
    // The upload icon index; delete rows use 11 and downloads 13.
    EXPECT_EQ(s.Form().QueueRows().front().ImageIndex, 12);

    test::WriteBytes(s.Server.Root() / "file.txt", std::string(2048, 'f'));
    test::WriteBytes(s.Server.Root() / "zero.txt", "");
    std::filesystem::create_directory(s.Server.Root() / "dir");
    s.Form().RefreshAction->trigger();
    s.W.Settle();
    // The queue is emptied so the rows checked next come only from the delete and download
    // commands.
    s.Form().SetQueueRows({});
    SelectRemote(s, {"file.txt", "zero.txt", "dir"});
    s.Form().findChild<QAction*>("DeleteButton")->trigger();
    s.W.Settle();
    SelectRemote(s, {"file.txt"});
    s.Form().DownloadAction->trigger();
    s.W.Settle();
    const auto rows = s.Form().QueueRows();
    ASSERT_EQ(rows.size(), 4u);
    // The three delete rows are matched by caption, so their order does not matter: a folder
    // becomes DDEL, and an empty file gets the blank size " KB".
    for (size_t i = 0; i < 3; ++i) {
        const std::string method(rows[i].Column(ColMethod));
        const std::string size(rows[i].Column(ColSize));
        if (rows[i].Caption == "dir") {
            EXPECT_EQ(method, "DDEL");
            EXPECT_EQ(size, " KB");
        } else if (rows[i].Caption == "zero.txt") {
            EXPECT_EQ(method, "DEL");
            EXPECT_EQ(size, " KB");
        } else {
            EXPECT_EQ(size, "2 KB");
        }
        EXPECT_EQ(rows[i].Column(ColDestination), "---");
        EXPECT_EQ(rows[i].ImageIndex, 11);
    }
    EXPECT_EQ(rows[3].Column(ColMethod), "GET");
    EXPECT_EQ(rows[3].Column(ColDestination), s.Local());
    EXPECT_EQ(rows[3].ImageIndex, 13);
}

// Rows built with a fixed size and source; only method, name and destination vary.
TEST(QueueCommands, MovingRemovingClearingAndChangingDestinations) {
    Window w;
    auto row = [](const char* method, const char* name, const char* dest) {
        return MakeQueueEntry(method, name, "1 KB", "/src/", dest, "h");
    };
    auto select = [&](std::initializer_list<int> rows) {
        w.Form->Queue->clearSelection();
        for (int r : rows)
            w.Form->Queue->topLevelItem(r)->setSelected(true);
    };
    w.Form->SetQueueRows({row("PUT", "a", "/"), row("GET", "b", "/tmp/"), row("DEL", "c", "---"),
                          row("PUT", "d", "/")});
    // Moving the head up and the tail down leave the order unchanged.
    select({0});
    w.Form->MoveItemUp();
    select({3});
    w.Form->MoveItemDown();
    EXPECT_EQ(Names(*w.Form), (Lines{"a", "b", "c", "d"})) << "head and tail stay";

    // With b and c selected, moving up gives a, c, b, d; the messages below say which copy keeps
    // the selection.
    select({1, 2});
    w.Form->MoveItemUp();
    EXPECT_EQ(Names(*w.Form), (Lines{"a", "c", "b", "d"})) << "the lower one moves above";
    EXPECT_TRUE(w.Form->Queue->topLevelItem(2)->isSelected()) << "the upper one stays selected";
    EXPECT_FALSE(w.Form->Queue->topLevelItem(1)->isSelected()) << "the moved copy is not";
    select({1, 2});
    w.Form->MoveItemDown();
    EXPECT_EQ(Names(*w.Form), (Lines{"a", "d", "c", "b"})) << "both move, keeping their order";

    w.Form->SetQueueRows({row("PUT", "a", "/"), row("GET", "b", "/tmp/"), row("DEL", "c", "---")});
    // Answers are used in turn. The prompts below show the rows are asked bottom-up, so /data goes
    // to c, /home/me to b and /pub to a.
    w.Prompts->QueryAnswers = {{true, "/data"}, {true, "/home/me"}, {true, "/pub"}};
    select({0, 1, 2});
    w.Form->ChangeDestinationPath();
    EXPECT_EQ(w.Prompts->Shown, (Lines{"New Destination Path|Destination path:|---",
                                       "New Destination Path|Destination path:|/tmp/",
                                       "New Destination Path|Destination path:|/"}));
    // The DEL row keeps "---" despite its answer, and the other answers get a trailing slash.
    EXPECT_EQ(Column(*w.Form, ColDestination), (Lines{"/pub/", "/home/me/", "---"}));

    select({1});
    w.Form->RemoveFromQueue();
    EXPECT_EQ(Names(*w.Form), (Lines{"a", "c"}));
    w.Prompts->Shown.clear();
    // No keeps the queue and Yes clears it. The third call on an empty queue asks nothing, so only
    // two prompts are shown.
    w.Prompts->Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
    w.Form->ClearEntireQueue();
    EXPECT_EQ(Names(*w.Form), (Lines{"a", "c"}));
    w.Form->ClearEntireQueue();
    EXPECT_TRUE(w.Form->QueueRows().empty());
    w.Form->ClearEntireQueue();
    EXPECT_EQ(w.Prompts->Shown.size(), 2u) << "an empty queue asks nothing";
}

TEST(FileCommands, MakeRenameViewSendAndLocalFolder) {
    ServerWindow s;
    test::WriteBytes(s.Server.Root() / "one.txt", "first");
    test::WriteBytes(s.Server.Root() / "two.txt", "second");
    s.Form().RefreshAction->trigger();
    s.W.Settle();

    // The new folder is entered after it is made, and the directory-up action returns to the root.
    s.W.Prompts->QueryAnswers = {{true, "New FTP Folder"}};
    s.Form().MakeRemoteFolder();
    s.W.Settle();
    EXPECT_EQ(s.Form().RemotePathBar->text().toStdString(), "/New FTP Folder/");
    s.Form().findChild<QAction*>("DirectoryUpButton")->trigger();
    s.W.Settle();

    // Only the lowest selected entry is renamed.
    SelectRemote(s, {"one.txt", "two.txt"});
    s.W.Prompts->QueryAnswers = {{true, "renamed.txt"}};
    s.Form().RenameRemoteEntry();
    s.W.Settle();
    EXPECT_TRUE(std::filesystem::exists(s.Server.Root() / "renamed.txt"));
    EXPECT_EQ(std::filesystem::exists(s.Server.Root() / "one.txt") +
                  std::filesystem::exists(s.Server.Root() / "two.txt"),
              1);

    SelectRemote(s, {"renamed.txt"});
    // The opened entry starts with "text:" and ends with the 11 characters of "renamed.txt".
    s.Form().ViewRemoteFile();
    s.W.Settle();
    ASSERT_EQ(s.W.Prompts->Opened.size(), 1u);
    EXPECT_EQ(s.W.Prompts->Opened[0].rfind("text:", 0), 0u);
    EXPECT_EQ(s.W.Prompts->Opened[0].substr(s.W.Prompts->Opened[0].size() - 11), "renamed.txt");

    s.W.Prompts->QueryAnswers = {{true, "NOOP"}};
    s.Form().SendFtpCommand();
    s.W.Settle();
    EXPECT_TRUE(s.W.Prompts->Errors().empty());

    // Two answers with the same name: the first call makes the folder, and the second fails with
    // the system's "File exists" message, recorded as an error.
    s.W.Prompts->QueryAnswers = {{true, "made"}, {true, "made"}};
    s.Form().MakeLocalFolder();
    EXPECT_TRUE(std::filesystem::is_directory(s.W.Work / "made"));
    Guarded([&] { s.Form().MakeLocalFolder(); });
    ASSERT_EQ(s.W.Prompts->Errors().size(), 1u);
    EXPECT_NE(s.W.Prompts->Errors()[0].find("File exists"), std::string::npos);
}

TEST(FileCommands, RenameCancelViewStopsAtAFolderAndHostileNames) {
    test::ScriptedFtpPeer peer;
    // Three names are listed, each probed with SIZE and MDTM; "sub" fails both probes and is
    // treated as a folder.
    test::ExpectRefill(test::ExpectLogin(peer), "a.txt\r\nsub\r\n../escape.txt\r\n")
        .Expect("SIZE a.txt", "213 10")
        .Expect("MDTM a.txt", "550 no")
        .Expect("SIZE sub", "550 no")
        .Expect("MDTM sub", "550 no")
        .Expect("SIZE ../escape.txt", "213 5")
        .Expect("MDTM ../escape.txt", "550 no")
        .Expect("PWD", "257 \"/\"")
        .Expect("SYST", "215 UNIX")
        // Rename, cancelled: the lowest selected entry, renamed to its own name.
        .Expect("RNFR /sub", "350 ready")
        .Expect("RNTO /sub", "553 same name");
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    auto select = [&](Lines names) {
        w.Form->FTPView->clearSelection();
        for (int i = 0; i < w.Form->FTPView->topLevelItemCount(); ++i)
            for (const auto& n : names)
                if (w.Form->FTPView->topLevelItem(i)->text(0).toStdString() == n)
                    w.Form->FTPView->topLevelItem(i)->setSelected(true);
    };
    select({"a.txt", "sub"});
    // No query answer is queued, so the prompt is cancelled, yet the script expects RNFR and RNTO
    // with the entry's own name.
    Guarded([&] { w.Form->RenameRemoteEntry(); }); // the prompt is cancelled
    w.Settle();
    EXPECT_EQ(w.Prompts->Shown.front(), "Rename File|Enter new file name:|sub");
    // The server's refusal text is what the user is shown as the error.
    EXPECT_EQ(w.Prompts->Errors(), Lines{"same name."});

    // View visits from the bottom: the folder below the file stops it before any download.
    select({"a.txt", "sub"});
    w.Form->ViewRemoteFile();
    w.Settle();
    EXPECT_TRUE(w.Prompts->Opened.empty());

    // A name that is not a plain file name is refused before anything is written.
    select({"../escape.txt"});
    Guarded([&] { w.Form->ViewRemoteFile(); });
    w.Settle();
    EXPECT_TRUE(w.Prompts->Opened.empty());
    ASSERT_EQ(w.Prompts->Errors().size(), 2u);
    EXPECT_NE(w.Prompts->Errors().back().find("cannot be used as a local file name"),
              std::string::npos);
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}

namespace {

// What the window showed of a run: each text the "Progress" column received, with the status
// bar's progress bar at that moment.
struct ProgressShown {
    // Caption of the queue row whose Progress cell changed.
    std::string Entry;
    std::string Text;
    // Whether the status bar's progress bar was visible when that text arrived.
    bool BarVisible;
    std::string BarText;
};

class ProgressRecorder {
public:
    explicit ProgressRecorder(TMainForm& form) {
        // Guard is the connection's context object, so the connection ends when the recorder is
        // destroyed; capturing this is therefore not left dangling.
        QObject::connect(form.Queue, &QTreeWidget::itemChanged, &Guard,
                         [this, &form](QTreeWidgetItem* item, int column) {
                             // Column 6 is the Progress column. Empty texts are skipped so that
                             // cells cleared at the end of a run are not recorded.
                             if (column != 6 || item->text(6).isEmpty())
                                 return;
                             Shown.push_back({item->text(0).toStdString(),
                                              item->text(6).toStdString(),
                                              form.ProgressBar->isVisible(),
                                              form.ProgressBar->text().toStdString()});
                         });
    }
    // The last text each entry showed, in the order of the entries.
    std::vector<ProgressShown> Last() const {
        // Collapses runs of consecutive records for the same entry into their last one. For
        // example, big 10%, big 100%, small 5 bytes becomes big 100%, small 5 bytes. An entry that
        // shows up again after another would get a second record.
        std::vector<ProgressShown> last;
        for (const auto& shown : Shown)
            if (!last.empty() && last.back().Entry == shown.Entry)
                last.back() = shown;
            else
                last.push_back(shown);
        return last;
    }
    std::vector<ProgressShown> Shown;

private:
    QObject Guard;
};

bool StartsWith(const std::string& text, const std::string& start) {
    // Starts-with test: rfind searching only from position 0.
    return text.rfind(start, 0) == 0;
}

} // namespace

// A large file whose size the server gives as it opens the download, then a small one whose
// size it does not: a percentage, then bytes so far; the bar counts the run's files.
TEST(QueueRun, ProgressColumnAndStatusBarThroughARun) {
    // The size in the 150 reply lets the big download show percentages. The small one gets a reply
    // without a size, so it shows bytes so far.
    const std::string big(300000, 'b');
    test::ScriptedFtpPeer peer;
    test::ExpectLoginAndRefill(peer)
        .Expect("REST 1", "350 ok")
        .Expect("REST 0", "350 ok")
        .ExpectPasv()
        .Expect("RETR /big.bin", "150 Opening BINARY mode data connection for big.bin (300000 "
                                 "bytes).")
        .DataSend(big)
        .Send("226 done")
        .ExpectPasv()
        .Expect("RETR /small.bin", "150 here")
        .DataSend("hello")
        .Send("226 done");
    test::ExpectRefill(peer).Expect("PWD", "257 \"/\"");
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    const std::string local = w.Work.path().string() + "/";
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "big.bin", "293 KB", "/", local, "h"));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "small.bin", "1 KB", "/", local, "h"));
    EXPECT_FALSE(w.Form->ProgressBar->isVisible());
    ProgressRecorder progress(*w.Form);
    RunQueue(*w.Form);
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
    EXPECT_EQ(test::ReadBytes(w.Work / "big.bin"), big);
    EXPECT_TRUE(w.Form->QueueRows().empty());

    for (const auto& shown : progress.Shown) {
        EXPECT_TRUE(shown.BarVisible) << shown.Text;
        // The bar counts finished files, so it reads "0 of 2" throughout big.bin and "1 of 2"
        // during small.bin.
        EXPECT_EQ(shown.BarText, shown.Entry == "big.bin" ? "0 of 2 files" : "1 of 2 files");
        if (shown.Entry == "big.bin") {
            EXPECT_NE(shown.Text.find('%'), std::string::npos) << shown.Text;
        }
    }
    const auto last = progress.Last();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].Entry, "big.bin");
    EXPECT_TRUE(StartsWith(last[0].Text, "100%")) << last[0].Text;
    EXPECT_EQ(last[1].Entry, "small.bin");
    EXPECT_TRUE(StartsWith(last[1].Text, "5 bytes")) << last[1].Text;
    // The progress bar is hidden again once the run ends.
    EXPECT_FALSE(w.Form->ProgressBar->isVisible()) << "the bar goes with the run";
}

// An upload knows its size; a resumed download counts the bytes that were already there. A
// failed entry keeps its row, and its "Progress" cell is emptied when the run ends.
TEST(QueueRun, ProgressOfAnUploadAResumedDownloadAndAFailure) {
    ServerWindow s;
    // Resume is on, so the 1000 local bytes of r.bin are kept and the rest is fetched.
    test::WriteBytes(s.W.Program / "TarniFTP.ini", "[Transfer]\r\nResume Downloads=1\r\n");
    test::WriteBytes(s.W.Work / "up.bin", std::string(4000, 'u'));
    test::WriteBytes(s.Server.Root() / "r.bin", std::string(1500, 'r'));
    test::WriteBytes(s.W.Work / "r.bin", std::string(1000, 'r'));
    s.Form().AppendQueueRow(MakeQueueEntry("PUT", "up.bin", "4 KB", s.Local(), "/", "h"));
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "r.bin", "2 KB", "/", s.Local(), "h"));
    s.Form().AppendQueueRow(MakeQueueEntry("GET", "gone.bin", "1 KB", "/", s.Local(), "h"));
    ProgressRecorder progress(s.Form());
    RunQueue(s.Form());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "r.bin"), std::string(1500, 'r'));
    EXPECT_EQ(Names(s.Form()), Lines{"gone.bin"});

    const auto last = progress.Last();
    // gone.bin failed and its cleared text was skipped, so only two entries appear in the record.
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].Entry, "up.bin");
    EXPECT_TRUE(StartsWith(last[0].Text, "100%")) << last[0].Text;
    EXPECT_EQ(last[0].BarText, "0 of 3 files");
    EXPECT_EQ(last[1].Entry, "r.bin");
    // The resumed download counts the bytes already there, so it reaches 1500 bytes, shown as 1.5
    // KB.
    EXPECT_TRUE(StartsWith(last[1].Text, "1.5 KB")) << last[1].Text;
    EXPECT_EQ(last[1].BarText, "1 of 3 files");
    // The failed row stays at the head with its Progress cell emptied.
    EXPECT_EQ(s.Form().Queue->topLevelItem(0)->text(6), "");
    EXPECT_FALSE(s.Form().ProgressBar->isVisible());
}

// Several connections: each running entry shows its own progress in its row, the bar adds
// up what moves, and an entry that stops gets its own text back while the others go on.
TEST(QueueRun, ProgressOfEntriesRunningAtOnce) {
    QTreeWidget queue;
    queue.setColumnCount(7);
    QProgressBar bar;
    for (uint64_t id = 1; id <= 3; ++id) {
        auto* row = new QTreeWidgetItem(&queue);
        row->setText(0, QString("e%1").arg(id));
        row->setText(6, "own");
        // Progress calls find their row through this id, not through its position.
        row->setData(0, roles::Id, QVariant::fromValue<qulonglong>(id));
    }
    TRunProgressView view(queue, bar);
    view.Started();
    view.EntryStarted(1);
    view.EntryStarted(2);
    // Entry 1 at half and entry 2 at a quarter, as the 50% and 25% texts below confirm.
    view.Progress(1, {500, 1000, 0, 500});
    view.Progress(2, {250, 1000, 0, 250});
    EXPECT_TRUE(StartsWith(queue.topLevelItem(0)->text(6).toStdString(), "50%"));
    EXPECT_TRUE(StartsWith(queue.topLevelItem(1)->text(6).toStdString(), "25%"));
    EXPECT_EQ(queue.topLevelItem(2)->text(6), "own");
    // 3000 for three entries. The value is 0.75 × 999 truncated to 749, where 0.75 adds the two
    // running entries' 50% and 25%.
    EXPECT_EQ(bar.maximum(), 3000);
    EXPECT_EQ(bar.value(), static_cast<int>(0.75 * 999));
    EXPECT_EQ(bar.text(), "0 of 3 files");

    // Stopping entry 2 puts its own text back while entry 1 keeps running.
    view.EntryStopped(2);
    EXPECT_EQ(queue.topLevelItem(1)->text(6), "own");
    view.Progress(2, {500, 1000, 0, 500}); // a late sample of a stopped entry shows nothing
    EXPECT_EQ(queue.topLevelItem(1)->text(6), "own");
    view.EntryDone(1);
    // The done row is deleted, so the view must cope with its row being gone.
    delete queue.topLevelItem(0); // the done entry leaves the queue
    EXPECT_EQ(bar.text(), "1 of 3 files");
    // Ending restores the remaining row's own text and hides the bar.
    view.Ended();
    EXPECT_EQ(queue.topLevelItem(0)->text(6), "own");
    EXPECT_FALSE(bar.isVisible());
}

// Going on past a failure: the refused entry keeps its row with a red icon and the server's
// reason as its tooltip, the log and the status bar count what was done, and the next run
// tries the entry again.
TEST(QueueRun, GoingOnPastAFailureMarksTheRowAndCounts) {
    ServerWindow s;
    // "On Failure=1" makes the run go on past a failed entry.
    test::WriteBytes(s.W.Program / "TarniFTP.ini", "[Transfer]\r\nOn Failure=1\r\n");
    for (const char* name : {"a.bin", "c.bin"})
        test::WriteBytes(s.Server.Root() / name, name);
    // A directory named b.bin makes the server refuse the download.
    std::filesystem::create_directory(s.Server.Root() / "b.bin"); // RETR is refused
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        s.Form().AppendQueueRow(MakeQueueEntry("GET", name, "1 KB", "/", s.Local(), "h"));
    // A pixel near the top middle of the 16×16 icon, sampled before the run so the failure icon
    // can be compared against it.
    const QColor plain =
        s.Form().Queue->topLevelItem(1)->icon(0).pixmap(16, 16).toImage().pixelColor(8, 3);
    RunQueue(s.Form());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "c.bin"), "c.bin") << "the run went on";
    EXPECT_EQ(Names(s.Form()), Lines{"b.bin"});
    const QTreeWidgetItem* row = s.Form().Queue->topLevelItem(0);
    const QColor failed = row->icon(0).pixmap(16, 16).toImage().pixelColor(8, 3);
    EXPECT_GT(failed.red(), 180);
    EXPECT_LT(failed.green(), 80);
    EXPECT_NE(failed, plain);
    // The server's reason is the tooltip in both columns 0 and 2.
    for (int column : {0, 2})
        EXPECT_TRUE(row->toolTip(column).contains("directory"))
            << row->toolTip(column).toStdString();
    const std::string counts = "Queue done: 2 carried out, 1 failed.";
    const auto rows = test::LogRows(s.Form());
    // The count line appears exactly once in red because one entry failed; the status panel shows
    // the same text.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), test::LogRow{counts, logcolor::Red}), 1);
    EXPECT_EQ(s.Form().StatusPanels[2]->text().toStdString(), counts);

    // With a real file in its place, the next run retries b.bin, and its count line is green with
    // no failures.
    std::filesystem::remove(s.Server.Root() / "b.bin");
    test::WriteBytes(s.Server.Root() / "b.bin", "b.bin");
    const int from = s.Form().lbStatus->count();
    RunQueue(s.Form());
    EXPECT_TRUE(Names(s.Form()).empty());
    EXPECT_EQ(test::ReadBytes(s.W.Work / "b.bin"), "b.bin");
    const auto again = test::LogRows(s.Form(), from);
    EXPECT_EQ(std::count(again.begin(), again.end(),
                         test::LogRow{"Queue done: 1 carried out, 0 failed.", logcolor::Green}),
              1);
}

// The window closes while the run waits to reconnect to a server that died: the wait is cut
// short, and the entries not done are saved.
TEST(QueueRun, ClosingTheWindowDuringTheReconnectPauseEndsPromptly) {
    test::PyFtpServer server("127.0.0.1", test::PyFtpServer::Tls::None, 256 * 1024);
    test::WriteBytes(server.Root() / "big.bin", std::string(1024 * 1024, 'b'));
    Window w("[Transfer]\r\nOn Failure=1\r\n");
    test::ConnectTo(w, server);
    // Only an abort or the window's going can end this pause.
    w.Form->SetReconnectPause(
        [](std::chrono::milliseconds, const auto& wait) { return wait(std::chrono::hours(1)); });
    const std::string local = w.Work.path().string() + "/";
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "big.bin", "1024 KB", "/", local, "h"));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "next.bin", "1 KB", "/", local, "h"));
    w.Form->findChild<QAction*>("TransferButton")->trigger();
    // The local file appears once the download has started, so the server is killed mid-transfer.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(w.Work / "big.bin"); }, 10000));
    server.Kill();
    const auto pausing = [&] {
        for (const auto& row : test::LogRows(*w.Form))
            if (row.Text == "Connection lost. Reconnecting in 1 s (try 1 of 3).")
                return true;
        return false;
    };
    // The log line shows that the run is inside the first reconnect pause.
    ASSERT_TRUE(QTest::qWaitFor(pausing, 10000));
    QElapsedTimer waited;
    waited.start();
    w.Form->close();
    EXPECT_LT(waited.elapsed(), 2500) << "closing does not hang";
    // The run released the session after the close, and both unfinished entries were saved.
    EXPECT_FALSE(w.Form->SessionBusy()) << "the run let go";
    std::vector<QueueEntry> saved;
    LoadQueue(saved, w.Work / "queue.sav");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Caption, "big.bin");
}
