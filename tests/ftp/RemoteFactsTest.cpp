// Sizes and times of many names at once: pipelined and one by one, the server sees the same
// commands, the caller the same results and the same failure.

#include "ScriptedSession.h"
#include "ftp/Errors.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ScriptedSession;

namespace {

struct Outcome {
    std::vector<std::pair<size_t, TNetRemoteFacts>> Reported;
    std::string Failure; // empty when the batch succeeded
};

Outcome AskAll(TNetFTP& ftp, const Lines& names, bool pipelined) {
    Outcome out;
    try {
        ftp.GetRemoteSizesAndTimes(
            names, true, pipelined,
            [&](size_t i, const TNetRemoteFacts& facts) { out.Reported.emplace_back(i, facts); });
    } catch (const ENetException& e) {
        out.Failure = e.what();
    }
    return out;
}

// 2024-02-29 23:59:59 and 2024-01-01 12:00:00.5 as date-times.
const TDateTime LeapSecond = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0);
const TDateTime HalfPastNoon = EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 500);

struct Case {
    const char* Title;
    Lines Names;
    std::vector<std::pair<std::string, std::string>> Script; // command, reply
    bool ServerCloses;                                       // after the last scripted reply
    std::vector<std::pair<size_t, TNetRemoteFacts>> Reported;
    std::string Failure;
};

} // namespace

// A server that answers 70 names and goes while the client is past its first window.
Case LostAfterManyNames() {
    Case c{"a connection lost after many names", {}, {}, true, {}, "Connection Closed Gracefully."};
    for (size_t i = 0; i < 100; ++i) {
        const std::string name = "n" + std::to_string(i);
        c.Names.push_back(name);
        if (i < 70) {
            c.Script.push_back({"SIZE " + name, "213 " + std::to_string(i)});
            c.Script.push_back({"MDTM " + name, "550 no"});
            c.Reported.push_back({i, {static_cast<int64_t>(i), 0}});
        }
    }
    c.Script.push_back({"SIZE n70", ""});
    return c;
}

TEST(RemoteFacts, PipelinedAndOneByOneLookTheSameOnTheWire) {
    const Case cases[] = {
        LostAfterManyNames(),
        {"refusals are answers",
         {"a.txt", "dir", "big", "odd"},
         {{"SIZE a.txt", "213 4096"},
          {"MDTM a.txt", "213 20240229235959"},
          {"SIZE dir", "550 not a plain file"},
          {"MDTM dir", "550 no"},
          {"SIZE big", "213 3000000000"},
          {"MDTM big", "500 MDTM not understood"},
          {"SIZE odd", "213 File size 4096"},
          {"MDTM odd", "213 20240101120000.5"}},
         false,
         {{0, {4096, LeapSecond}}, {1, {-1, 0}}, {2, {3000000000LL, 0}}, {3, {-1, HalfPastNoon}}},
         ""},
        {"a connection lost in the middle",
         {"a", "b", "c"},
         {{"SIZE a", "213 1"}, {"MDTM a", "213 20240101120000.5"}, {"SIZE b", ""}},
         true,
         {{0, {1, HalfPastNoon}}},
         "Connection Closed Gracefully."},
        // The server closes once it has read the next line, so that whether the close or the
        // next line comes first cannot change how the end is seen.
        {"421 and the server goes",
         {"a", "b"},
         {{"SIZE a", "421 Timeout, closing control connection."}, {"MDTM a", ""}},
         true,
         {},
         "Connection Closed Gracefully."},
        {"a name that would smuggle a command",
         {"a", "b\r\nDELE x", "c"},
         {{"SIZE a", "213 1"}, {"MDTM a", "550 no"}},
         false,
         {{0, {1, 0}}},
         "The command was not sent: it holds a line break or a NUL character."},
    };
    for (const auto& c : cases) {
        for (bool pipelined : {false, true}) {
            SCOPED_TRACE(std::string(c.Title) + (pipelined ? ", pipelined" : ", one by one"));
            ScriptedSession s;
            s.Login();
            s.AfterLogin();
            Lines expected;
            for (const auto& [command, reply] : c.Script) {
                s.Peer.Expect(command, reply);
                expected.push_back(command);
            }
            if (c.ServerCloses) {
                s.Peer.Close();
            } else {
                s.Peer.Expect("PWD", "257 \"/\"");
                expected.push_back("PWD");
            }
            s.OpenLoggedIn();
            const Outcome out = AskAll(s.Ftp, c.Names, pipelined);
            EXPECT_EQ(out.Failure, c.Failure);
            EXPECT_EQ(out.Reported, c.Reported);
            if (!c.ServerCloses)
                EXPECT_EQ(s.Ftp.GetRemoteDir(), "/") << "the next command gets its own reply";
            else
                EXPECT_FALSE(s.Ftp.IsConnected());
            EXPECT_EQ(s.ReceivedAfterLogin(), expected);
            for (const auto& m : s.Peer.Mismatches())
                ADD_FAILURE() << m;
        }
    }
}

