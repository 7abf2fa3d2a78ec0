/*
 * Drives the main window through the Window fixture, which takes settings text and records each
 * message box in Prompts as "caption|text". Sessions run against test::ScriptedFtpPeer, which
 * sends and expects scripted FTP lines, and against a server run by test::PyFtpServer. The tests
 * check which controls are on while connected or not, and the log rows with their colours. They
 * also cover the remote list with its sorting, copying and folder moves, what Exit and closing
 * save, the keep-alive, reconnecting after a server ends a session, logging to a file, and the
 * about box.
 */
#include "ScriptedConnect.h"
#include "Window.h"
#include "prefs/PreferencesFrm.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpPeer.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// Returns the texts of one column of the tree's top-level rows, top to bottom.
Lines Column(QTreeWidget* list, int column) {
    Lines texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
}

// Connect, the host field and the port up arrow are on only while disconnected. Disconnect,
// refresh, transfer, send command and every remote menu item are on only while connected.
void ExpectConnectedState(const Window& w, bool connected) {
    EXPECT_EQ(w.Form->ConnectAction->isEnabled(), !connected);
    EXPECT_EQ(w.Form->DisconnectAction->isEnabled(), connected);
    EXPECT_EQ(w.Form->HostName->isEnabled(), !connected);
    EXPECT_EQ(w.Form->PortUp->isEnabled(), !connected);
    EXPECT_EQ(w.Form->RefreshAction->isEnabled(), connected);
    EXPECT_EQ(w.Form->TransferMenuItem->isEnabled(), connected);
    EXPECT_EQ(w.Form->SendCommandItem->isEnabled(), connected);
    for (auto* item : w.Form->RemoteMenu->actions())
        EXPECT_EQ(item->isEnabled(), connected);
}

} // namespace

// Defaults without settings: port 21, a 600 by 540 window, a 30 s connect timeout, a 60 s
// keep-alive timer and the queue tab in front.
TEST(MainForm, FirstStartWithoutASettingsFile) {
    Window w;
    EXPECT_EQ(w.Form->windowTitle().toStdString(), "Lumatrove");
    EXPECT_EQ(w.Form->PortEdit->text().toStdString(), "21");
    EXPECT_TRUE(w.Form->HostName->text().isEmpty() && w.Form->UserEdit->text().isEmpty() &&
                w.Form->PasswordEdit->text().isEmpty());
    EXPECT_EQ(w.Form->width(), 600);
    EXPECT_EQ(w.Form->height(), 540);
    EXPECT_FALSE(w.Form->isMaximized());
    EXPECT_TRUE(w.Form->SaveQueueOnExit());
    EXPECT_EQ(w.Form->SessionPreferences().ConnectTimeout, 30000);
    EXPECT_EQ(w.Form->NoopTimer->interval(), 60000);
    EXPECT_TRUE(w.Form->NoopTimer->isActive());
    EXPECT_TRUE(w.Form->Timer1->isActive());
    EXPECT_EQ(w.Form->BottomTabs->currentWidget(), w.Form->Queue);
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "Not connected");
    EXPECT_FALSE(w.Form->ProgressBar->isVisible());
    ExpectConnectedState(w, false);
    EXPECT_TRUE(w.Prompts->Shown.empty());
}

TEST(MainForm, AnEmptyPortSettingShows21) {
    // An empty Port value is read as the default 21, not as an empty field.
    Window w("[Setup]\r\nFTP Server=ftp.example.org\r\nPort=\r\nUser=bob\r\n");
    EXPECT_EQ(w.Form->PortEdit->text().toStdString(), "21");
    EXPECT_EQ(w.Form->HostName->text().toStdString(), "ftp.example.org");
}

TEST(MainForm, ConnectNeedsHostAndUser) {
    Window w;
    // A host alone is not enough: the information box comes up and no session starts.
    w.Form->HostName->setText("127.0.0.1");
    w.Form->ConnectAction->trigger();
    EXPECT_EQ(w.Prompts->Shown, Lines{"Information|Please provide FTP server and user name."});
    EXPECT_FALSE(w.Form->SessionBusy()) << "nothing was tried";

    w.Form->UserEdit->setText("bob");
    // With both names given, the empty port fails the integer conversion before the session is
    // asked anything, so the log stays empty.
    w.Form->PortEdit->clear();
    w.Form->ConnectAction->trigger();
    EXPECT_EQ(w.Prompts->Errors(), Lines{"'' is not a valid integer value."});
    EXPECT_FALSE(w.Form->SessionBusy());
    w.Settle();
    EXPECT_EQ(w.Form->lbStatus->count(), 0) << "no status: the session was not asked";
}

