// A queue run on several connections at once, through the session thread against pyftpdlib:
// every file arrives whole and each command goes once, a folder's removal waits for what is
// inside it, a server that lets in fewer connections gets no more, a failure follows the
// user's policy, and stopping ends every connection.

#include "SessionClient.h"
#include "ftp/DeletionOrder.h"
#include "queue/FolderEntries.h"
#include "support/PyFtpServer.h"
#include "support/RandomBytes.h"
#include "support/VsftpdServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace lumatrove;
namespace fs = std::filesystem;
using test::Client;
using test::PyFtpServer;

namespace {

void Settings(Client& c, const std::string& lines) {
    test::WriteBytes(c.Local / "settings.ini", lines);
}

void Connect(Client& c, const PyFtpServer& server) {
    c.Connect(server.Port(), PyFtpServer::User, PyFtpServer::Password, true);
}

// The commands the server received that begin with `verb` and a blank.
std::vector<std::string> Sent(const PyFtpServer& server, const std::string& verb) {
    std::vector<std::string> lines;
    for (const auto& line : server.Commands())
        if (line.rfind(verb + " ", 0) == 0)
            lines.push_back(line.substr(verb.size() + 1));
    return lines;
}

// The log lines that begin with "[n] " for each n seen.
std::set<std::string> Prefixes(const std::vector<std::string>& lines) {
    std::set<std::string> seen;
    for (const auto& line : lines)
        if (line.size() > 3 && line[0] == '[' && line.find("] ") != std::string::npos)
            seen.insert(line.substr(0, line.find("] ") + 2));
    return seen;
}

std::string Name(const char* stem, int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%03d", stem, i);
    return text;
}

} // namespace

TEST(ParallelRun, FourConnectionsMoveEveryFileOnceAndOneConnectionStaysAsItWas) {
    PyFtpServer server;
    Client c;
    fs::create_directories(server.Root() / "down");
    fs::create_directories(server.Root() / "up");
    fs::create_directories(c.Local / "got");
    fs::create_directories(c.Local / "up");
    const std::string local = c.Local.path().string() + "/";
    std::vector<QueueEntry> entries;
    std::map<std::string, std::string> down, up;
    for (int i = 0; i < 300; ++i) {
        down[Name("d", i)] = test::RandomBytes(static_cast<size_t>(i * 37 % 5000), i);
        up[Name("u", i)] = test::RandomBytes(static_cast<size_t>(i * 53 % 5000), 1000 + i);
        test::WriteBytes(server.Root() / "down" / Name("d", i), down[Name("d", i)]);
        test::WriteBytes(c.Local / "up" / Name("u", i), up[Name("u", i)]);
        entries.push_back(
            MakeQueueEntry("GET", Name("d", i), "1 KB", "/down/", local + "got/", "h"));
        entries.push_back(MakeQueueEntry("PUT", Name("u", i), "1 KB", local + "up/", "/up/", "h"));
    }
    Connect(c, server);

    // One connection, as before: no second login, no connection numbers in the log.
    c.Run({entries[0], entries[1]});
    EXPECT_EQ(Sent(server, "USER").size(), 1u);
    EXPECT_TRUE(Prefixes(c.W.Lines).empty()) << c.W.Lines.front();

    Settings(c, "[Transfer]\nSimultaneous Transfers=4\n");
    c.Run({entries.begin() + 2, entries.end()});
    EXPECT_EQ(Sent(server, "USER").size(), 4u) << "three more connections";
    // The others' logins ask nothing the first one learned: the features, the system and
    // whether the server restarts transfers go to them from it.
    const auto commands = server.Commands();
    for (const char* asked : {"FEAT", "SYST", "REST 1"})
        EXPECT_EQ(std::count(commands.begin(), commands.end(), std::string(asked)), 1) << asked;
    EXPECT_EQ(Prefixes(c.W.Lines), (std::set<std::string>{"[1] ", "[2] ", "[3] ", "[4] "}));
    for (const auto& [name, bytes] : down)
        ASSERT_EQ(test::ReadBytes(c.Local / "got" / name), bytes) << name;
    for (const auto& [name, bytes] : up)
        ASSERT_EQ(test::ReadBytes(server.Root() / "up" / name), bytes) << name;
    // Each file went over the wire once: no entry lost, none carried out twice.
    for (const char* verb : {"RETR", "STOR"}) {
        auto names = Sent(server, verb);
        EXPECT_EQ(names.size(), 300u) << verb;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << verb;
    }
}

