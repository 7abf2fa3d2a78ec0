/*
 * Drives TNetTCPClient through connects and disconnects against loopback servers and compares the
 * texts it reports, in order, with each case. HeldServer keeps the accepted socket open until
 * Release. Client records events through EventLog and adds its own "OnDisconnected" line, so the
 * handler's place among the status texts is checked too. Tests that wait for a peer's close poll
 * IsConnected against a ten-second deadline instead of hanging.
 */
#include "EventLog.h"
#include "net/Errors.h"
#include "net/TCPConnection.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace lumatrove;
using Lines = std::vector<std::string>;

namespace {

// A server that waits until the test lets it go, so the connection stays open meanwhile.
struct HeldServer {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Released = false;
    // The session blocks until Released is true. Lock, Changed and Released are declared before
    // Server, so they are built before its session can run and destroyed after it.
    test::LoopbackServer Server{[this](int) {
        std::unique_lock hold(Lock);
        Changed.wait(hold, [this] { return Released; });
    }};
    void Release() {
        // Setting the flag under the lock keeps a session that is between its check and its wait
        // from missing the notify.
        std::lock_guard hold(Lock);
        Released = true;
        Changed.notify_all();
    }
    // Release runs before any member is destroyed, so a waiting session is woken while Server
    // still exists.
    ~HeldServer() { Release(); }
};

struct Client {
    TNetTCPClient Connection;
    test::EventLog Events;
    int Disconnects = 0;
    explicit Client(const std::string& host, int port, int timeout = 0) {
        Events.Watch(Connection);
        Connection.Host = host;
        Connection.Port = port;
        Connection.ConnectTimeout = timeout;
        Connection.OnDisconnected = [this](TNetTCPConnection*) {
            ++Disconnects;
            Events.Lines.push_back("OnDisconnected");
        };
    }
};

} // namespace

// A numeric address skips the resolving text, but "127.1" is not four parts, so it is resolved
// like a name. Each host runs with and without a connect time-out, which are the two connect
// paths.
TEST(Connection, StatusOrderByKindOfHost) {
    struct {
        const char* Host;
        Lines Expected;
    } const cases[] = {
        {"127.0.0.1", {"Connecting to 127.0.0.1.", "Connected."}},
        {"LocalHost", {"Resolving hostname LocalHost.", "Connecting to 127.0.0.1.", "Connected."}},
        {"127.1", {"Resolving hostname 127.1.", "Connecting to 127.0.0.1.", "Connected."}},
    };
    for (const auto& c : cases) {
        for (int timeout : {0, 5000}) {
            HeldServer server;
            Client client(c.Host, server.Server.Port(), timeout);
            client.Connection.Connect();
            EXPECT_EQ(client.Events.Lines, c.Expected) << c.Host << " " << timeout;
            EXPECT_TRUE(client.Connection.IsConnected());
            client.Connection.Disconnect();
        }
    }
}

TEST(Connection, DisconnectReportsThenIsQuiet) {
    HeldServer server;
    Client client("127.0.0.1", server.Server.Port());
    client.Connection.Connect();
    EXPECT_THROW(client.Connection.Connect(), ENetAlreadyConnected);
    client.Events.Lines.clear();
    client.Connection.Disconnect();
    client.Connection.Disconnect();
    // The second Disconnect adds nothing, and the handler fires once, between the two status
    // texts.
    EXPECT_EQ(client.Events.Lines, (Lines{"Disconnecting.", "OnDisconnected", "Disconnected."}));
    EXPECT_FALSE(client.Connection.IsConnected());
}

TEST(Connection, PeerCloseIsFoundByIsConnectedAndTheHandlerIsReused) {
    HeldServer server;
    Client client("127.0.0.1", server.Server.Port());
    client.Connection.Connect();
    // Kept to show that the reconnect below reuses this handler object.
    auto* handler = client.Connection.IOHandler();
    server.Release();
    client.Events.Lines.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.Connection.IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The connection's owner learns of the end once, whoever found it.
    EXPECT_EQ(client.Events.Lines, (Lines{"Disconnected.", "OnDisconnected"}));
    client.Connection.Disconnect();
    EXPECT_FALSE(client.Connection.IsConnected());
    EXPECT_EQ(client.Events.Lines, (Lines{"Disconnected.", "OnDisconnected"}))
        << "a later Disconnect says nothing";

    HeldServer second;
    client.Connection.Port = second.Server.Port();
    client.Connection.Connect();
    EXPECT_EQ(client.Connection.IOHandler(), handler);
    EXPECT_TRUE(client.Connection.IsConnected());
    // Only the close found by IsConnected was counted; the later Disconnect and the reconnect add
    // none.
    EXPECT_EQ(client.Disconnects, 1);
}

TEST(Connection, UnreadBytesFromAPeerThatHasGoneDoNotKeepItConnected) {
    // The server's last words arrive and it closes; nobody reads them.
    HeldServer server;
    Client client("127.0.0.1", server.Server.Port());
    client.Connection.Connect();
    test::LoopbackServer goodbye([](int fd) { test::SendAll(fd, "421 bye\r\n"); });
    client.Connection.Port = goodbye.Port();
    // Port now names goodbye, and this Disconnect from the held server is the first of the two
    // counted.
    client.Connection.Disconnect();
    client.Connection.Connect();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.Connection.IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The close is found although the "421 bye" line was never read.
    EXPECT_FALSE(client.Connection.IsConnected());
    EXPECT_GT(client.Connection.IOHandler()->InputBuffer()->Size(), 0u) << "still unread";
    EXPECT_EQ(client.Disconnects, 2);
    HeldServer again;
    client.Connection.Port = again.Server.Port();
    EXPECT_NO_THROW(client.Connection.Connect()) << "a new connection at once";
}

