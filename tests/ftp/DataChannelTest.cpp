/*
 * Tests the client's data connections against a scripted FTP peer that plays both the control side
 * and the data side: passive and active mode, downloads, uploads, listings, resume and restart
 * probing. DataSession logs in, sets up the post-login script, and adds the work begin, progress
 * and end events to Events, so tests can check the order of transfer notifications. Each test
 * queues the peer's expected commands, replies and data actions, calls OpenLoggedIn, drives the
 * client, and then compares the wire transcript, the events and the local files. Several tests
 * check that replies stay in step when a passive port is asked for ahead of time or a transfer
 * ends badly. Others check that every wait has a time limit, that hostile reply fields are
 * refused, and that local files and links are handled by fixed rules.
 */
#include "ScriptedSession.h"
#include "ftp/Errors.h"
#include "net/FileErrors.h"
#include "support/FullDisk.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <system_error>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ReadBytes;
using lumatrove::test::ScriptedSession;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

// A logged-in session whose events also record the work events.
struct DataSession : ScriptedSession {
    // Holds this session's local files; each test case gets a folder of its own.
    TempFolder Dir;
    // feat is handed to the post-login script; the default error reply announces nothing, while
    // PassiveResumeWithPretAndRest passes a feature list that names PRET.
    explicit DataSession(bool passive, const std::string& feat = "500 unknown") {
        Ftp.Passive = passive;
        // max is 0 for a download and the file size for an upload, as the expected "read begin 0"
        // and "write begin 100000" show.
        Ftp.OnWorkBegin = [this](TNetComponent*, TWorkMode m, int64_t max) {
            Events.push_back(std::string(m == TWorkMode::wmRead ? "read" : "write") + " begin " +
                             std::to_string(max));
        };
        // Progress carries the running count: the last one of a 100000-byte upload reads "write
        // 100000".
        Ftp.OnWork = [this](TNetComponent*, TWorkMode m, int64_t n) {
            Events.push_back(std::string(m == TWorkMode::wmRead ? "read " : "write ") +
                             std::to_string(n));
        };
        Ftp.OnWorkEnd = [this](TNetComponent*, TWorkMode m) {
            Events.push_back(std::string(m == TWorkMode::wmRead ? "read" : "write") + " end");
        };
        Login();
        AfterLogin(feat);
    }
};

} // namespace

// Only PASV and RETR go out, and the events run from the start message through a single progress
// event to "Transfer complete".
TEST(DataChannel, PassiveDownloadTranscript) {
    DataSession s(true);
    s.Peer.ExpectPasv().Expect("RETR /pub/a.txt", "150 Opening").DataSend("hello").Send("226 Done");
    s.OpenLoggedIn();
    s.Ftp.Download("/pub/a.txt", s.Dir / "a.txt", false, false);
    s.CheckScript();
    EXPECT_EQ(s.ReceivedAfterLogin(), (Lines{"PASV", "RETR /pub/a.txt"}));
    EXPECT_EQ(s.Events, (Lines{"Starting FTP transfer", "read begin 0", "read 5", "read end",
                               "Transfer complete"}));
    EXPECT_EQ(ReadBytes(s.Dir / "a.txt"), "hello");
}

