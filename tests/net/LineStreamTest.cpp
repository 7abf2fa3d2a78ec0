/*
 * Tests reading lines and streams from a TNetTCPClient's IO handler, and writing to it. A Session
 * starts a loopback server that runs the given function on the accepted socket, connects, and only
 * then watches events, so the recorded lines hold just the test's own calls; its destructor
 * disconnects. SendThenHold keeps the server's side open after its bytes, so reads end by data or
 * time-out rather than by a close.
 */
#include "EventLog.h"
#include "net/Errors.h"
#include "net/Streams.h"
#include "net/TCPConnection.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>

using namespace lumatrove;
using Lines = std::vector<std::string>;
using test::LoopbackServer;
using test::ReceiveAll;
using test::SendAll;

namespace {

// A connection to a loopback server that runs `session`; events are recorded.
struct Session {
    LoopbackServer Server;
    TNetTCPClient Connection;
    test::EventLog Events;

    explicit Session(std::function<void(int)> session) : Server(std::move(session)) {
        Connection.Host = "127.0.0.1";
        Connection.Port = Server.Port();
        // Connecting before Watch keeps the connect's status texts out of Lines, which tests
        // expect to be empty.
        Connection.Connect();
        Events.Watch(Connection);
    }
    ~Session() { Connection.Disconnect(); }
    TNetIOHandler& IO() { return *Connection.IOHandler(); }
};

// Sends `bytes`, then waits until the client goes.
auto SendThenHold(std::string bytes) {
    return [bytes = std::move(bytes)](int fd) {
        SendAll(fd, bytes);
        ReceiveAll(fd);
    };
}

} // namespace

TEST(ReadLn, LineEndsAndLimits) {
    // 16384 bytes is the longest line ReadLn returns whole, and the 16385 unended 'b's exceed it.
    const std::string longest(16384, 'a');
    Session s(SendThenHold("one\r\ntwo\nthr\ree\r\n" + longest + "\n\r\n   \r\n\t x y \t\r\n" +
                           std::string(16385, 'b')));
    EXPECT_EQ(s.IO().ReadLn(), "one");
    EXPECT_EQ(s.IO().ReadLn(), "two");
    EXPECT_EQ(s.IO().ReadLn(), "thr\ree") << "a CR inside a line stays";
    EXPECT_EQ(s.IO().ReadLn(), longest);
    // Skips the empty and all-space lines, then trims the spaces and tabs around "x y".
    EXPECT_EQ(s.IO().ReadNonBlankLn(), "x y");
    EXPECT_THROW(s.IO().ReadLn(), ENetReadLnMaxLineLengthExceeded);
    EXPECT_EQ(s.IO().InputBuffer()->Size(), 16385u) << "the buffer keeps its bytes";
    s.IO().MaxLineAction = TNetMaxLineAction::maSplit;
    // When split, the overlong line comes out as its first 16384 bytes, and ReadLnSplit tells of
    // the cut.
    EXPECT_EQ(s.IO().ReadLn(), std::string(16384, 'b'));
    EXPECT_TRUE(s.IO().ReadLnSplit());
    EXPECT_TRUE(s.Events.Lines.empty()) << "reading lines outside a bracket reports no work";
}

TEST(ReadLn, PeerCloseWithAPartialLine) {
    Session lines([](int fd) { SendAll(fd, "ab"); });
    // The unended "ab" is lost to ReadLn at the close, but it is kept by a read that runs until
    // the close.
    EXPECT_THROW(lines.IO().ReadLn(), ENetConnClosedGracefully);

    Session stream([](int fd) { SendAll(fd, "ab"); });
    TNetMemoryStream into;
    stream.IO().ReadStream(into, -1, true);
    EXPECT_EQ(into.Data(), "ab");
}

TEST(ReadLn, Timeouts) {
    Session s(SendThenHold(""));
    s.IO().ReadTimeout = 150;
    EXPECT_THROW(s.IO().ReadLn(), ENetReadTimeout);
    auto started = std::chrono::steady_clock::now();
    // With a time-out of its own, ReadLn returns an empty string and sets ReadLnTimedOut instead
    // of throwing, after waiting about the full 100 ms.
    EXPECT_EQ(s.IO().ReadLn({}, 100), "");
    EXPECT_TRUE(s.IO().ReadLnTimedOut());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(90));
}

