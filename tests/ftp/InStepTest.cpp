// After something goes wrong, the session stays in step with the server or closes: no later
// command may take a reply that belongs to an earlier one.

#include "ScriptedSession.h"
#include "ftp/Errors.h"
#include "net/FileErrors.h"
#include "support/FullDisk.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <system_error>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ScriptedFtpPeer;
using lumatrove::test::ScriptedSession;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

// `Size` bytes made up on the fly: an upload of any length without a file behind it.
class TPatternStream : public TNetStream {
public:
    explicit TPatternStream(int64_t size) : Length(size) {}
    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position; }
    int64_t Size() const override { return Length; }
    void SetSize(int64_t size) override { Length = size; }
    size_t Read(void* into, size_t count) override {
        const auto n = static_cast<size_t>(std::min<int64_t>(count, Length - Pos));
        std::memset(into, 'p', n);
        Pos += static_cast<int64_t>(n);
        return n;
    }
    void Write(const void*, size_t) override {}

private:
    int64_t Length;
    int64_t Pos = 0;
};

// A port on which nobody listens, as the two last fields of a 227 reply.
std::string DeadPortFields() {
    int port = 0;
    ::close(test::ListenLoopback(1, port));
    return std::to_string(port / 256) + "," + std::to_string(port % 256);
}

struct Cause {
    const char* Name;
    bool Passive;
    // The server's side of the failing operation; the next command follows it.
    std::function<void(ScriptedFtpPeer&)> Script;
    std::function<void(ScriptedSession&, TempFolder&)> Operation;
    bool StaysConnected; // in step on the server's own replies; otherwise closed
};

} // namespace