TEST(ParallelRun, AFolderIsRemovedOnlyAfterEverythingInsideIt) {
    PyFtpServer server;
    const fs::path top = server.Root() / "tree";
    for (const char* folder : {"", "/a", "/a/deep", "/b"}) {
        fs::create_directories(top.string() + folder);
        for (int i = 0; i < 15; ++i)
            test::WriteBytes(top.string() + folder + "/" + Name("f", i), "x");
    }
    Client c;
    Connect(c, server);
    Settings(c, "[Transfer]\nSimultaneous Transfers=4\n");
    c.Run(DeletionEntries({"tree", "/", "---", "h", ","}, c.Walk("/tree", true, true).Items));
    EXPECT_FALSE(fs::exists(top));

    const auto commands = server.Commands();
    const auto removed = [&](const std::string& folder) {
        return std::find(commands.begin(), commands.end(), "RMD " + folder) - commands.begin();
    };
    size_t deletions = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].rfind("DELE ", 0) != 0)
            continue;
        ++deletions;
        // Every folder holding this file goes after it.
        const std::string path = commands[i].substr(5);
        for (size_t slash = path.rfind('/'); slash != 0 && slash != std::string::npos;
             slash = path.rfind('/', slash - 1))
            EXPECT_GT(removed(path.substr(0, slash)), static_cast<std::ptrdiff_t>(i)) << path;
    }
    EXPECT_EQ(deletions, 60u);
}

TEST(ParallelRun, AServerThatLetsInTwoConnectionsGetsTwoAndTheRefusalIsLoggedOnce) {
    // Each file takes a couple of seconds: no connection is done and gone before the last
    // one has asked to come in.
    PyFtpServer server(PyFtpServer::PerAddressLimit{2, 20000});
    fs::create_directories(server.Root() / "down");
    Client c;
    fs::create_directories(c.Local / "got");
    std::vector<QueueEntry> entries;
    for (int i = 0; i < 3; ++i) {
        test::WriteBytes(server.Root() / "down" / Name("d", i), test::RandomBytes(100000, i));
        entries.push_back(MakeQueueEntry("GET", Name("d", i), "98 KB", "/down/",
                                         c.Local.path().string() + "/got/", "h"));
    }
    Connect(c, server);
    Settings(c, "[Transfer]\nSimultaneous Transfers=4\n");
    const auto red = c.RunAll(entries);
    EXPECT_EQ(c.Queue->Size(), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::ReadBytes(c.Local / "got" / Name("d", i)), test::RandomBytes(100000, i));
    EXPECT_EQ(Sent(server, "USER").size(), 2u);
    ASSERT_EQ(red.size(), 1u) << "one line for both refusals";
    EXPECT_NE(red.front().find("refused another connection"), std::string::npos) << red.front();
    EXPECT_NE(red.front().find(": 421 Too many connections"), std::string::npos) << red.front();
}

