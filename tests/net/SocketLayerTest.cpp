/*
 * Tests the layer under the connection. It checks how errno values become numbered socket errors
 * with texts, how TNetStack tells apart and resolves addresses, and how TNetSocketHandle binds
 * within a port range, waits for data and reports a refused connect. FreePortBlock finds
 * consecutive ports that bind on loopback, and Occupy keeps one of them taken; together they set
 * up the range tests.
 */
#include "net/Errors.h"
#include "net/SocketErrors.h"
#include "net/SocketHandle.h"
#include "net/Stack.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <future>
#include <netinet/in.h>

using namespace lumatrove;

TEST(SocketErrors, TextsAndCodesByCondition) {
    struct {
        int Errno;
        const char* Message;
    } const cases[] = {
        {ECONNREFUSED, "Socket Error # 10061\r\nConnection refused."},
        {ETIMEDOUT, "Socket Error # 10060\r\nConnection timed out."},
        {ECONNRESET, "Socket Error # 10054\r\nConnection reset by peer."},
        {EPIPE, "Socket Error # 10054\r\nConnection reset by peer."},
        {EADDRINUSE, "Socket Error # 10048\r\nAddress already in use."},
        {EHOSTUNREACH, "Socket Error # 10065\r\nNo route to host."},
        {ENETUNREACH, "Socket Error # 10051\r\nNetwork is unreachable."},
        {ENOTSOCK, "Socket Error # 10038\r\nSocket operation on non-socket."},
        {ENOTEMPTY, "Socket Error # 10066\r\nDirectory not empty"},
    };
    // SocketErrorCode turns an errno into a number, and TranslateSocketError prints it as "Socket
    // Error # <number>\r\n<text>". ECONNRESET and EPIPE share 10054, and a number with no known
    // text keeps only the first line, as 10093 shows.
    for (const auto& c : cases)
        EXPECT_EQ(TranslateSocketError(SocketErrorCode(c.Errno)), c.Message) << c.Errno;
    EXPECT_EQ(TranslateSocketError(11001), "Socket Error # 11001\r\nHost not found.");
    EXPECT_EQ(TranslateSocketError(10093), "Socket Error # 10093\r\n");
    // RaiseErrno picks the exception type by errno, not only the text.
    EXPECT_THROW(RaiseErrno(ENOTSOCK), ENetNotASocket);
}

// IsIP accepts only four dot-separated decimal parts of 0 to 255, with leading zeros allowed. An
// empty, signed or non-digit part fails, and so does any count other than four.
TEST(Stack, NumericIPv4Test) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},  {"255.255.255.255", true}, {"0.0.0.0", true},
        {"001.2.3.4", true},  {"256.1.1.1", false},      {"1.2.3", false},
        {"1.2.3.4.5", false}, {"1.2.3.", false},         {"a.b.c.d", false},
        {"", false},          {"1..2.3", false},         {"-1.2.3.4", false},
    };
    for (const auto& [text, numeric] : cases)
        EXPECT_EQ(TNetStack::IsIP(text), numeric) << text;
}

TEST(Stack, Resolution) {
    auto& stack = TNetStack::Instance();
    for (const char* name : {"localhost", "LOCALHOST", "LocalHost"})
        EXPECT_EQ(stack.ResolveHost(name, TNetIPVersion::Net_IPv4), "127.0.0.1") << name;
    EXPECT_EQ(stack.ResolveHost("10.1.2.3", TNetIPVersion::Net_IPv4), "10.1.2.3");
    EXPECT_EQ(stack.ResolveHost("127.1", TNetIPVersion::Net_IPv4), "127.0.0.1")
        << "not numeric by our test, so the system's resolver reads it";
    // IPv6 results are written as eight groups with no :: shortening, in lower case and without
    // leading zeros, so "0BC" becomes "bc".
    EXPECT_EQ(stack.ResolveHost("::1", TNetIPVersion::Net_IPv6), "0:0:0:0:0:0:0:1");
    EXPECT_EQ(stack.ResolveHost("fe80::a:0BC", TNetIPVersion::Net_IPv6), "fe80:0:0:0:0:0:a:bc");

    // The addresses a connection tries: literals and localhost as one address of their
    // family, with or without the brackets of an IPv6 literal.
    using A = TNetStack::TAddress;
    const auto v4 = TNetIPVersion::Net_IPv4, v6 = TNetIPVersion::Net_IPv6;
    EXPECT_EQ(stack.ResolveAll("10.1.2.3", v4), (std::vector<A>{{"10.1.2.3", v4}}));
    EXPECT_EQ(stack.ResolveAll("localhost", v4), (std::vector<A>{{"127.0.0.1", v4}}));
    // An IPv6 literal yields an IPv6 address even when IPv4 is asked for, and its brackets are
    // dropped.
    for (const char* literal : {"::1", "[::1]"})
        EXPECT_EQ(stack.ResolveAll(literal, v4), (std::vector<A>{{"0:0:0:0:0:0:0:1", v6}}));
    EXPECT_THROW(stack.ResolveAll("no-such-host.invalid", v4), ENetSocketError);
    try {
        stack.ResolveHost("no-such-host.invalid", TNetIPVersion::Net_IPv4);
        FAIL() << "expected a failure";
    } catch (const ENetSocketError& e) {
        EXPECT_EQ(e.LastError(), 11001);
        EXPECT_EQ(std::string(e.what()), "Socket Error # 11001\r\nHost not found.");
    }
}

