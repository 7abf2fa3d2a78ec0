#pragma once
// A scripted FTP server in the test process, for exact wire order and hostile replies.
//
//   ScriptedFtpPeer peer;
//   peer.Send("220 ready")
//       .Expect("USER bob", "331 password please")
//       .Expect("PASS secret", "230 welcome")
//       .Expect("FEAT", "211-Features:\n MDTM\n211 End");
//   peer.Start();                       // listens on 127.0.0.1:peer.Port()
//   ... the session talks to it ...
//   EXPECT_EQ(peer.Received(), (Lines{"USER bob", "PASS secret", "FEAT"}));
//   EXPECT_TRUE(peer.Mismatches().empty());
//
// Replies are lines separated by "\n", each sent followed by CR LF. Expect() with an empty
// command accepts any line. SendRaw() sends bytes exactly as given; Close() closes the control
// connection; Stall() stops answering (lines are still recorded). Once the script has run out,
// every further line is recorded and answered "500 Not in the script.".
//
// Data connections: ExpectPasv() opens a data listener and answers 227 with its port;
// ExpectPort() takes the client's PORT address. DataSend(), DataReceive() and DataStall() then
// accept (passive) or make (active) the data connection: send bytes and close, read until the
// client closes (see DataReceived()), or hold it open without a byte; DataHold() holds it
// without reading. DataConnectFrom() makes
// an active connection from another local address and reports whether the client closed it.
//
//   peer.ExpectPasv().Expect("RETR a.txt", "150 Opening").DataSend("hello").Send("226 Done");
//
// TLS: StartTls() makes the server's handshake on the control connection (after a 234, or
// first of all for implicit TLS); every later line crosses encrypted. DataTls() makes every
// later data connection a TLS one, ended with close_notify; DataSendCut() sends over it and
// cuts the connection without one. ReceivedInClear() holds the lines that came unencrypted.

#include "ScriptedTls.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumatrove::test {

class ScriptedFtpPeer {
public:
    ScriptedFtpPeer();
    ~ScriptedFtpPeer();
    ScriptedFtpPeer(const ScriptedFtpPeer&) = delete;
    ScriptedFtpPeer& operator=(const ScriptedFtpPeer&) = delete;

    int Port() const { return ListenPort; }

    // Sends reply lines without waiting for a command (a greeting, a second reply).
    ScriptedFtpPeer& Send(const std::string& lines);
    ScriptedFtpPeer& SendRaw(const std::string& bytes);
    // Waits for one command line; `command` empty accepts any line.
    ScriptedFtpPeer& Expect(const std::string& command, const std::string& replyLines = {});
    ScriptedFtpPeer& Close();
    ScriptedFtpPeer& Stall();
    // From the test, while the script stalls: sends `bytes`, then ends the control
    // connection (a server giving up on an idle client).
    void Hangup(const std::string& bytes = {});

    // 227 with this peer's data port; `host` is the address the reply announces.
    ScriptedFtpPeer& ExpectPasv(const std::string& host = "127,0,0,1");
    // PASV that comes before the reply still owed for the transfer before it: `owed` is sent
    // first, then the 227, as a server sends both once it reads the command.
    ScriptedFtpPeer& ExpectPasvAfter(const std::string& owed);
    ScriptedFtpPeer& ExpectPort();
    ScriptedFtpPeer& DataSend(const std::string& bytes);
    // Sends `bytes` `times` times over one data connection, or until the client closes it: a
    // server that sends without end, without the test holding all of it in memory.
    ScriptedFtpPeer& DataSendRepeated(const std::string& bytes, size_t times);
    ScriptedFtpPeer& DataReceive();
    ScriptedFtpPeer& DataStall();
    // Accepts or makes the data connection and never reads from it, so the client's sends
    // stall once the buffers are full; ends when the peer is destroyed.
    ScriptedFtpPeer& DataHold();
    ScriptedFtpPeer& DataConnectFrom(const std::string& localAddress);
    ScriptedFtpPeer& StartTls();
    ScriptedFtpPeer& DataTls();
    ScriptedFtpPeer& DataSendCut(const std::string& bytes);
    // The fingerprint of the certificate StartTls shows; empty before StartTls is scripted.
    std::string TlsFingerprint() const;

    std::string DataReceived() const;
    bool ForeignConnectionClosed() const { return ForeignClosed; }

    // Starts serving one control connection.
    void Start();

    std::vector<std::string> Received() const;
    std::vector<std::string> ReceivedInClear() const;
    // "expected X, got Y" for every line that differed from the script.
    std::vector<std::string> Mismatches() const;
    // Waits until the client has closed the control connection (or `ms` passed).
    bool WaitClosed(int ms = 5000);

private:
    struct Step {
        enum Kind {
            SendBytes,
            ExpectLine,
            CloseConnection,
            StallConnection,
            ExpectPasvLine,
            ExpectPortLine,
            DataSendBytes,
            DataReceiveBytes,
            DataStallConnection,
            DataHoldConnection,
            DataForeignConnect,
            StartControlTls,
            DataTlsOn,
            DataSendCutBytes,
        } Type;
        std::string Text;      // bytes to send, or the expected line
        std::string Reply;     // bytes sent after an expected line
        size_t Times = 1;      // how often a data connection sends Text
        std::string Owed = {}; // lines sent before a 227
    };
    void Serve();
    bool ReadLine(int fd, std::string& line);
    void Record(const std::string& line);
    bool RunStep(int fd, const Step& step);
    int OpenData(); // the data connection of the current transfer, or -1
    bool ControlSend(int fd, const std::string& bytes);

    std::vector<Step> Script;
    int Listener = -1;
    int ListenPort = 0;
    std::atomic<int> Control{-1};
    std::atomic<bool> Stopping{false};
    std::atomic<bool> Closed{false};
    std::string Pending; // bytes read but not yet split into lines
    mutable std::mutex Lock;
    std::vector<std::string> Lines;
    std::vector<std::string> ClearLines;
    std::unique_ptr<ScriptedTlsContext> Tls;
    SSL* ControlSsl = nullptr;
    bool DataOverTls = false;
    std::vector<std::string> Differences;
    std::thread Worker;
    int DataListener = -1;
    std::string ActiveHost;
    int ActivePort = 0;
    std::atomic<int> DataFd{-1};
    std::string DataBytes;
    std::atomic<bool> ForeignClosed{false};
};

// Reply lines joined with "\n", as Send and Expect take them.
std::string ReplyLines(const std::vector<std::string>& lines);

} // namespace lumatrove::test