TEST(MainForm, SpinArrowsHaveNoBounds) {
    Window w;
    // From 1, two steps down give -1 and one step up gives 0, since the arrows add or subtract one
    // with no lower limit. Holding an arrow repeats after 400 ms, then every 100 ms.
    w.Form->PortEdit->setText("1");
    w.Form->PortDown->click();
    w.Form->PortDown->click();
    EXPECT_EQ(w.Form->PortEdit->text().toStdString(), "-1");
    w.Form->PortUp->click();
    EXPECT_EQ(w.Form->PortEdit->text().toStdString(), "0");
    EXPECT_EQ(w.Form->PortUp->autoRepeatDelay(), 400);
    EXPECT_EQ(w.Form->PortUp->autoRepeatInterval(), 100);
}

TEST(MainForm, AnIPv6ServerConnectsAndListsThroughTheBar) {
    if (!test::PyFtpServer::IPv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    test::PyFtpServer server("::1");
    test::WriteBytes(server.Root() / "six.txt", std::string(3000, '6'));
    Window w;
    w.Form->SetPassive(true);
    // The host is given in brackets, and the log shows the address written out in full.
    test::ConnectTo(w, server, "[::1]");
    ASSERT_TRUE(w.Settle());
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    EXPECT_EQ(test::LogRows(*w.Form).front().Text, "Connecting to 0:0:0:0:0:0:0:1.");
    EXPECT_EQ(Column(w.Form->FTPView, 0), Lines{"six.txt"});
    const Lines wire = server.Commands();
    // Passive mode over IPv6 uses EPSV, checked against the commands the server recorded.
    EXPECT_NE(std::find(wire.begin(), wire.end(), "EPSV"), wire.end());
}

TEST(MainForm, ConnectBrowseSortAndDisconnectAgainstARealServer) {
    test::PyFtpServer server;
    // The file sizes make the list show 2 KB for 2048 bytes, 10 KB for 10240 bytes and 0 KB for
    // the empty file.
    test::WriteBytes(server.Root() / "b.txt", std::string(2048, 'b'));
    test::WriteBytes(server.Root() / "a.txt", std::string(10 * 1024, 'a'));
    test::WriteBytes(server.Root() / "empty.txt", "");
    std::filesystem::create_directory(server.Root() / "sub");
    test::WriteBytes(server.Root() / "sub" / "inner.bin", std::string(5000, 'i'));

    Window w;
    test::ConnectTo(w, server);
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();

    const auto log = test::LogRows(*w.Form);
    ASSERT_GE(log.size(), 6u);
    // Expected log order: "Connecting" in black, "Connected" in fuchsia, the 220 greeting in blue,
    // the 230 login reply in green, and "Connection established" in green last.
    EXPECT_EQ(log[0].Text, "Connecting to 127.0.0.1.");
    EXPECT_EQ(log[0].Colour, logcolor::Black);
    EXPECT_EQ(log[1].Text, "Connected.");
    EXPECT_EQ(log[1].Colour, logcolor::Fuchsia);
    EXPECT_EQ(log[2].Text.rfind("220", 0), 0u) << "the greeting";
    EXPECT_EQ(log[2].Colour, logcolor::Blue);
    EXPECT_EQ(log[3].Text.rfind("230", 0), 0u) << "the login reply";
    EXPECT_EQ(log[3].Colour, logcolor::Green);
    EXPECT_EQ(log.back().Text, "Connection established");
    EXPECT_EQ(log.back().Colour, logcolor::Green);
    EXPECT_EQ(w.Form->lbStatus->currentRow(), w.Form->lbStatus->count() - 1);
    ExpectConnectedState(w, true);

    // The server's order; sizes and kinds; the path bar.
    auto* view = w.Form->FTPView;
    // The names arrive in the server's order, so they are sorted before comparing.
    Lines names = Column(view, 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"a.txt", "b.txt", "empty.txt", "sub"}));
    // Finds a row by its name, or gives nullptr if there is none.
    auto row = [&](const std::string& name) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(0).toStdString() == name)
                return view->topLevelItem(i);
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    EXPECT_EQ(row("a.txt")->text(1).toStdString(), "10 KB");
    EXPECT_EQ(row("b.txt")->text(1).toStdString(), "2 KB");
    EXPECT_EQ(row("empty.txt")->text(1).toStdString(), "0 KB") << "an empty file is a file";
    EXPECT_EQ(row("sub")->text(1).toStdString(), "") << "a folder has no size";
    EXPECT_FALSE(row("a.txt")->text(2).isEmpty());
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/");

    // Sorting: by size text (10 KB before 2 KB), reversed on the second click, name order
    // after the next refresh. The empty file and the folder compare as the "0" both once
    // showed, so they keep their name order between them.
    view->header()->sectionClicked(1);
    EXPECT_EQ(Column(view, 1), (Lines{"0 KB", "", "10 KB", "2 KB"}));
    view->header()->sectionClicked(1);
    // The second click puts "2 KB" first, and the tied empty file and folder still keep their name
    // order at the end.
    EXPECT_EQ(Column(view, 1), (Lines{"2 KB", "10 KB", "0 KB", ""}));
    // A refresh reloads the list in name order, which drops the sort.
    w.Form->RefreshAction->trigger();
    w.Settle();
    EXPECT_EQ(Column(view, 0), (Lines{"a.txt", "b.txt", "empty.txt", "sub"}));
    EXPECT_EQ(row("a.txt")->text(1).toStdString(), "10 KB") << "each row keeps its own size";

    // Copy of the selected rows.
    row("b.txt")->setSelected(true);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The copy is tab separated and starts with a header line whose last cell is also followed by
    // a tab. Every line ends with CRLF.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Name\tSize\tDate/Time\t\r\nb.txt\t2 KB\t" + row("b.txt")->text(2).toStdString() +
                  "\r\n");

    // Into the folder, and up again; a zero-length file is not entered.
    view->clearSelection();
    row("empty.txt")->setSelected(true);
    // Double-clicking a zero-length file leaves the path at "/".
    emit view->itemDoubleClicked(row("empty.txt"), 0);
    w.Settle();
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/");
    view->clearSelection();
    row("sub")->setSelected(true);
    emit view->itemDoubleClicked(row("sub"), 0);
    w.Settle();
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/sub/");
    EXPECT_EQ(Column(view, 0), Lines{"inner.bin"});
    // Going up from "/sub/" returns to "/".
    w.Form->findChild<QAction*>("DirectoryUpButton")->trigger();
    w.Settle();
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/");

    // Disconnecting empties the list, and the last two log rows are the disconnect messages, the
    // final one in maroon.
    w.Form->DisconnectAction->trigger();
    w.Settle();
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/") << "the bar keeps its text";
    const auto after = test::LogRows(*w.Form);
    EXPECT_EQ(after[after.size() - 2].Text, "Disconnecting.");
    EXPECT_EQ(after.back().Text, "Disconnected.");
    EXPECT_EQ(after.back().Colour, logcolor::Maroon);
    ExpectConnectedState(w, false);
    EXPECT_TRUE(w.Prompts->Errors().empty());
}