TEST(Connection, WholeLinesLeftUnreadByAPeerThatHasGoneAreReportedBeforeTheClose) {
    test::LoopbackServer goodbye(
        [](int fd) { test::SendAll(fd, "421 Timeout.\r\n421-more\nhalf a line"); });
    Client client("127.0.0.1", goodbye.Port());
    client.Connection.Connect();
    client.Events.Lines.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.Connection.IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // "\r\n" and a bare "\n" both end a line, and each whole line is reported as a status text
    // before the close texts.
    EXPECT_EQ(client.Events.Lines,
              (Lines{"421 Timeout.", "421-more", "Disconnected.", "OnDisconnected"}))
        << "a part line is its reader's";
}

TEST(Connection, RefusalIsReportedAtOnceAndLeavesNoHandler) {
    // Binding a port and closing its listener leaves a loopback port that refuses connects.
    int port = 0;
    ::close(test::ListenLoopback(1, port));
    constexpr int TimeOut = 30000;
    Client client("127.0.0.1", port, TimeOut);
    auto started = std::chrono::steady_clock::now();
    try {
        client.Connection.Connect();
        FAIL() << "expected a failure";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 10061);
        EXPECT_EQ(std::string(e.what()), "Socket Error # 10061\r\nConnection refused.");
    }
    // A refusal on loopback comes back at once; waiting out the time-out is the fault, and a
    // third of it is a bound that a loaded machine still meets.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(TimeOut / 3));
    // After a refusal there is only the connecting text: neither "Connected." nor a handler
    // follows.
    EXPECT_EQ(client.Connection.IOHandler(), nullptr);
    EXPECT_EQ(client.Events.Lines, Lines{"Connecting to 127.0.0.1."});
}

TEST(Connection, ConnectTimesOutAgainstAFullBacklog) {
    int port = 0;
    // A listener with backlog 0 that never accepts, kept open until the test ends so its queue
    // stays full.
    int listener = test::ListenLoopback(0, port);
    // Fill the accept queue: once it is full, further connection attempts go unanswered.
    std::vector<std::unique_ptr<TNetTCPClient>> fillers;
    bool full = false;
    // Fillers that connect are kept in the vector so their queued connections stay. The first 300
    // ms time-out shows the queue is full, and 16 tries bound the search.
    for (int i = 0; i < 16 && !full; ++i) {
        auto filler = std::make_unique<TNetTCPClient>();
        filler->Host = "127.0.0.1";
        filler->Port = port;
        filler->ConnectTimeout = 300;
        try {
            filler->Connect();
            fillers.push_back(std::move(filler));
        } catch (const ENetConnectTimeout&) {
            full = true;
        }
    }
    ASSERT_TRUE(full) << "the backlog never filled";

    Client client("127.0.0.1", port, 700);
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Connection.Connect(), ENetConnectTimeout);
    auto waited = std::chrono::steady_clock::now() - started;
    // The connect waited out nearly the whole 700 ms rather than failing early.
    EXPECT_GE(waited, std::chrono::milliseconds(650));
    // Without its own limit the connect would wait for the system's, about two minutes of
    // retries; the bound leaves a loaded machine ample room over the 700 ms.
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(client.Connection.IOHandler(), nullptr);
    ::close(listener);
}

TEST(Connection, NoHostOrPortOpensNoSocketYetReportsConnected) {
    // An empty host or a port of 0 reports "Connected." and fires OnConnected without opening a
    // socket. The handler left behind fails its first read as if the peer had closed.
    for (auto [host, port] : {std::pair{"", 21}, std::pair{"127.0.0.1", 0}}) {
        Client client(host, port);
        bool connected = false;
        client.Connection.OnConnected = [&](TNetTCPClientCustom*) { connected = true; };
        client.Connection.Connect();
        EXPECT_EQ(client.Events.Lines, Lines{"Connected."});
        EXPECT_TRUE(connected);
        EXPECT_THROW(client.Connection.IOHandler()->ReadLn(), ENetConnClosedGracefully);
    }
}

// 65536 is one past the highest port. The failure follows the connecting text and carries the same
// message on both paths, but it is a range error without a time-out and a connect exception with
// one.
TEST(Connection, PortAboveTheRangeFailsAfterConnecting) {
    for (int timeout : {0, 5000}) {
        Client client("127.0.0.1", 65536, timeout);
        try {
            client.Connection.Connect();
            FAIL() << "expected a failure";
        } catch (const ENetException& e) {
            EXPECT_EQ(std::string(e.what()), "Range check error");
            if (timeout == 0) {
                EXPECT_NE(dynamic_cast<const ENetRangeError*>(&e), nullptr);
            } else {
                EXPECT_NE(dynamic_cast<const ENetConnectException*>(&e), nullptr);
            }
        }
        EXPECT_EQ(client.Events.Lines, Lines{"Connecting to 127.0.0.1."});
        EXPECT_FALSE(client.Connection.IsConnected());
    }
}

TEST(Connection, UnknownHostAndMissingHandler) {
    Client client("no-such-host.invalid", 21);
    try {
        client.Connection.Connect();
        FAIL() << "expected a failure";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 11001);
    }
    EXPECT_EQ(client.Events.Lines, Lines{"Resolving hostname no-such-host.invalid."});
    // A name that does not resolve gives 11001 after only the resolving text and leaves no
    // handler, which RequireIOHandler reports.
    try {
        client.Connection.RequireIOHandler();
        FAIL() << "expected a failure";
    } catch (const ENetNotConnected& e) {
        EXPECT_EQ(std::string(e.what()), "Not connected.");
    }
}