TEST(RemoteFacts, ATimeThatDoesNotExistFailsAndTheConnectionStaysInStep) {
    // Asked one by one, the batch stops at the bad time. Pipelined, the commands behind it are
    // already on their way: their replies are read and dropped before the failure is passed on.
    ScriptedSession s;
    s.Login();
    s.AfterLogin();
    s.Peer.Expect("SIZE a", "213 1")
        .Expect("MDTM a", "213 20230229000000")
        .Expect("SIZE b", "213 2")
        .Expect("MDTM b", "213 20240101000000")
        .Expect("PWD", "257 \"/pub\"");
    s.OpenLoggedIn();
    const Outcome out = AskAll(s.Ftp, {"a", "b"}, true);
    EXPECT_EQ(out.Failure, "Invalid argument to date encode");
    EXPECT_TRUE(out.Reported.empty());
    EXPECT_EQ(s.Ftp.LastReply.Text, Lines{"20230229000000"}) << "the reply that failed";
    EXPECT_EQ(s.Ftp.GetRemoteDir(), "/pub");
    for (const auto& m : s.Peer.Mismatches())
        ADD_FAILURE() << m;
}

TEST(RemoteFacts, AgainstARealServerTheSameCommandsAndFactsAsAskingOneByOne) {
    // More names than one window holds, some long enough to fill it by bytes first.
    test::PyFtpServer server;
    Lines names;
    for (int i = 0; i < 300; ++i) {
        std::string name = "file " + std::to_string(i) + (i % 7 == 0 ? std::string(180, 'n') : "");
        test::WriteBytes(server.Root() / name, std::string(static_cast<size_t>(i) * 13, 'x'));
    }
    std::filesystem::create_directory(server.Root() / "a folder");
    test::WriteBytes(server.Root() / "empty", "");
    test::DelayRelay relay("127.0.0.1", server.Port());
    TNetFTP ftp;
    ftp.Username = test::PyFtpServer::User;
    ftp.Password = test::PyFtpServer::Password;
    ftp.Passive = true;
    ftp.OpenSession("127.0.0.1", relay.Port());
    ftp.ListDirectory(&names);
    names.push_back("missing");
    ASSERT_EQ(names.size(), 303u);

    auto wire = [&](auto ask) {
        relay.ClearClientLines();
        auto facts = ask();
        ftp.SendNoop(); // the relay has passed on every line before the NOOP's reply came back
        Lines lines = relay.ClientLines();
        EXPECT_EQ(lines.back(), "NOOP");
        lines.pop_back();
        return std::make_pair(lines, facts);
    };
    const auto byName = wire([&] {
        std::vector<TNetRemoteFacts> facts;
        for (const auto& name : names)
            facts.push_back({ftp.GetRemoteSize(name), ftp.GetRemoteModTime(name, false)});
        return facts;
    });
    const auto oneByOne = wire([&] { return ftp.GetRemoteSizesAndTimes(names, false, false); });
    const auto pipelined = wire([&] { return ftp.GetRemoteSizesAndTimes(names, false, true); });

    ASSERT_EQ(byName.first.size(), 2 * names.size());
    EXPECT_EQ(byName.first[0], "SIZE " + names[0]);
    EXPECT_EQ(byName.first[1], "MDTM " + names[0]);
    EXPECT_TRUE(oneByOne.first == byName.first);
    EXPECT_TRUE(pipelined.first == byName.first);
    EXPECT_TRUE(oneByOne.second == byName.second);
    EXPECT_TRUE(pipelined.second == byName.second);
    EXPECT_EQ(byName.second.back().Size, -1);
    EXPECT_EQ(byName.second.back().ModTime, 0);
    ftp.CloseSession();
}

TEST(RemoteFacts, NamesAnsweredBeforeTheServerWentAreReported) {
    // The server answers 70 names in one burst and closes with more of our commands unread,
    // so its system resets the connection: the replies that came before are still read, and
    // the failure is the server's close, as when asked name by name.
    ScriptedSession s;
    s.Login();
    s.AfterLogin();
    Lines names;
    std::string burst;
    for (int i = 0; i < 100; ++i) {
        names.push_back("n" + std::to_string(i) + std::string(40, 'x'));
        if (i < 70)
            burst += "213 " + std::to_string(i) + "\r\n550 no\r\n";
    }
    for (size_t k = 0; k < 141; ++k)
        s.Peer.Expect((k % 2 ? "MDTM " : "SIZE ") + names[k / 2]);
    s.Peer.SendRaw(burst).Close();
    s.OpenLoggedIn();
    const Outcome out = AskAll(s.Ftp, names, true);
    EXPECT_EQ(out.Failure, "Connection Closed Gracefully.");
    ASSERT_EQ(out.Reported.size(), 70u);
    EXPECT_EQ(out.Reported.back().second.Size, 69);
    EXPECT_FALSE(s.Ftp.IsConnected());
    // The connection's end is announced once; the session closes it itself, so the log says
    // "Disconnecting." first where an orderly close from the server shows "Disconnected." only.
    EXPECT_EQ(s.Events, (Lines{"Disconnecting.", "OnDisconnected", "Disconnected."}));
    for (const auto& m : s.Peer.Mismatches())
        ADD_FAILURE() << m;
}