TEST(MainForm, ExitAsksWhenConnectedAndSavesNothingWhileClosingSaves) {
    test::ScriptedFtpPeer peer;
    // This login sends a password, so USER gets 331 and PASS follows.
    peer.Send("220 ready")
        .Expect("USER bob", "331 pw")
        .Expect("PASS pw", "230 in")
        .Expect("FEAT", "500 no")
        .Expect("TYPE I", "200 ok");
    test::ExpectRefill(peer).Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX");
    peer.Start();
    Window w;
    w.Form->SetPassive(true);
    w.Form->HostName->setText("127.0.0.1");
    w.Form->PortEdit->setText(QString::number(peer.Port()));
    w.Form->UserEdit->setText("bob");
    w.Form->PasswordEdit->setText("pw");
    w.Form->ConnectAction->trigger();
    w.Settle();
    ASSERT_TRUE(w.Form->IsSessionConnected())
        << (w.Prompts->Errors().empty() ? "" : w.Prompts->Errors().front());

    // The answers are used in order: the first Exit is declined and the second accepted, and both
    // ask the same question.
    w.Prompts->Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
    w.Form->findChild<QAction*>("ExitItem")->trigger();
    w.Form->findChild<QAction*>("ExitItem")->trigger();
    EXPECT_EQ(
        w.Prompts->Shown,
        (Lines{"Confirm|You are currently connected to the FTP server.\r\nDo you want to exit?",
               "Confirm|You are currently connected to the FTP server.\r\nDo you want to exit?"}));
    // Exit saves neither the queue nor the settings file.
    EXPECT_FALSE(std::filesystem::exists(w.Work / "queue.sav"));
    EXPECT_FALSE(std::filesystem::exists(w.Program / "TarniFTP.ini"));
    // The program was told to end: an event loop started now returns at once. The
    // application's own loop takes the request back, or every later dialog of this test
    // process would close as soon as it opened.
    QEventLoop probe;
    EXPECT_EQ(probe.exec(), -1) << "Exit ends the program";
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    // Closing the window asks nothing and saves the queue and the window's keys in order.
    w.Form->close();
    EXPECT_EQ(w.Prompts->Shown.size(), 2u);
    // With nothing queued, queue.sav holds just these 5 bytes.
    EXPECT_EQ(test::ReadBytes(w.Work / "queue.sav"), std::string("LVF\0\0", 5));
    const std::string ini = w.Settings();
    // Each key is searched from where the previous one was found, so the keys must appear in this
    // order. Values that vary, such as the peer's port and the window geometry, are not checked.
    size_t at = 0;
    for (const char* key : {"FTP Server=127.0.0.1", "Port=", "User=bob", "Password=pw", "LWidth=",
                            "Position=", "Height=", "Width=", "Queue Height=", "Maximized=0"}) {
        auto found = ini.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}

TEST(MainForm, ToggleMenusAndTheBottomPanel) {
    Window w;
    // Closing the bottom panel with its button also unchecks its menu item, and triggering the
    // item shows the panel again.
    w.Form->findChild<QToolButton*>("CloseBottomButton")->click();
    EXPECT_FALSE(w.Form->BottomPanel->isVisible());
    EXPECT_FALSE(w.Form->LogQueueItem->isChecked());
    w.Form->LogQueueItem->trigger();
    EXPECT_TRUE(w.Form->BottomPanel->isVisible());
    EXPECT_TRUE(w.Form->LogQueueItem->isChecked());
    w.Form->ConnectToolbarItem->trigger();
    EXPECT_FALSE(w.Form->ConnectBar->isVisible());
    EXPECT_FALSE(w.Form->ConnectToolbarItem->isChecked());
    w.Form->findChild<QAction*>("HelpItem")->trigger();
    // Help opens the HTML file in the program folder, recorded with a "help:" prefix.
    EXPECT_EQ(w.Prompts->Opened, Lines{"help:" + (w.Program / "TarniFTP.html").string()});
}

TEST(MainForm, KeepAliveZeroStopsTheTimerAndAFailingNoopIsShownOnce) {
    // With NOOP=0 the keep-alive timer is not started.
    Window quiet("[Preferences]\r\nNOOP=0\r\n");
    EXPECT_FALSE(quiet.Form->NoopTimer->isActive());

    // The NOOP reads a closing reply, then the server closes: one error box, the bar goes
    // back to "not connected", and later ticks send nothing.
    test::ScriptedFtpPeer peer;
    test::ExpectLoginAndRefill(peer).Expect("NOOP", "421 Timeout.").Close();
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    // The tick is called directly instead of waiting 60 s for the timer.
    w.Form->NoopTimerTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Form->IsSessionConnected(); }, 10000));
    w.Settle();
    w.Form->NoopTimerTick();
    w.Settle();
    // The box shows the reply text without its code, and only once, even though a second tick came
    // after the close.
    EXPECT_EQ(w.Prompts->Errors(), Lines{"Timeout."});
    ExpectConnectedState(w, false);
    // The second tick sent nothing: NOOP is still the last command the peer received.
    EXPECT_EQ(peer.Received().back(), "NOOP");
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}