TEST(ReadStream, DownloadInPiecesReportsRunningTotals) {
    Session s([](int fd) {
        for (int i = 0; i < 3; ++i) {
            SendAll(fd, std::string(40000, static_cast<char>('a' + i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    TNetMemoryStream into;
    s.IO().ReadStream(into, -1, true);
    ASSERT_EQ(into.Data().size(), 120000u);
    EXPECT_EQ(into.Data().substr(39999, 2), "ab");
    const auto& lines = s.Events.Lines;
    ASSERT_GE(lines.size(), 4u);
    // A read until the close has no size to announce, so begin carries 0. Each work event is a
    // running total, checked to rise, and the last is 120000.
    EXPECT_EQ(lines.front(), "read begin 0");
    EXPECT_EQ(lines[lines.size() - 2], "read 120000");
    EXPECT_EQ(lines.back(), "read end");
    int64_t previous = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        int64_t total = std::stoll(lines[i].substr(5));
        EXPECT_GT(total, previous);
        previous = total;
    }
}

TEST(ReadStream, EmptyDownloadAndEarlyCloseOfACountedRead) {
    Session empty([](int) {});
    TNetMemoryStream nothing;
    empty.IO().ReadStream(nothing, -1, true);
    EXPECT_EQ(nothing.Size(), 0);
    // An empty download still brackets its work with begin and end, with no work event between
    // them.
    EXPECT_EQ(empty.Events.Lines, (Lines{"read begin 0", "read end"}));

    Session early([](int fd) { SendAll(fd, std::string(100, 'z')); });
    TNetMemoryStream part;
    // A counted read cut short by the close throws, yet it still ends its work bracket.
    EXPECT_THROW(early.IO().ReadStream(part, 1000, false), ENetConnClosedGracefully);
    EXPECT_EQ(part.Data(), std::string(100, 'z')) << "cut to what arrived";
    EXPECT_EQ(early.Events.Lines.front(), "read begin 1000");
    EXPECT_EQ(early.Events.Lines.back(), "read end");
}

// A file takes a download straight from the socket; what arrived with an earlier line goes in
// first, a resumed file grows behind its old bytes, and work comes in pieces of at most 32 KiB.
TEST(ReadStream, IntoAFile) {
    std::string data(200000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 13 + i / 256);
    struct Case {
        const char* Name;
        std::string Before; // already in the file, the position at its end
        int64_t Count;      // -1: until the peer closes
    };
    for (const Case& c : {Case{"new file", "", -1}, Case{"resumed", "old bytes", -1},
                          Case{"counted", "", 150000}}) {
        SCOPED_TRACE(c.Name);
        test::TempFolder folder;
        test::WriteBytes(folder / "f", c.Before);
        Session s([&](int fd) {
            // Sending the first 5000 bytes with the line lets them reach the input buffer along
            // with it, while the pause holds back the rest.
            SendAll(fd, "150 here\r\n" + data.substr(0, 5000));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SendAll(fd, data.substr(5000));
        });
        EXPECT_EQ(s.IO().ReadLn(), "150 here");
        {
            // Seeking to Size puts the new bytes behind any old ones, and the enclosing scope
            // closes the file before it is read back.
            TNetFileStream file(folder / "f", TNetFileStream::TMode::OpenReadWrite);
            file.Seek(file.Size());
            s.IO().ReadStream(file, c.Count, c.Count < 0);
        }
        const auto expected = c.Before + data.substr(0, c.Count < 0 ? data.size() : c.Count);
        EXPECT_TRUE(test::ReadBytes(folder / "f") == expected);
        const auto& lines = s.Events.Lines;
        ASSERT_GE(lines.size(), 3u);
        // The last count covers this read only, not the file's old bytes.
        EXPECT_EQ(lines[lines.size() - 2],
                  "read " + std::to_string(expected.size() - c.Before.size()));
        int64_t previous = 0;
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            int64_t total = std::stoll(lines[i].substr(5));
            EXPECT_GT(total, previous);
            EXPECT_LE(total - previous, 32768);
            previous = total;
        }
    }
}

TEST(ReadStream, IntoAFileThatCannotGrow) {
    test::TempFolder folder;
    Session s(SendThenHold(std::string(300000, 'x')));
    TNetFileStream file(folder / "f", TNetFileStream::TMode::Create);
    // Set after the file is created, the limit caps it at 100000 bytes while 300000 are sent.
    test::FileSizeLimit limit(100000);
    EXPECT_THROW(s.IO().ReadStream(file, -1, true), std::system_error);
    // The read still closes its bracket when the write fails.
    EXPECT_EQ(s.Events.Lines.back(), "read end");
    EXPECT_LE(std::filesystem::file_size(folder / "f"), 100000u);
}

TEST(WriteStream, ReportsWriteWorkButLinesDoNot) {
    std::string received;
    {
        Session s([&](int fd) { received = ReceiveAll(fd); });
        s.IO().WriteLn("NOOP");
        EXPECT_TRUE(s.Events.Lines.empty());

        std::string data(100000, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7);
        TNetMemoryStream source(data);
        s.IO().WriteStream(source);
        const auto& lines = s.Events.Lines;
        EXPECT_EQ(lines.front(), "write begin 100000");
        EXPECT_EQ(lines[lines.size() - 2], "write 100000");
        EXPECT_EQ(lines.back(), "write end");

        TNetMemoryStream shortSource("12345");
        EXPECT_THROW(s.IO().WriteStream(shortSource, 10), ENetNoDataToRead);
        // Asking 10 bytes of a 5-byte source throws, yet the bracket still closes.
        EXPECT_EQ(s.Events.Lines.back(), "write end");
    }
    // Leaving the block disconnects, so the server's ReceiveAll can end and fill received. The
    // total shows that the short source's 5 bytes went out before it failed.
    ASSERT_EQ(received.size(), 6u + 100000u + 5u);
    EXPECT_EQ(received.substr(0, 6), "NOOP\r\n");
    // The stream's last byte sits at 6 + 99999, after "NOOP\r\n".
    EXPECT_EQ(static_cast<unsigned char>(received[6 + 99999]), (99999 * 7) & 0xFF);
}
