/*
 * Tests the client's single control-connection commands against a scripted peer. Each test logs
 * in, queues the commands the peer expects with the replies it gives, opens the session, and then
 * calls the client in the same order. It checks parsed results, thrown errors and their texts, and
 * the exact lines that reached the wire. Replies are parsed for folders, sizes and times. Refusals
 * and timeouts must leave the connection usable or closed as each test states, and names holding
 * line breaks or NUL must be refused before anything is sent.
 */
#include "ScriptedSession.h"
#include "ftp/Errors.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ScriptedSession;
using lumatrove::test::WriteBytes;

// Only a quoted path counts: an unquoted reply or an unterminated quote gives an empty folder, and
// in "/a""b" the first closing quote ends the name at "/a".
TEST(Commands, CurrentFolderFromThePwdReply) {
    const std::pair<const char*, const char*> cases[] = {
        {"257 \"/pub/incoming\" is current directory", "/pub/incoming"},
        {"257 \"/\" is current directory", "/"},
        {"257 /home", ""},
        {"257 \"/a\"\"b\" created", "/a"},
        {"257 \"/unterminated", ""},
    };
    ScriptedSession s;
    s.FullLogin();
    // One PWD per case, queued in table order, so reply i answers call i in the loop below.
    for (const auto& [reply, folder] : cases)
        s.Peer.Expect("PWD", reply);
    s.OpenLoggedIn();
    for (const auto& [reply, folder] : cases)
        EXPECT_EQ(s.Ftp.GetRemoteDir(), folder) << reply;
}

TEST(Commands, SizesIncludingPastTwoGigabytes) {
    const std::pair<const char*, int64_t> cases[] = {
        {"213 4096", 4096},
        {"213 2147483647", 2147483647},
        {"213 2147483648", 2147483648LL},
        {"213 5368709120", 5368709120LL},
        {"213 1 4096", 4096},
        {"213 size 4096", 4096},
        {"213 File size 4096", -1},
        {"550 No such file", -1},
        {"213-Size\n213 77", -1},
    };
    ScriptedSession s;
    s.FullLogin();
    for (const auto& [reply, size] : cases)
        s.Peer.Expect("SIZE a.txt", reply);
    s.OpenLoggedIn();
    for (const auto& [reply, size] : cases)
        EXPECT_EQ(s.Ftp.GetRemoteSize("a.txt"), size) << reply;
}

TEST(Commands, ModificationTimes) {
    ScriptedSession s;
    s.FullLogin();
    // The closing NOOP proves that the 550 and the impossible date each consumed exactly their own
    // reply.
    s.Peer.Expect("MDTM a", "213 20240229235959")
        .Expect("MDTM a", "213 20240229235959")
        .Expect("MDTM a", "213 20240101120000.5")
        .Expect("MDTM a", "550 No such file")
        .Expect("MDTM a", "213 20230229000000")
        .Expect("NOOP", "200 still here");
    s.OpenLoggedIn();
    const TDateTime leap = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0);
    EXPECT_NEAR(s.Ftp.GetRemoteModTime("a", true), leap, 1e-9);
    // The flag chooses between the server's time as sent and that time plus LocalUtcOffset().
    EXPECT_NEAR(s.Ftp.GetRemoteModTime("a", false), leap + LocalUtcOffset(), 1e-9);
    EXPECT_NEAR(s.Ftp.GetRemoteModTime("a", true),
                EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 500), 1e-9);
    // A 550 reply gives 0 rather than an exception.
    EXPECT_EQ(s.Ftp.GetRemoteModTime("a", true), 0);
    // 2023 is no leap year, so February 29 fails conversion and throws.
    EXPECT_THROW(s.Ftp.GetRemoteModTime("a", true), EConvertError);
    EXPECT_EQ(s.Ftp.SendNoop(), 200) << "still in step after the failure";
}