// However the server ends the connection, the bar is usable at once and a second connect
// reaches a server.
TEST(MainForm, TheBarIsUsableAtOnceAfterTheServerEndsTheConnection) {
    // 12000 lines of "220-welcome", 156000 bytes in all, form a multi-line greeting that never
    // ends.
    std::string endless;
    for (int i = 0; i < 12000; ++i)
        endless += "220-welcome\r\n";
    struct {
        const char* Name;
        std::function<void(test::ScriptedFtpPeer&)> Script;
        std::optional<std::string> IdleHangup; // logged in, then the server ends it so
    } const cases[] = {
        {"long greeting",
         [](auto& p) { p.SendRaw("220 " + std::string(20000, 'x') + "\r\n").Stall(); },
         {}},
        {"endless greeting", [&](auto& p) { p.SendRaw(endless).Stall(); }, {}},
        {"421 then close while idle", [](auto& p) { test::ExpectLoginAndRefill(p).Stall(); },
         "421 Idle too long.\r\n"},
        {"plain close while idle", [](auto& p) { test::ExpectLoginAndRefill(p).Stall(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedFtpPeer peer;
        c.Script(peer);
        peer.Start();
        Window w("[Preferences]\r\nNOOP=0\r\n");
        test::ConnectTo(w, peer);
        // Cases without IdleHangup fail while connecting and show one error, while the idle cases
        // log in and show none. An empty IdleHangup string ends the session with no reply at all.
        EXPECT_EQ(w.Prompts->Errors().size(), c.IdleHangup ? 0u : 1u);
        if (c.IdleHangup) {
            ExpectConnectedState(w, true);
            peer.Hangup(*c.IdleHangup); // nothing is asked of the session from here on
        }
        // The connect action coming back on within 10 s means the bar is usable again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Form->ConnectAction->isEnabled(); }, 10000));
        w.Settle();
        ExpectConnectedState(w, false);
        EXPECT_EQ(w.Form->FTPView->topLevelItemCount(), 0);
        EXPECT_EQ(w.Prompts->Errors().size(), c.IdleHangup ? 0u : 1u);

        test::ScriptedFtpPeer second;
        test::ExpectLoginAndRefill(second);
        second.Start();
        w.Prompts->Shown.clear();
        // A fresh login to a second peer must work with no prompt, and that peer must receive nine
        // commands.
        test::ConnectTo(w, second);
        EXPECT_TRUE(w.Prompts->Shown.empty()) << w.Prompts->Shown.front();
        EXPECT_TRUE(w.Form->IsSessionConnected());
        EXPECT_EQ(second.Received().size(), 9u);
        ExpectConnectedState(w, true);
    }
}

TEST(MainForm, LoggingToAFileAndAnEmptyLogFileName) {
    test::ScriptedFtpPeer peer;
    test::ExpectLoginAndRefill(peer);
    peer.Start();
    // An empty Log file name cannot be created, so every error is a creation failure, yet the log
    // window keeps every line.
    Window w("[Preferences]\r\nLog events to file=1\r\nLog file=\r\n");
    test::ConnectTo(w, peer);
    ASSERT_FALSE(w.Prompts->Errors().empty());
    for (const auto& error : w.Prompts->Errors())
        EXPECT_EQ(error.rfind("Cannot create file \"", 0), 0u) << error;
    EXPECT_GT(w.Form->lbStatus->count(), 0) << "the log window still shows every line";

    // Without a Log file key the log goes to FTPSession.log in the work folder.
    Window logged("[Preferences]\r\nLog events to file=1\r\n");
    for (int i = 0; i < 50; ++i)
        logged.Form->AddLogLine("line " + std::to_string(i), logcolor::Black);
    std::string expected;
    for (int i = 0; i < 50; ++i)
        expected += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(test::ReadBytes(logged.Work / "FTPSession.log"), expected);
}

TEST(MainForm, AboutBoxAndAccessibleNames) {
    Window w;
    std::string caption;
    QSize size;
    // The about box runs its own modal loop, so this check is queued to run inside that loop and
    // then closes the box with OK.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle().toStdString();
        size = about->size();
        about->findChild<QPushButton*>("OkButton")->click();
    });
    w.Form->findChild<QAction*>("AboutItem")->trigger();
    EXPECT_EQ(caption, "About");
    // The box has a fixed size of 298 by 279.
    EXPECT_EQ(size, QSize(298, 279));

    EXPECT_EQ(w.Form->HostName->accessibleName().toStdString(), "Host");
    EXPECT_EQ(w.Form->PasswordEdit->accessibleName().toStdString(), "Password");
    // Each hint must be the accessible name of some child widget, without tying it to a particular
    // widget.
    for (const char* hint : {"Connect", "Disconnect", "Refresh FTP", "Directory Up",
                             "Queue files for upload", "Browse for folder"}) {
        bool found = false;
        for (auto* widget : w.Form->findChildren<QWidget*>())
            found = found || widget->accessibleName().toStdString() == hint;
        EXPECT_TRUE(found) << hint;
    }
}

TEST(MainForm, DotEntriesOfTheNameListAreLeftOut) {
    test::ScriptedFtpPeer peer;
    // The name list gives ".", ".." and ".hidden", and only ".hidden" is asked for SIZE and MDTM,
    // so the dot entries are never queried.
    test::ExpectRefill(test::ExpectLogin(peer), ".\r\n..\r\n.hidden\r\n")
        .Expect("SIZE .hidden", "213 3000000000")
        .Expect("MDTM .hidden", "550 no")
        .Expect("PWD", "257 \"/pub\"")
        .Expect("SYST", "215 UNIX");
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    EXPECT_EQ(Column(w.Form->FTPView, 0), Lines{".hidden"});
    // 3000000000 bytes divided by 1024 is 2929687.5, shown rounded to 2929688 KB with the locale's
    // digit grouping.
    EXPECT_EQ(Column(w.Form->FTPView, 1), Lines{QString("%L1 KB").arg(2929688).toStdString()})
        << "a size past 2 GiB is a file with its size";
    // A failed MDTM raises no error box, and PWD's "/pub" is shown with a trailing slash.
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/pub/");
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}