// Each failure, then one more command. The server answers that command with a refusal of its
// own ("550 next is not here."), so a command that succeeds, or fails with another text, took
// a reply meant for an earlier one.
TEST(InStep, EveryFailureLeavesTheNextCommandItsOwnReply) {
    std::string endless = "211-start\r\n";
    for (int i = 0; i < 10001; ++i)
        endless += "211-more\r\n";
    const std::string deadPort = DeadPortFields();
    const Cause causes[] = {
        {"control read time-out", true,
         // The late answer to DELE arrives only when the next command does.
         [](ScriptedFtpPeer& p) {
             p.Expect("DELE a").Expect("CWD next",
                                       "250 DELE command successful.\n550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder&) {
             s.Ftp.IOHandler()->ReadTimeout = 300;
             EXPECT_THROW(s.Ftp.DeleteRemoteFile("a"), ENetReadTimeout);
         },
         false},
        {"over-long reply line", true,
         [](ScriptedFtpPeer& p) {
             p.Expect("STAT").SendRaw(std::string(20000, 's') + "\r\n211 End\r\n");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder&) {
             EXPECT_THROW(s.Ftp.SendRawCommand("STAT"), ENetReadLnMaxLineLengthExceeded);
         },
         false},
        {"reply without end", true,
         [&](ScriptedFtpPeer& p) {
             p.Expect("STAT").SendRaw(endless + "211 End\r\n");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder&) {
             EXPECT_THROW(s.Ftp.SendRawCommand("STAT"), ENetReplyTooLong);
         },
         false},
        {"data idle time-out, then the server's reply", true,
         [](ScriptedFtpPeer& p) {
             p.ExpectPasv().Expect("RETR a", "150 Opening").DataStall();
             p.Send("426 Connection closed; transfer aborted.");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder& dir) {
             s.Ftp.DataIdleTimeout = 300;
             EXPECT_THROW(s.Ftp.Download("a", dir / "a", false, false), ENetReadTimeout);
         },
         true},
        {"data idle time-out, a server that says nothing", true,
         [](ScriptedFtpPeer& p) {
             p.ExpectPasv().Expect("RETR a", "150 Opening").DataStall();
             p.Expect("CWD next", "226 Transfer complete.\n550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder& dir) {
             s.Ftp.DataIdleTimeout = 300;
             s.Ftp.PendingReplyTimeout = 300;
             EXPECT_THROW(s.Ftp.Download("a", dir / "a", false, false), ENetReadTimeout);
         },
         false},
        {"passive data connection refused after STOR", true,
         [&](ScriptedFtpPeer& p) {
             p.Expect("PASV", "227 Entering Passive Mode (127,0,0,1," + deadPort + ")");
             p.Expect("STOR up", "425 Can't open data connection.");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder& dir) {
             WriteBytes(dir / "up", "data");
             EXPECT_THROW(s.Ftp.Upload(dir / "up"), ENetSocketError);
         },
         true},
        {"data connection closed early by the server", false,
         [](ScriptedFtpPeer& p) {
             p.ExpectPort().Expect("STOR big", "150 Ok").DataSend("");
             p.Send("426 Connection closed; transfer aborted.");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder&) {
             TPatternStream big(int64_t(1) << 30);
             EXPECT_THROW(s.Ftp.SendOverData("STOR big", big, true), ENetSocketError);
         },
         true},
        {"local write error", true,
         [](ScriptedFtpPeer& p) {
             p.ExpectPasv().Expect("RETR a", "150 Opening").DataSend(std::string(1 << 20, 'd'));
             p.Send("426 Failure writing network stream.");
             p.Expect("CWD next", "550 next is not here.");
         },
         [](ScriptedSession& s, TempFolder&) {
             test::TFullDisk disk;
             EXPECT_THROW(s.Ftp.ReceiveOverData("RETR a", disk, false), std::system_error);
         },
         true},
        {"stalled upload", true,
         [](ScriptedFtpPeer& p) { p.ExpectPasv().Expect("STOR big", "150 Ok").DataHold(); },
         [](ScriptedSession& s, TempFolder&) {
             s.Ftp.DataIdleTimeout = 300;
             s.Ftp.PendingReplyTimeout = 300;
             TPatternStream big(int64_t(1) << 40);
             try {
                 s.Ftp.SendOverData("STOR big", big, true);
                 ADD_FAILURE() << "expected a failure";
             } catch (const std::exception& e) {
                 EXPECT_STREQ(e.what(), "Write Timeout");
             }
         },
         false},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        ScriptedSession s;
        s.Ftp.Passive = c.Passive;
        s.Ftp.PendingReplyTimeout = 30000; // rows about a silent server set their own
        s.FullLogin();
        c.Script(s.Peer);
        s.OpenLoggedIn();
        c.Operation(s, dir);
        try {
            s.Ftp.ChangeRemoteDir("next");
            ADD_FAILURE() << "the next command succeeded on an earlier command's reply";
        } catch (const ENetReplyRFCError& e) {
            EXPECT_TRUE(c.StaysConnected) << e.what();
            EXPECT_EQ(std::string(e.what()), "next is not here.\r\n");
            EXPECT_TRUE(s.Ftp.IsConnected());
            EXPECT_EQ(s.Disconnects, 0);
        } catch (const ENetException& e) {
            EXPECT_FALSE(c.StaysConnected) << e.what();
            EXPECT_FALSE(s.Ftp.IsConnected());
            EXPECT_EQ(s.Disconnects, 1);
            EXPECT_EQ(s.Peer.Received().back() == "CWD next", false) << "nothing more was sent";
        }
        s.CheckScript();
    }
}

TEST(InStep, AnUploadWhoseFileShrinksNamesTheFileAndStaysInStep) {
    TempFolder dir;
    ScriptedSession s;
    s.Ftp.Passive = true;
    s.Ftp.PendingReplyTimeout = 30000;
    s.FullLogin();
    s.Peer.ExpectPasv()
        .Expect("STOR shrinking", "150 Ok")
        .DataReceive()
        .Send("226 Transfer complete.")
        .Expect("NOOP", "200 NOOP ok");
    s.OpenLoggedIn();
    const auto file = dir / "shrinking";
    WriteBytes(file, std::string(1 << 20, 'x'));
    // Someone cuts the file as soon as the first piece has gone out.
    s.Ftp.OnWork = [&](TNetComponent*, TWorkMode, int64_t) {
        std::filesystem::resize_file(file, 0);
    };
    try {
        s.Ftp.Upload(file);
        FAIL() << "expected a failure";
    } catch (const EFShrankWhileSending& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find("became shorter while it was being sent"), std::string::npos) << text;
    }
    EXPECT_EQ(s.Ftp.SendNoop(), 200);
    EXPECT_TRUE(s.Peer.Mismatches().empty());
}

TEST(InStep, AnEndlessListingIsStoppedAndTheSessionStaysInStep) {
    std::string numbered;
    for (int i = 0; numbered.size() < (3u << 20); ++i)
        numbered += "name" + std::to_string(i) + "\r\n";
    // A megabyte of zero bytes, sent again and again: nothing of it is a name, yet it is the
    // server's text and counts.
    const std::string zeros(1 << 20, '\0');
    struct {
        const char* Name;
        size_t MaxBytes; // 0: the session's own bound
        std::string Piece;
        size_t Times;
        const char* Error;
    } const cases[] = {
        {"a set byte bound", 1 << 20, numbered, 1,
         "The server's name listing is longer than 1 MB; the listing was stopped."},
        // Short names cost far more in memory than on the wire: their number stops them.
        {"one-letter names", 0, "a\r\n", 2000000,
         "The server's name listing holds more than 1000000 names; the listing was stopped."},
        {"zero bytes without end", 0, "a\r\n" + zeros, 300,
         "The server's name listing is longer than 256 MB; the listing was stopped."},
        // One name that never ends: what is held waits for its line end without being
        // searched again and again.
        {"one line without end", 0, std::string(1 << 20, 'a'), 300,
         "The server's name listing is longer than 256 MB; the listing was stopped."},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        s.Ftp.Passive = true;
        s.Ftp.PendingReplyTimeout = 30000;
        s.FullLogin();
        s.Peer.Expect("TYPE A", "200 ascii")
            .ExpectPasv()
            .Expect("NLST", "150 Here it comes")
            .DataSendRepeated(c.Piece, c.Times)
            .Send("426 Connection closed; transfer aborted.")
            .Expect("TYPE I", "200 binary")
            .Expect("NOOP", "200 NOOP ok");
        s.OpenLoggedIn();
        if (c.MaxBytes)
            s.Ftp.MaxListingBytes = c.MaxBytes;
        std::vector<std::string> list{"earlier"};
        try {
            s.Ftp.ListDirectory(&list);
            ADD_FAILURE() << c.Name << ": expected a failure";
        } catch (const ENetListingTooLong& e) {
            EXPECT_STREQ(e.what(), c.Error) << c.Name;
        } catch (const std::exception& e) {
            // A listing taken whole waits in vain for the reply after the 426.
            ADD_FAILURE() << c.Name << ": " << e.what();
        }
        EXPECT_EQ(list, Lines{"earlier"}) << c.Name;
        EXPECT_EQ(s.Ftp.SendNoop(), 200) << c.Name;
        EXPECT_TRUE(s.Peer.Mismatches().empty()) << c.Name;
    }
}

TEST(InStep, ARestartProbeCutShortIsNotTakenForAYes) {
    ScriptedSession s;
    s.FullLogin();
    s.Peer.Expect("REST 1", "350 Restarting at 1.").Expect("REST 0").Close();
    s.OpenLoggedIn();
    EXPECT_THROW(s.Ftp.TestRestartSupport(), ENetException);
    EXPECT_FALSE(s.Ftp.TestRestartSupport());
}