TEST(Commands, RefusalsKeepTheConnectionInStep) {
    ScriptedSession s;
    s.FullLogin();
    // Eleven commands are scripted and RNTO y is the only RNTO among them: the refused RNFR a must
    // not be followed by an RNTO.
    s.Peer.Expect("CWD /nowhere", "550 No such directory.")
        .Expect("CWD ", "250 home")
        .Expect("RNFR a", "550 No such file")
        .Expect("NOOP", "421 Timeout")
        .Expect("SITE EXEC rm", "500 Not understood")
        .Expect("MKD new", "257 \"new\" created")
        .Expect("RMD old", "250 removed")
        .Expect("DELE f", "250 deleted")
        .Expect("CDUP", "200 up")
        .Expect("RNFR x", "350 ready")
        .Expect("RNTO y", "250 renamed");
    s.OpenLoggedIn();
    try {
        s.Ftp.ChangeRemoteDir("/nowhere");
        FAIL() << "expected a failure";
    } catch (const ENetReplyRFCError& e) {
        EXPECT_EQ(e.ReplyCode(), 550);
        // The message is the reply text after the code, with its CR LF kept.
        EXPECT_EQ(std::string(e.what()), "No such directory.\r\n");
    }
    // An empty name still sends "CWD " with the trailing space, as scripted.
    s.Ftp.ChangeRemoteDir("");
    EXPECT_THROW(s.Ftp.RenameRemote("a", "b"), ENetReplyRFCError);
    try {
        s.Ftp.SendNoop();
        FAIL() << "expected a failure";
    } catch (const ENetReplyRFCError& e) {
        EXPECT_EQ(e.ReplyCode(), 421);
    }
    EXPECT_TRUE(s.Ftp.IsConnected()) << "a 421 reply does not close the session";
    EXPECT_EQ(s.Ftp.SendRawCommand("SITE EXEC rm"), 500);
    // LastReply.Text holds the reply's text without its code.
    EXPECT_EQ(s.Ftp.LastReply.Text, Lines{"Not understood"});
    s.Ftp.MakeRemoteDir("new");
    s.Ftp.RemoveRemoteDir("old");
    s.Ftp.DeleteRemoteFile("f");
    s.Ftp.ChangeRemoteDirUp();
    s.Ftp.RenameRemote("x", "y");
    // The message after << is built only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(s.Peer.Mismatches().empty()) << s.Peer.Mismatches().front();
    EXPECT_EQ(s.ReceivedAfterLogin().size(), 11u) << "no RNTO after a refused RNFR";
}

TEST(Commands, CloseSessionSendsNothing) {
    ScriptedSession s;
    s.FullLogin();
    s.OpenLoggedIn();
    s.Ftp.CloseSession();
    EXPECT_TRUE(s.Peer.WaitClosed());
    EXPECT_EQ(s.ReceivedAfterLogin(), Lines{});
    // CloseSession sends no QUIT, and its events come in this order.
    EXPECT_EQ(s.Events, (Lines{"Disconnecting.", "OnDisconnected", "Disconnected."}));
    // After the close, a command reports the graceful close rather than ENetNotConnected.
    EXPECT_THROW(s.Ftp.SendNoop(), ENetConnClosedGracefully);
}

TEST(Commands, BeforeAnyConnection) {
    TNetFTP ftp;
    try {
        ftp.GetRemoteDir();
        FAIL() << "expected a failure";
    } catch (const ENetNotConnected& e) {
        EXPECT_EQ(std::string(e.what()), "Not connected.");
    }
}