// A connection that asked ahead for a port and then waits (here for a deletion held back
// behind a slow download of the same file) gives the port up first: the server, which times an
// unused port out with a 421 of its own after a second, has nothing to say under the
// deletion's DELE or the refresh after the run.
TEST(ParallelRun, NoPortAskedAheadIsLeftOpenWhileAConnectionWaits) {
    PyFtpServer server(PyFtpServer::PerAddressLimit{0, 20000, 1});
    fs::create_directories(server.Root() / "down");
    const std::string big = test::RandomBytes(100000, 1);
    test::WriteBytes(server.Root() / "down" / "big", big);
    test::WriteBytes(server.Root() / "down" / "small", "small");
    Client c;
    fs::create_directories(c.Local / "got");
    const std::string got = c.Local.path().string() + "/got/";
    Connect(c, server);
    Settings(c, "[Transfer]\nSimultaneous Transfers=2\n");
    c.Run({MakeQueueEntry("GET", "big", "98 KB", "/down/", got, "h"),
           MakeQueueEntry("GET", "small", "1 KB", "/down/", got, "h"),
           MakeQueueEntry("DEL", "big", "98 KB", "/down/", "---", "h")});
    EXPECT_EQ(test::ReadBytes(c.Local / "got" / "big"), big);
    EXPECT_EQ(test::ReadBytes(c.Local / "got" / "small"), "small");
    EXPECT_FALSE(fs::exists(server.Root() / "down" / "big"));
    const auto commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), PyFtpServer::PassiveTimedOut), 0);
    // The main session is still in step with the server after the run.
    fs::create_directories(c.Local / "got" / "again");
    c.Run({MakeQueueEntry("GET", "small", "1 KB", "/down/", got + "again/", "h")});
    EXPECT_EQ(test::ReadBytes(c.Local / "got" / "again" / "small"), "small");
}