// With PassiveAhead, the next port is asked for once a download's data has come, before its
// final reply: the peer answers nothing until it has that PASV, as a server that waits for the
// client to close the data connection. However the server orders the replies, each transfer
// gets its own; a command that is no transfer first closes the port nobody took (ABOR) and
// finds its reply in step.
TEST(DataChannel, APassivePortAskedAheadServesTheNextDownload) {
    using Peer = test::ScriptedFtpPeer;
    struct Case {
        const char* Name;
        std::function<void(Peer&)> AfterFirstData;
        Lines Wire;
    };
    // The third PASV is asked ahead during download b; nothing uses that port, so ABOR closes it
    // before SIZE c.
    const Lines inStep{"PASV", "RETR a", "PASV", "RETR b", "PASV", "ABOR", "SIZE c"};
    const Case cases[] = {
        {"final reply first", [](Peer& p) { p.ExpectPasvAfter("226 Done"); }, inStep},
        {"port first", [](Peer& p) { p.ExpectPasv().Send("226 Done"); }, inStep},
        {"port refused",
         [](Peer& p) { p.Expect("PASV", "226 Done\n425 No port free").ExpectPasv(); },
         {"PASV", "RETR a", "PASV", "PASV", "RETR b", "PASV", "ABOR", "SIZE c"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        DataSession s(true);
        s.Ftp.PassiveAhead = true;
        s.Peer.ExpectPasv().Expect("RETR a", "150 Opening").DataSend("one");
        k.AfterFirstData(s.Peer);
        s.Peer.Expect("RETR b", "150 Opening")
            .DataSend("two")
            .ExpectPasvAfter("226 Done")
            .Expect("ABOR", "225 No transfer to abort.")
            .Expect("SIZE c", "213 3");
        s.OpenLoggedIn();
        s.Ftp.Download("a", s.Dir / "a", false, false);
        s.Ftp.Download("b", s.Dir / "b", false, false);
        // SIZE c returning 3 shows that no reply from the transfers was left unread.
        EXPECT_EQ(s.Ftp.GetRemoteSize("c"), 3);
        s.CheckScript();
        EXPECT_EQ(s.ReceivedAfterLogin(), k.Wire);
        EXPECT_EQ(ReadBytes(s.Dir / "a"), "one");
        EXPECT_EQ(ReadBytes(s.Dir / "b"), "two");
    }
}

// A download that ends badly with a port asked ahead: two replies are owed, the transfer's and
// the port's, and whatever their order and outcome, the transfer reports its own, an open port
// is kept until the next command closes it, and that command gets its own reply.
TEST(DataChannel, APortAskedAheadKeepsTheRepliesInStepWhenATransferEndsBadly) {
    using Peer = test::ScriptedFtpPeer;
    // Done and Aborted return normally and are told apart by LastTransferAborted(); Failed throws
    // the final reply.
    enum class Outcome { Done, Aborted, Failed };
    struct Case {
        const char* Name;
        std::function<void(Peer&)> AfterData;
        Outcome Transfer;
        // Whether the port asked ahead was granted: only then is an ABOR expected before SIZE c.
        bool PortOpen;
    };
    const Case cases[] = {
        {"426 alone", [](Peer& p) { p.ExpectPasvAfter("426 Failure writing network stream."); },
         Outcome::Aborted, true},
        {"426 and 226",
         [](Peer& p) {
             // 426 followed by 226 is one aborted transfer; the 226 must be consumed rather than
             // taken as the reply to the next command.
             p.ExpectPasvAfter("426 Connection closed; transfer aborted.\n226 Closing");
         },
         Outcome::Aborted, true},
        {"450 alone", [](Peer& p) { p.ExpectPasvAfter("450 Transfer aborted."); }, Outcome::Aborted,
         true},
        {"426 alone, port refused",
         [](Peer& p) { p.Expect("PASV", "426 Failure writing network stream.\n425 No port free"); },
         Outcome::Aborted, false},
        {"port refused before the final reply",
         [](Peer& p) { p.Expect("PASV", "425 No port free\n226 Done"); }, Outcome::Done, false},
        {"failed, then the port", [](Peer& p) { p.ExpectPasvAfter("451 Local error"); },
         Outcome::Failed, true},
        {"the port, then failed", [](Peer& p) { p.ExpectPasv().Send("451 Local error"); },
         Outcome::Failed, true},
        {"failed and port refused",
         [](Peer& p) { p.Expect("PASV", "451 Local error\n425 No port free"); }, Outcome::Failed,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        DataSession s(true);
        s.Ftp.PassiveAhead = true;
        s.Peer.ExpectPasv().Expect("RETR a", "150 Opening").DataSend("part");
        k.AfterData(s.Peer);
        if (k.PortOpen)
            s.Peer.Expect("ABOR", "225 No transfer to abort.");
        s.Peer.Expect("SIZE c", "213 3");
        s.OpenLoggedIn();
        if (k.Transfer == Outcome::Failed) {
            try {
                s.Ftp.Download("a", s.Dir / "a", false, false);
                ADD_FAILURE() << "the failure was not reported";
            } catch (const ENetReplyRFCError& e) {
                // The thrown error carries the 451 text, whichever of the two replies came first.
                EXPECT_NE(std::string(e.what()).find("Local error"), std::string::npos) << e.what();
            }
        } else {
            s.Ftp.Download("a", s.Dir / "a", false, false);
            EXPECT_EQ(s.Ftp.LastTransferAborted(), k.Transfer == Outcome::Aborted);
        }
        EXPECT_EQ(s.Ftp.GetRemoteSize("c"), 3);
        s.CheckScript();
    }
}

TEST(DataChannel, PassiveResumeWithPretAndRest) {
    // The feature list names PRET, so PRET RETR a.txt goes out before PASV.
    DataSession s(true, "211-Features:\n PRET\n211 End");
    WriteBytes(s.Dir / "a.txt", "abc");
    // REST 1 and REST 0 are the restart probe; the local file already holds "abc", so the download
    // resumes with REST 3 and the server's "def" is appended.
    s.Peer.Expect("REST 1", "350 Restarting at 1")
        .Expect("REST 0", "350 Restarting at 0")
        .Expect("PRET RETR a.txt", "200 ready")
        .ExpectPasv()
        .Expect("REST 3", "350 Restarting at 3")
        .Expect("RETR a.txt", "125 Transfer starting")
        .DataSend("def")
        .Send("250 Done");
    s.OpenLoggedIn();
    // The fourth argument asks for resume; 125 and 250 are accepted as the start and end replies.
    s.Ftp.Download("a.txt", s.Dir / "a.txt", false, true);
    s.CheckScript();
    EXPECT_EQ(ReadBytes(s.Dir / "a.txt"), "abcdef");
    // Six commands: two probes, PRET, PASV, REST and RETR.
    EXPECT_EQ(s.ReceivedAfterLogin().size(), 6u);
}

TEST(DataChannel, ActiveDownloadAndUploadTranscripts) {
    DataSession s(false);
    WriteBytes(s.Dir / "up.bin", "payload");
    s.Peer.ExpectPort()
        .Expect("RETR a.txt", "154 Fine")
        .DataSend("active data")
        .Send("226 Done")
        .ExpectPort()
        .Expect("STOR up.bin", "150 Ok to send")
        .DataReceive()
        .Send("226 Stored");
    s.OpenLoggedIn();
    s.Ftp.Download("a.txt", s.Dir / "a.txt", false, false);
    s.Ftp.Upload(s.Dir / "up.bin");
    s.CheckScript();
    const Lines wire = s.ReceivedAfterLogin();
    ASSERT_EQ(wire.size(), 4u);
    // rfind with position 0 tests for a prefix: the PORT line starts with the loopback address,
    // and its last two fields encode the listening port.
    EXPECT_EQ(wire[0].rfind("PORT 127,0,0,1,", 0), 0u) << wire[0];
    EXPECT_EQ(ReadBytes(s.Dir / "a.txt"), "active data");
    EXPECT_EQ(s.Peer.DataReceived(), "payload");
}

TEST(DataChannel, PassiveUploadSendsTheCommandBeforeConnecting) {
    DataSession s(true);
    WriteBytes(s.Dir / "empty", "");
    WriteBytes(s.Dir / "up.bin", std::string(100000, 'u'));
    s.Peer.ExpectPasv()
        .Expect("STOR empty", "110 Restart marker")
        .DataReceive()
        .Send("226 Stored")
        .ExpectPasv()
        .Expect("STOR remote.bin", "150 Ok")
        .DataReceive()
        .Send("226 Stored");
    s.OpenLoggedIn();
    // An empty file sends no bytes: there is no progress event between begin and end, and 110 is
    // taken as a preliminary reply.
    s.Ftp.Upload(s.Dir / "empty");
    EXPECT_EQ(s.Events,
              (Lines{"Starting FTP transfer", "write begin 0", "write end", "Transfer complete"}));
    s.Ftp.Upload(s.Dir / "up.bin", "remote.bin");
    s.CheckScript();
    EXPECT_EQ(s.Peer.DataReceived(), std::string(100000, 'u'));
    // The first upload logged four events, so index 4 starts the second one.
    EXPECT_EQ(s.Events[4], "Starting FTP transfer");
    EXPECT_EQ(s.Events[5], "write begin 100000");
    // The last three events are the final progress, "write end" and "Transfer complete".
    EXPECT_EQ(s.Events[s.Events.size() - 3], "write 100000");
}

TEST(DataChannel, AbortedTransferReadsOneMoreReply) {
    DataSession s(true);
    // After 426 the peer sends 226 as well; both must be read, and the download returns normally.
    s.Peer.ExpectPasv()
        .Expect("RETR a", "150 Opening")
        .DataSend("part")
        .Send("426 Connection closed; transfer aborted.")
        .Send("226 Closing");
    s.OpenLoggedIn();
    s.Ftp.Download("a", s.Dir / "a", false, false);
    EXPECT_EQ(s.Events, (Lines{"Starting FTP transfer", "read begin 0", "read 4", "read end",
                               "Transfer aborted"}))
        << "an aborted transfer is not complete";
}

TEST(DataChannel, AFailedTransferEndsWithItsFailureAlone) {
    DataSession s(true);
    // The first PASV is refused, and the PASV scripted after it serves the ReceiveOverData call
    // below.
    s.Peer.Expect("PASV", "425 Can't open data connection.")
        .ExpectPasv()
        .Expect("RETR a", "150 Opening")
        .DataSend(std::string(100000, 'd'))
        .Send("426 Failure writing network stream.")
        .ExpectPasv()
        .Expect("RETR a", "150 Opening")
        .DataSend(std::string(1000, 'x'))
        .Close();
    s.OpenLoggedIn();
    EXPECT_THROW(s.Ftp.Download("a", s.Dir / "a", true, false), ENetReplyRFCError);
    // The refusal comes before any data connection, so no work events follow the start message.
    EXPECT_EQ(s.Events, (Lines{"Starting FTP transfer"}));

    // The local disk is full: the work end says the work failed, and nothing says complete.
    test::TFullDisk full;
    s.Events.clear();
    s.Ftp.PendingReplyTimeout = 30000;
    s.Ftp.OnWork = nullptr;
    // OnWork is cleared to keep the 100000 bytes of progress out of Events; the end handler
    // records WorkInfo(mode).Completed.
    s.Ftp.OnWorkEnd = [&](TNetComponent* sender, TWorkMode mode) {
        s.Events.push_back(sender->WorkInfo(mode).Completed ? "work completed" : "work failed");
    };
    // full is the destination stream, and writing to it throws std::system_error.
    EXPECT_THROW(s.Ftp.ReceiveOverData("RETR a", full, false), std::system_error);
    // The work ends as failed, and no "Transfer complete" follows.
    EXPECT_EQ(s.Events, (Lines{"Starting FTP transfer", "read begin 0", "work failed"}));

    // The server closes everything half-way: what arrived stays, the failure reaches us.
    s.Events.clear();
    // Overwrite is on, so the existing "a" is replaced; the peer closes after 1000 bytes and no
    // final reply comes.
    EXPECT_THROW(s.Ftp.Download("a", s.Dir / "a", true, false), ENetConnClosedGracefully);
    // The bytes that arrived stay in the file even though the call threw.
    EXPECT_EQ(ReadBytes(s.Dir / "a"), std::string(1000, 'x'));
    EXPECT_EQ(s.Events, (Lines{"Starting FTP transfer", "read begin 0", "work completed",
                               "Disconnected.", "OnDisconnected"}));
}

TEST(DataChannel, PassiveReplies) {
    // The port is the fifth field times 256 plus the sixth: 19 * 256 + 137 = 5001.
    EXPECT_EQ(TNetFTP::ParsePassiveReply("Entering Passive Mode (192,168,1,2,19,137)."),
              (std::pair<std::string, int>{"192.168.1.2", 5001}));
    EXPECT_EQ(TNetFTP::ParsePassiveReply("Entering Passive Mode 192,168,1,2,19,137"),
              (std::pair<std::string, int>{"192.168.1.2", 5001}));
    // Neither the parentheses nor the closing one are required.
    EXPECT_EQ(TNetFTP::ParsePassiveReply("Entering Passive Mode (192,168,1,2,19,137").second, 5001);
    try {
        TNetFTP::ParsePassiveReply("Entering Passive Mode (1,2,3,4,x,1)");
        FAIL() << "expected a failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'x' is not a valid integer value");
    }
    // 2000 = 7 * 256 + 208, so the last two fields are 7 and 208.
    EXPECT_EQ(TNetFTP::PortCommand("10.0.0.7", 2000), "PORT 10,0,0,7,7,208");
}

TEST(DataChannel, ExtendedPassiveRepliesAndPorts) {
    EXPECT_EQ(TNetFTP::ParseExtendedPassiveReply("Entering Extended Passive Mode (|||6446|)"),
              6446);
    // Any delimiter character is accepted as long as all four agree.
    EXPECT_EQ(TNetFTP::ParseExtendedPassiveReply("Entering Extended Passive Mode (!!!1!)."), 1);
    for (const char* hostile :
         {"Entering Extended Passive Mode", "(|||0|)", "(|||65536|)", "(||6446|)", "(|||6446!)",
          "(|||x|)", "(||||)", "(|1|::1|21|)", ")(|||21|"}) {
        SCOPED_TRACE(hostile);
        EXPECT_THROW(TNetFTP::ParseExtendedPassiveReply(hostile), EConvertError);
    }
    // EPRT uses family 2 and writes the address in compressed form: 0:0:0:0:0:0:0:1 becomes ::1.
    EXPECT_EQ(TNetFTP::ExtendedPortCommand("0:0:0:0:0:0:0:1", 2000), "EPRT |2|::1|2000|");
    EXPECT_EQ(TNetFTP::ExtendedPortCommand("fe80:0:0:0:0:0:a:bc", 21), "EPRT |2|fe80::a:bc|21|");
}

TEST(DataChannel, HostilePassiveFields) {
    const std::pair<const char*, int> accepted[] = {
        {"(1,2,3,4,0,1)", 1},
        {"(1,2,3,4,255,255)", 65535},
        {"(1,2,3,4, 19, 137 )", 5001},
    };
    // Spaces around the fields are allowed; 255,255 gives 255 * 256 + 255 = 65535.
    for (const auto& [text, port] : accepted)
        EXPECT_EQ(TNetFTP::ParsePassiveReply(text).second, port) << text;
    // Each port field is a byte, and the port is not 0; nothing can overflow on the way.
    const std::pair<const char*, const char*> refused[] = {
        {"(127,0,0,1,0,0)", "'0,0' is not a valid port number"},
        {"(1,2,3,4,-1,5)", "'-1' is not a valid integer value"},
        {"(1,2,3,4,256,0)", "'256' is not a valid integer value"},
        {"(1,2,3,4,4,300)", "'300' is not a valid integer value"},
        {"(1,2,3,4,2147483647,2147483647)", "'2147483647' is not a valid integer value"},
        {"(1,2,3,4,99999999999999999999,1)", "'99999999999999999999' is not a valid integer value"},
        {"(1,2,3,4,5)", "'' is not a valid integer value"},
    };
    // Each field outside 0 to 255 is refused by its own text, huge values included, so nothing can
    // wrap; only the pair 0,0 fails with the port message.
    for (const auto& [text, message] : refused) {
        try {
            TNetFTP::ParsePassiveReply(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), message) << text;
        }
    }
}

TEST(DataChannel, PassiveConnectionGoesToTheControlPeer) {
    DataSession s(true);
    s.Peer.ExpectPasv("127,0,0,2").Expect("RETR a", "150 Opening").DataSend("ok").Send("226 Done");
    s.OpenLoggedIn();
    s.Ftp.Download("a", s.Dir / "a", false, false);
    EXPECT_EQ(ReadBytes(s.Dir / "a"), "ok");
}

TEST(DataChannel, ActiveConnectionsFromOtherAddressesAreTurnedAway) {
    DataSession s(false);
    s.Peer.ExpectPort()
        .Expect("RETR a", "150 Opening")
        .DataConnectFrom("127.0.0.2")
        .DataSend("from the server")
        .Send("226 Done");
    s.OpenLoggedIn();
    s.Ftp.Download("a", s.Dir / "a", false, false);
    EXPECT_TRUE(s.Peer.ForeignConnectionClosed());
    EXPECT_EQ(ReadBytes(s.Dir / "a"), "from the server");
}

TEST(DataChannel, EveryWaitHasALimit) {
    // A passive port whose backlog is full never answers the connect.
    int port = 0;
    // Port 0 lets the system pick a free port, which ListenLoopback writes back into port.
    int listener = test::ListenLoopback(0, port);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        TNetTCPClient filler;
        // Non-blocking connects return at once and are never accepted, so they stay in the
        // listener's queue.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    struct {
        const char* Name;
        bool Passive;
        std::function<void(test::ScriptedFtpPeer&)> Script;
        std::function<void(const std::exception&)> Check;
    } const cases[] = {
        {"passive connect", true,
         [&](test::ScriptedFtpPeer& p) {
             // The port goes out as high and low byte: for example, 40000 gives 156 and 64.
             p.Expect("PASV", "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) +
                                  "," + std::to_string(port % 256) + ")");
         },
         [](const std::exception& e) {
             EXPECT_NE(dynamic_cast<const ENetConnectTimeout*>(&e), nullptr) << e.what();
         }},
        {"active accept", false,
         [](test::ScriptedFtpPeer& p) { p.ExpectPort().Expect("RETR a", "150 Opening"); },
         [](const std::exception& e) {
             EXPECT_NE(dynamic_cast<const ENetConnectTimeout*>(&e), nullptr) << e.what();
         }},
        {"idle data", true,
         [](test::ScriptedFtpPeer& p) {
             // The data connection opens but stays silent, so only the data idle limit ends the
             // read.
             p.ExpectPasv().Expect("RETR a", "150 Opening").DataStall();
         },
         [](const std::exception& e) { EXPECT_STREQ(e.what(), "Read Timeout"); }},
    };
    for (const auto& c : cases) {
        DataSession s(c.Passive);
        c.Script(s.Peer);
        s.OpenLoggedIn();
        // Both limits are set after login, and the five-second check below holds only if they end
        // each case.
        s.Ftp.ConnectTimeout = 400;
        s.Ftp.DataIdleTimeout = 300;
        auto started = std::chrono::steady_clock::now();
        try {
            s.Ftp.Download("a", s.Dir / "a", false, false);
            ADD_FAILURE() << c.Name;
        } catch (const std::exception& e) {
            c.Check(e);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.Name;
    }
    // The fillers are closed only after all cases, so the backlog stays full throughout.
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST(DataChannel, LocalFileRules) {
    DataSession s(true);
    s.Peer.ExpectPasv().Expect("RETR a", "150 Opening").DataSend("new").Send("226 Done");
    s.OpenLoggedIn();
    WriteBytes(s.Dir / "a", "old");
    try {
        // An existing file without overwrite is refused before any command, so the scripted PASV
        // and RETR serve the link case below.
        s.Ftp.Download("a", s.Dir / "a", false, false);
        FAIL() << "expected a failure";
    } catch (const ENetFTPFileAlreadyExists& e) {
        EXPECT_STREQ(e.what(), "Destination file already exists.");
    }
    EXPECT_TRUE(s.ReceivedAfterLogin().empty()) << "nothing is sent";

    // A link at the destination is replaced by a file of our own; its target stays as it was.
    WriteBytes(s.Dir / "target", "keep");
    std::filesystem::remove(s.Dir / "a");
    std::filesystem::create_symlink(s.Dir / "target", s.Dir / "a");
    // With overwrite on, the link is replaced by a regular file, and the link's target is not
    // written.
    s.Ftp.Download("a", s.Dir / "a", true, false);
    EXPECT_FALSE(std::filesystem::is_symlink(s.Dir / "a"));
    EXPECT_EQ(ReadBytes(s.Dir / "a"), "new");
    EXPECT_EQ(ReadBytes(s.Dir / "target"), "keep");

    try {
        // A path ending in a separator has an empty file name, which Upload refuses.
        s.Ftp.Upload(s.Dir.path() / "");
        FAIL() << "expected a failure";
    } catch (const ENetFTPUploadFileNameCanNotBeEmpty& e) {
        EXPECT_STREQ(e.what(), "The destination filename can not be empty");
    }
}

TEST(DataChannel, RestartProbeRunsOncePerSessionObject) {
    DataSession s(true);
    // Both probe commands are refused, so restart is reported unsupported.
    s.Peer.Expect("REST 1", "502 no").Expect("REST 0", "502 no");
    s.OpenLoggedIn();
    EXPECT_FALSE(s.Ftp.TestRestartSupport());
    // The second call sends nothing, as the final check of this session's wire shows.
    EXPECT_FALSE(s.Ftp.TestRestartSupport());
    s.Ftp.CloseSession();

    test::ScriptedFtpPeer second;
    test::ScriptAfterLogin(test::ScriptLogin(second));
    second.Start();
    // The same object opens a new session; the probe result is kept across sessions.
    s.Ftp.OpenSession("127.0.0.1", second.Port());
    EXPECT_FALSE(s.Ftp.TestRestartSupport());
    // Five lines are the login and post-login script of the second peer alone.
    EXPECT_EQ(second.Received().size(), 5u) << "no second probe";
    EXPECT_EQ(s.ReceivedAfterLogin(), (Lines{"REST 1", "REST 0"}));
}

TEST(DataChannel, ListingIsWrappedInAsciiAndSplitIntoLines) {
    DataSession s(true);
    s.Peer.Expect("TYPE A", "200 ascii")
        .ExpectPasv()
        .Expect("NLST", "150 Here it comes")
        .DataSend("a\r\nb c\nd\re\r\n\r\nlast")
        .Send("226 Done")
        .Expect("TYPE I", "200 binary")
        .Expect("TYPE A", "200 ascii")
        .Expect("PASV", "500 no")
        .Expect("TYPE I", "200 binary");
    s.OpenLoggedIn();
    std::vector<std::string> names{"stale"};
    s.Ftp.ListDirectory(&names);
    // "stale" is gone, so the list is replaced rather than appended to; CR LF, LF and CR each end
    // a line, an empty line stays an empty name, and the last line needs no end.
    EXPECT_EQ(names, (Lines{"a", "b c", "d", "e", "", "last"}));
    EXPECT_EQ(s.Ftp.ListResult, names);
    EXPECT_THROW(s.Ftp.ListDirectory(&names), ENetReplyRFCError);
    // The failed listing leaves the names from the first one in place.
    EXPECT_EQ(names.size(), 6u) << "a failed listing leaves the list";
    EXPECT_EQ(s.Ftp.TransferType(), TNetFtpTransferType::ftBinary);
    s.CheckScript();

    // While a data connection exists, the type cannot change.
    DataSession t(true);
    t.Peer.ExpectPasv().Expect("RETR a", "150 Opening").DataSend("x").Send("226 Done");
    t.OpenLoggedIn();
    t.Ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode, int64_t) {
        // Changing the type while the data connection exists is ignored: no TYPE A is sent.
        t.Ftp.SetTransferType(TNetFtpTransferType::ftASCII);
    };
    t.Ftp.Download("a", t.Dir / "a", false, false);
    EXPECT_EQ(t.Ftp.TransferType(), TNetFtpTransferType::ftBinary);
    // Setting the type it already has sends no TYPE command.
    t.Ftp.SetTransferType(TNetFtpTransferType::ftBinary); // unchanged: nothing sent
    EXPECT_EQ(t.ReceivedAfterLogin(), (Lines{"PASV", "RETR a"}));
}

TEST(DataChannel, AFolderOfAMillionNamesListsWhole) {
    // Names arrive in pieces of the connection's choosing; line ends of every kind, a CR LF
    // pair cut between two pieces among them, must give the same names as the text split
    // whole. The last name has no line end.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    Lines expected;
    for (int i = 0; i < 1000000; ++i) {
        // Every seventh name is empty; for example, names 2 and 3 give "2\r" then "" plus "\r\n",
        // and "2\r\r\n" must split into "2" and an empty name.
        expected.push_back(i % 7 == 3 ? std::string() : std::to_string(i % 1000));
        text += expected.back();
        // The ends rotate with i % 3, and the last name gets none.
        if (i + 1 < 1000000)
            text += ends[i % 3];
    }
    DataSession s(true);
    s.Peer.Expect("TYPE A", "200 ascii")
        .ExpectPasv()
        .Expect("NLST", "150 Here it comes")
        .DataSend(text)
        .Send("226 Done")
        .Expect("TYPE I", "200 binary");
    s.OpenLoggedIn();
    std::vector<std::string> names;
    s.Ftp.ListDirectory(&names);
    EXPECT_TRUE(names == expected) << names.size() << " names";
    s.CheckScript();
}

TEST(DataChannel, RestartOffsetsAndCountsAreSixtyFourBit) {
    // A stream that already holds 5 GiB: the restart marker and the count must not wrap.
    class FarStream : public TNetMemoryStream {
    public:
        // Positions and sizes are shifted by Base, so the stream reports 5 GiB more than it holds,
        // and SetSize and Seek shift back.
        int64_t Position() const override { return Base + TNetMemoryStream::Position(); }
        int64_t Size() const override { return Base + TNetMemoryStream::Size(); }
        void SetSize(int64_t size) override { TNetMemoryStream::SetSize(size - Base); }
        void Seek(int64_t position) override { TNetMemoryStream::Seek(position - Base); }
        // 5 << 30 = 5368709120, the offset expected in the REST below.
        const int64_t Base = int64_t(5) << 30;
    } far;
    DataSession s(true);
    s.Peer.ExpectPasv()
        .Expect("REST 5368709120", "350 Restarting")
        .Expect("RETR big", "150 Opening")
        .DataSend("tail")
        .Send("226 Done");
    s.OpenLoggedIn();
    // With resume on, the REST offset comes from the stream, and the four bytes of "tail" bring
    // the position to Base + 4.
    s.Ftp.ReceiveOverData("RETR big", far, true);
    s.CheckScript();
    EXPECT_EQ(far.Position(), (int64_t(5) << 30) + 4);
}

TEST(DataChannel, AFailedDownloadRemovesOnlyTheEmptyFileItCreated) {
    struct {
        const char* Name;
        const char* Before; // the local file's bytes, or null when there is none
        bool Overwrite, Resume;
        // Probe marks the cases with resume on, where REST 1 and REST 0 go out before PASV.
        bool Probe; // the restart probe goes over the wire first
        // The REST offset is the existing file's size: 3 for "old", and 0 with no file or an empty
        // one.
        const char* Rest;
        // The file is gone afterwards only where the download created it and it is still empty; a
        // file that existed is kept, emptied when overwrite was on.
        const char* After; // the local file afterwards, or null when it is gone
    } const cases[] = {
        {"new file", nullptr, false, false, false, nullptr, nullptr},
        {"new file, resume on", nullptr, false, true, true, "REST 0", nullptr},
        {"existing file resumed", "old", false, true, true, "REST 3", "old"},
        {"existing file overwritten", "old", true, false, false, nullptr, ""},
        {"existing empty file resumed", "", false, true, true, "REST 0", ""},
    };
    for (const auto& c : cases) {
        DataSession s(true);
        if (c.Probe)
            s.Peer.Expect("REST 1", "350 ok").Expect("REST 0", "350 ok");
        s.Peer.ExpectPasv();
        if (c.Rest)
            s.Peer.Expect(c.Rest, "350 ok");
        s.Peer.Expect("RETR folder", "550 Not a plain file.");
        s.OpenLoggedIn();
        const auto file = s.Dir / "folder";
        if (c.Before)
            WriteBytes(file, c.Before);
        EXPECT_THROW(s.Ftp.Download("folder", file, c.Overwrite, c.Resume), ENetReplyRFCError)
            << c.Name;
        s.CheckScript();
        if (c.After) {
            // Reading a missing file gives no bytes either: an empty file must be seen to exist.
            EXPECT_TRUE(std::filesystem::is_regular_file(file)) << c.Name;
            EXPECT_EQ(ReadBytes(file), c.After) << c.Name;
        } else {
            // symlink_status also counts a dangling link as existing, so the check cannot pass
            // merely because a link points nowhere.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file))) << c.Name;
        }
    }
}

TEST(DataChannel, AResumedDownloadNeverWritesThroughALink) {
    DataSession s(true);
    // What the server would do if the link were followed: append to its target.
    s.Peer.Expect("REST 1", "350 ok")
        .Expect("REST 0", "350 ok")
        .ExpectPasv()
        .Expect("REST 4", "350 ok")
        .Expect("RETR a", "150 Opening")
        .DataSend("more")
        .Send("226 Done");
    s.OpenLoggedIn();
    WriteBytes(s.Dir / "target", "keep");
    std::filesystem::create_symlink(s.Dir / "target", s.Dir / "a");
    // Resume into a link fails when opening the local file, after the probe and before PASV: the
    // scripted REST 4 and RETR never go out.
    EXPECT_THROW(s.Ftp.Download("a", s.Dir / "a", false, true), EFOpenError);
    EXPECT_EQ(ReadBytes(s.Dir / "target"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(s.Dir / "a"));
    EXPECT_EQ(s.ReceivedAfterLogin(), (Lines{"REST 1", "REST 0"}));
}

TEST(DataChannel, AnUnsafeRemoteNameLeavesTheLocalFileAlone) {
    // Each name is hostile either through a line break or through an embedded NUL.
    const std::string hostile[] = {"a\r\nDELE b", "a\nb", std::string("a\0b", 3)};
    for (bool resume : {false, true}) {
        for (const auto& name : hostile) {
            DataSession s(true);
            s.Peer.Expect("NOOP", "200 ok");
            s.OpenLoggedIn();
            const auto file = s.Dir / "a";
            WriteBytes(file, "keep");
            // Back in time, so that a file written anew would show a later modification.
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(file, old);
            // A replaced file would get a new inode, even with the same content and time.
            struct stat before {};
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
            // With resume, the restart probe would go out; without it, the file would be
            // replaced.
            EXPECT_THROW(s.Ftp.Download(name, file, !resume, resume), ENetUnsafeCommand) << resume;
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0) << resume;
            EXPECT_EQ(after.st_ino, before.st_ino) << resume;
            EXPECT_EQ(std::filesystem::last_write_time(file), old) << resume;
            EXPECT_EQ(ReadBytes(file), "keep") << resume;
            // Its reply is ignored: the wire transcript below shows that nothing before this NOOP
            // went out.
            s.Ftp.SendRawCommand("NOOP"); // whatever the answer: the wire tells the rest
            EXPECT_EQ(s.ReceivedAfterLogin(), Lines{"NOOP"}) << resume << " nothing else is sent";
        }
    }
}