TEST(Commands, LineBreaksAndNulNeverReachTheWire) {
    const std::string hostile[] = {"a\r\nDELE b", "a\nDELE b", "a\rb", std::string("a\0b", 3)};
    test::TempFolder dir;
    WriteBytes(dir / "plain", "data");
    // Every command that carries a name, the transfer commands included.
    const std::pair<const char*, std::function<void(TNetFTP&, const std::string&)>> commands[] = {
        {"RNTO", [](TNetFTP& f, const std::string& n) { f.RenameRemote("a", n); }},
        {"RNFR", [](TNetFTP& f, const std::string& n) { f.RenameRemote(n, "b"); }},
        {"CWD", [](TNetFTP& f, const std::string& n) { f.ChangeRemoteDir(n); }},
        {"MKD", [](TNetFTP& f, const std::string& n) { f.MakeRemoteDir(n); }},
        {"RMD", [](TNetFTP& f, const std::string& n) { f.RemoveRemoteDir(n); }},
        {"DELE", [](TNetFTP& f, const std::string& n) { f.DeleteRemoteFile(n); }},
        {"SIZE", [](TNetFTP& f, const std::string& n) { f.GetRemoteSize(n); }},
        {"MDTM", [](TNetFTP& f, const std::string& n) { f.GetRemoteModTime(n, false); }},
        {"raw", [](TNetFTP& f, const std::string& n) { f.SendRawCommand(n); }},
        {"RETR",
         [&](TNetFTP& f, const std::string& n) { f.Download(n, dir / "got", true, false); }},
        {"STOR", [&](TNetFTP& f, const std::string& n) { f.Upload(dir / "plain", n); }},
        {"STOR local name",
         [&](TNetFTP& f, const std::string& n) {
             // The local file takes the hostile name, so the remote name derived from it carries
             // the line break; a NUL name cannot be written, which is why the check after the loop
             // skips this case.
             WriteBytes(dir / n, "evil");
             f.Upload(dir / n);
         }},
        {"APPE", [&](TNetFTP& f, const std::string& n) { f.Upload(dir / "plain", n, true); }},
        {"NLST", [](TNetFTP& f, const std::string& n) { f.ListDirectory(nullptr, n); }},
    };
    for (bool passive : {true, false}) {
        ScriptedSession s;
        s.Ftp.Passive = passive;
        s.FullLogin();
        // RenameRemote sends RNFR a before refusing the name in RNTO: three calls from the loop
        // below and one for the NUL name after it make the four RNFR lines.
        for (size_t i = 0; i < std::size(hostile); ++i)
            s.Peer.Expect("RNFR a", "350 ready"); // RNTO is the one that carries the name
        s.Peer.Expect("NOOP", "200 ok");
        s.OpenLoggedIn();
        for (const auto& name : hostile) {
            if (name.find('\0') != std::string::npos) // no file name holds a NUL
                continue;
            for (const auto& [command, call] : commands)
                EXPECT_THROW(call(s.Ftp, name), ENetUnsafeCommand) << command << " " << passive;
        }
        for (const auto& [command, call] : commands) {
            if (std::string(command) != "STOR local name") {
                EXPECT_THROW(call(s.Ftp, hostile[3]), ENetUnsafeCommand) << command;
            }
        }
        EXPECT_EQ(s.Ftp.SendNoop(), 200);
        EXPECT_TRUE(s.Ftp.IsConnected());
        // Besides the RNFR lines and the NOOP nothing went out, in either mode: no hostile command
        // and no PASV or PORT for the refused transfers.
        EXPECT_EQ(s.ReceivedAfterLogin(), (Lines{"RNFR a", "RNFR a", "RNFR a", "RNFR a", "NOOP"}))
            << passive;
        EXPECT_FALSE(std::filesystem::exists(dir / "got")) << "no local file for a refused RETR";
    }
}

TEST(Commands, MultiLineRepliesAreReadWhole) {
    ScriptedSession s;
    s.FullLogin();
    s.Peer.Expect("STAT", "211-Status\n 123 files\n211 End")
        .Expect("HELP", "214-Help\n\n214-more\n214 End")
        .Expect("NOOP", "200 ok");
    s.OpenLoggedIn();
    // " 123 files" is indented, so only "211 End" ends the first reply.
    EXPECT_EQ(s.Ftp.SendRawCommand("STAT"), 211);
    // The code and dash are stripped from each line, and so is the indented line's leading space.
    EXPECT_EQ(s.Ftp.LastReply.Text, (Lines{"Status", "123 files", "End"}));
    EXPECT_EQ(s.Ftp.SendRawCommand("HELP"), 214);
    // A blank line inside the reply is kept as an empty entry.
    EXPECT_EQ(s.Ftp.LastReply.Text, (Lines{"Help", "", "more", "End"}));
    EXPECT_EQ(s.Ftp.SendNoop(), 200);
}

TEST(Commands, AReplyWithoutEndClosesTheConnection) {
    ScriptedSession s;
    s.FullLogin();
    // 10002 continuation lines and no closing "211 " line, so the reply never ends by itself.
    std::string endless = "211-start\r\n";
    for (int i = 0; i < 10001; ++i)
        endless += "211-more\r\n";
    // After the raw lines the peer stalls, so only the client's limit on reply length can end the
    // read.
    s.Peer.Expect("STAT", "").SendRaw(endless).Stall();
    s.OpenLoggedIn();
    EXPECT_THROW(s.Ftp.SendRawCommand("STAT"), ENetReplyTooLong);
    EXPECT_FALSE(s.Ftp.IsConnected());
    // The oversized reply closes the connection exactly once.
    EXPECT_EQ(s.Disconnects, 1);
}

TEST(Commands, AServerThatNeverAnswersTimesOut) {
    ScriptedSession s;
    s.FullLogin();
    s.Peer.Stall();
    s.OpenLoggedIn();
    // A short read timeout on this session's handler lets the stalled peer fail the NOOP quickly.
    s.Ftp.IOHandler()->ReadTimeout = 200;
    try {
        s.Ftp.SendNoop();
        FAIL() << "expected a failure";
    } catch (const ENetReadTimeout& e) {
        EXPECT_EQ(std::string(e.what()), "Read Timeout");
    }
    // A freshly constructed client starts with DefaultControlReadTimeout.
    EXPECT_EQ(TNetFTP().ReadTimeout, TNetFTP::DefaultControlReadTimeout);
}