TEST(ParallelRun, AFailedEntryStopsTheRunOrIsMarkedAsTheUserChose) {
    struct Case {
        const char* Policy;
        bool GoesOn;
    };
    for (const Case& k : {Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(k.GoesOn ? "go on" : "stop");
        PyFtpServer server;
        fs::create_directories(server.Root() / "down");
        Client c;
        fs::create_directories(c.Local / "got");
        std::vector<QueueEntry> entries;
        // The head is missing on the server: its failure comes before most entries ran.
        entries.push_back(MakeQueueEntry("GET", "missing", "1 KB", "/down/",
                                         c.Local.path().string() + "/got/", "h"));
        for (int i = 0; i < 40; ++i) {
            test::WriteBytes(server.Root() / "down" / Name("d", i), Name("d", i));
            entries.push_back(MakeQueueEntry("GET", Name("d", i), "1 KB", "/down/",
                                             c.Local.path().string() + "/got/", "h"));
        }
        Connect(c, server);
        Settings(c, std::string("[Transfer]\nSimultaneous Transfers=4\nOn Failure=") + k.Policy +
                        "\n");
        const auto red = c.RunAll(entries);
        ASSERT_FALSE(red.empty());
        EXPECT_NE(red.front().find("No such file"), std::string::npos) << red.front();

        // Nothing is lost: each entry is done (its file whole) or still queued.
        std::set<std::string> queued;
        for (const auto& entry : c.Queue->Snapshot()) {
            queued.insert(entry.Entry.Caption);
            EXPECT_EQ(entry.State, entry.Entry.Caption == "missing" ? TQueueState::Failed
                                                                    : TQueueState::Waiting);
        }
        EXPECT_TRUE(queued.count("missing"));
        const auto retr = Sent(server, "RETR");
        EXPECT_EQ(std::count_if(retr.begin(), retr.end(),
                                [](const std::string& name) { return name.ends_with("missing"); }),
                  1)
            << "a failed entry is not taken again by another connection in the same run";
        for (int i = 0; i < 40; ++i)
            if (!queued.count(Name("d", i))) {
                EXPECT_EQ(test::ReadBytes(c.Local / "got" / Name("d", i)), Name("d", i));
            }
        if (k.GoesOn) {
            EXPECT_EQ(queued.size(), 1u);
            EXPECT_NE(std::find(c.W.Lines.begin(), c.W.Lines.end(),
                                "Queue done: 40 carried out, 1 failed."),
                      c.W.Lines.end())
                << ::testing::PrintToString(c.W.Lines);
        } else {
            EXPECT_GT(queued.size(), 1u) << "the others took no more after the failure";
        }
    }
}

TEST(ParallelRun, StoppingAFourConnectionRunEndsEveryConnectionInTime) {
    PyFtpServer server("127.0.0.1", PyFtpServer::Tls::None, 20000);
    fs::create_directories(server.Root() / "down");
    Client c;
    fs::create_directories(c.Local / "got");
    std::vector<QueueEntry> entries;
    for (int i = 0; i < 8; ++i) {
        test::WriteBytes(server.Root() / "down" / Name("d", i), test::RandomBytes(400000, i));
        entries.push_back(MakeQueueEntry("GET", Name("d", i), "400 KB", "/down/",
                                         c.Local.path().string() + "/got/", "h"));
    }
    Connect(c, server);
    Settings(c, "[Transfer]\nSimultaneous Transfers=4\n");
    c.StartRun(entries);
    ASSERT_TRUE(c.W.PumpUntil([&] { return c.W.Started.size() >= 4; }));

    // As closing the window does: abort, and wait no longer than the window waits.
    c.Thread.Abort();
    EXPECT_TRUE(c.Thread.WaitIdle(1500, [&] { c.W.PumpSome(std::chrono::milliseconds(20)); }));
    EXPECT_EQ(c.Queue->Size(), 8u) << "every entry is still queued";
}

TEST(ParallelRun, ExtraConnectionsAreEncryptedAsTheMainOneAndGoOnWithTheCertificateLetThrough) {
    PyFtpServer server("127.0.0.1", PyFtpServer::Tls::Required);
    fs::create_directories(server.Root() / "down");
    Client c;
    fs::create_directories(c.Local / "got");
    std::vector<QueueEntry> entries;
    for (int i = 0; i < 12; ++i) {
        test::WriteBytes(server.Root() / "down" / Name("d", i), test::RandomBytes(3000, i));
        entries.push_back(MakeQueueEntry("GET", Name("d", i), "3 KB", "/down/",
                                         c.Local.path().string() + "/got/", "h"));
    }
    // The user lets the self-signed certificate through for this connection only.
    c.W.Trust = TTrustAnswer::Once;
    c.Thread.SetPassive(true);
    c.Thread.Connect({"127.0.0.1", server.Port(), PyFtpServer::User, PyFtpServer::Password,
                      TEncryption::RequireExplicit},
                     c.Done());
    c.Wait();
    Settings(c, "[Transfer]\nSimultaneous Transfers=3\n");
    c.Run(entries);
    EXPECT_EQ(c.W.TrustAsked, 1) << "the extra connections show the same certificate";
    EXPECT_EQ(Sent(server, "USER").size(), 3u);
    // The server requires TLS: a login in clear would have been refused.
    EXPECT_EQ(Sent(server, "AUTH").size(), 3u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(test::ReadBytes(c.Local / "got" / Name("d", i)), test::RandomBytes(3000, i));
}

TEST(ParallelRun, ThreeTlsConnectionsToAServerDemandingSessionReuseInBothModes) {
    if (const std::string why = test::VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        test::VsftpdServer server;
        Client c;
        fs::create_directories(c.Local / "got");
        fs::create_directories(c.Local / "up");
        const std::string local = c.Local.path().string() + "/";
        std::vector<QueueEntry> entries;
        for (int i = 0; i < 20; ++i) {
            test::WriteBytes(server.Uploads() / Name("d", i), test::RandomBytes(20000, i));
            test::WriteBytes(c.Local / "up" / Name("u", i), test::RandomBytes(20000, 100 + i));
            entries.push_back(
                MakeQueueEntry("GET", Name("d", i), "20 KB", "/incoming/", local + "got/", "h"));
            entries.push_back(
                MakeQueueEntry("PUT", Name("u", i), "20 KB", local + "up/", "/incoming/", "h"));
        }
        c.W.Trust = TTrustAnswer::Once;
        c.Thread.SetPassive(passive);
        c.Thread.Connect({"127.0.0.1", server.Port(), test::VsftpdServer::User,
                          test::VsftpdServer::Password, TEncryption::RequireExplicit},
                         c.Done());
        c.Wait();
        Settings(c, "[Transfer]\nSimultaneous Transfers=3\n");
        c.Run(entries);
        EXPECT_EQ(Prefixes(c.W.Lines), (std::set<std::string>{"[1] ", "[2] ", "[3] "}));
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(test::ReadBytes(c.Local / "got" / Name("d", i)), test::RandomBytes(20000, i));
            EXPECT_EQ(test::ReadBytes(server.Uploads() / Name("u", i)),
                      test::RandomBytes(20000, 100 + i));
        }
    }
}