namespace {

// `count` consecutive free loopback ports, highest last.
int FreePortBlock(int count) {
    // Bases step by 7 from 42000 to below 60000, and a base is returned once a probe socket binds
    // each of its ports.
    for (int base = 42000; base < 60000; base += 7) {
        bool free = true;
        for (int p = base; p < base + count && free; ++p) {
            // A new probe for each port, ended with its iteration.
            TNetSocketHandle probe;
            probe.AllocateSocket();
            probe.IP = "127.0.0.1";
            probe.Port = p;
            try {
                probe.BindSocket();
            } catch (const ENetException&) {
                free = false;
            }
        }
        if (free)
            return base;
    }
    throw std::runtime_error("no free port block");
}

void Occupy(TNetSocketHandle& handle, int port) {
    handle.AllocateSocket();
    handle.IP = "127.0.0.1";
    handle.Port = port;
    handle.BindSocket();
    // Bound and listening on loopback, so a later bind of the same port fails.
    handle.ListenSocket(1);
}

} // namespace

TEST(SocketHandle, BindPicksTheHighestFreePortOfARange) {
    const int low = FreePortBlock(3);
    const int high = low + 2;
    TNetSocketHandle taken[3];
    // Only the top port is taken, so the bind must land on low + 1.
    Occupy(taken[2], high);

    TNetSocketHandle handle;
    handle.AllocateSocket();
    handle.IP = "127.0.0.1";
    handle.ClientPortMin = low;
    handle.ClientPortMax = high;
    handle.BindSocket();
    // BindSocket writes the port it got back into Port.
    EXPECT_EQ(handle.Port, low + 1);
    handle.CloseSocket();

    Occupy(taken[1], low + 1);
    Occupy(taken[0], low);
    handle.AllocateSocket();
    // Port still holds low + 1 from the bind above, and it is cleared so the range is used again.
    handle.Port = 0;
    try {
        handle.BindSocket();
        FAIL() << "expected a failure";
    } catch (const ENetCanNotBindPortInRange& e) {
        EXPECT_EQ(std::string(e.what()), "Can not bind in port range (" + std::to_string(low) +
                                             " - " + std::to_string(high) + ")");
    }

    handle.Port = 0;
    // A minimum above the maximum is rejected, and the message keeps the two in the order given.
    handle.ClientPortMin = high;
    handle.ClientPortMax = low;
    try {
        handle.BindSocket();
        FAIL() << "expected a failure";
    } catch (const ENetInvalidPortRange& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid Port Range (" + std::to_string(high) + " - " +
                                             std::to_string(low) + ")");
    }

    // With no range, the single Port is bound, and a port already in use fails with a plain bind
    // error.
    handle.ClientPortMin = handle.ClientPortMax = 0;
    handle.Port = high;
    EXPECT_THROW(handle.BindSocket(), ENetCouldNotBindSocket);
}

TEST(SocketHandle, PortZeroGetsAPortOfTheSystemsChoice) {
    TNetSocketHandle handle;
    handle.AllocateSocket();
    handle.BindSocket();
    // The system's choice is written back to Port. Once the socket is bound, the IP version can no
    // longer change.
    EXPECT_GT(handle.Port, 0);
    EXPECT_THROW(handle.SetIPVersion(TNetIPVersion::Net_IPv6), ENetCannotSetIPVersionWhenConnected);
}

TEST(SocketHandle, WaitReadable) {
    // Should a zero wait block for ever, the server ends it with a second byte long after the
    // check was due: the fault then shows as a wrong answer instead of a hung test.
    std::promise<void> checked;
    // Shared so the lambda can be copied. The server sends one byte at once, and a second only if
    // the check has not happened within 20 s.
    test::LoopbackServer server([done = checked.get_future().share()](int fd) {
        test::SendAll(fd, "x");
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
            test::SendAll(fd, "y");
        test::ReceiveAll(fd);
    });
    TNetSocketHandle handle;
    handle.AllocateSocket();
    handle.SetPeer("127.0.0.1", server.Port(), TNetIPVersion::Net_IPv4);
    handle.Connect();
    EXPECT_EQ(handle.PeerPort, server.Port());
    EXPECT_TRUE(handle.WaitReadable(-2)) << "waits until the byte is there";
    char byte = 0;
    EXPECT_EQ(handle.Receive(&byte, 1), 1u);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(handle.WaitReadable(0)) << "0 looks and returns at once";
    checked.set_value();
    // A look that does not wait takes microseconds; the bound leaves room for a loaded machine
    // and still fails a wait of seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    handle.CloseSocket();
    // Once closed, the handle throws on a wait instead of answering false.
    EXPECT_THROW(handle.WaitReadable(0), ENetConnClosedGracefully);
}

TEST(SocketHandle, RefusedConnectIsCode10061) {
    int port = 0;
    ::close(test::ListenLoopback(1, port)); // a port that nobody listens on any more
    constexpr int TimeOut = 10000;
    // 0 and a 10-second limit take the two connect paths, and both must report the same number and
    // text, and quickly.
    for (int timeout : {0, TimeOut}) {
        TNetSocketHandle handle;
        handle.AllocateSocket();
        handle.SetPeer("127.0.0.1", port, TNetIPVersion::Net_IPv4);
        auto started = std::chrono::steady_clock::now();
        try {
            handle.Connect(timeout);
            FAIL() << "expected a failure";
        } catch (const ENetSocketError& e) {
            EXPECT_EQ(e.LastError(), 10061);
            EXPECT_EQ(std::string(e.what()), "Socket Error # 10061\r\nConnection refused.");
        }
        // A refusal on loopback comes back at once; waiting out the time-out is the fault.
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::milliseconds(TimeOut / 2))
            << timeout;
    }
}
