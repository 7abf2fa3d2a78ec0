/*
 * Plays a fake FTP server on loopback that follows a script of steps built with the chainable
 * methods; Start then runs the script on a worker thread over the first control connection. Each
 * step sends bytes, reads and checks one command and answers it, opens a passive or active data
 * connection, or switches to TLS. A step that returns false ends the script and the connection.
 * Commands read are kept in Lines (and in ClearLines while the control connection is unencrypted),
 * mismatches in Differences and data bytes in DataBytes, all under Lock for the test thread. The
 * script must be complete before Start, since the worker reads it without locking.
 */
#include "ScriptedFtpPeer.h"

#include "LoopbackServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <pthread.h>
#include <utility>

namespace lumatrove::test {

namespace {

// Turns LF-separated text into CR LF lines, with CR LF after the last line too: "a\nb" gives
// "a\r\nb\r\n". Empty text gives nothing, so an Expect with no reply sends nothing.
std::string WireLines(const std::string& lines) {
    if (lines.empty())
        return {};
    std::string out;
    size_t start = 0;
    for (;;) {
        auto end = lines.find('\n', start);
        out += lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += "\r\n";
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

} // namespace

// Joins lines with LF only, the form Send and Expect take, with no LF after the last one.
std::string ReplyLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

ScriptedFtpPeer::ScriptedFtpPeer() {
    // The listener is open from construction, so a client that connects before Start waits in the
    // backlog.
    Listener = ListenLoopback(4, ListenPort);
}

// Shutting down the control and data sockets wakes a worker blocked on them, so the join can
// return.
ScriptedFtpPeer::~ScriptedFtpPeer() {
    Stopping = true;
    for (int fd : {Control.load(), DataFd.load()})
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    if (Worker.joinable())
        Worker.join();
    ::close(Listener);
    if (DataListener >= 0)
        ::close(DataListener);
}

ScriptedFtpPeer& ScriptedFtpPeer::ExpectPasv(const std::string& host) {
    Script.push_back({Step::ExpectPasvLine, "PASV", host});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::ExpectPasvAfter(const std::string& owed) {
    // The owed text goes out as lines ahead of the 227 reply, in the same send.
    Script.push_back({Step::ExpectPasvLine, "PASV", "127,0,0,1", 1, owed});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::ExpectPort() {
    // The command text is left empty; RunStep matches PORT steps by the "PORT " prefix.
    Script.push_back({Step::ExpectPortLine, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataSend(const std::string& bytes) {
    return DataSendRepeated(bytes, 1);
}

ScriptedFtpPeer& ScriptedFtpPeer::DataSendRepeated(const std::string& bytes, size_t times) {
    Script.push_back({Step::DataSendBytes, bytes, {}, times});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataReceive() {
    Script.push_back({Step::DataReceiveBytes, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataStall() {
    Script.push_back({Step::DataStallConnection, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataHold() {
    Script.push_back({Step::DataHoldConnection, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::StartTls() {
    // One TLS context is created on first use and shared by the control and data steps.
    if (!Tls)
        Tls = std::make_unique<ScriptedTlsContext>();
    Script.push_back({Step::StartControlTls, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataTls() {
    if (!Tls)
        Tls = std::make_unique<ScriptedTlsContext>();
    Script.push_back({Step::DataTlsOn, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::DataSendCut(const std::string& bytes) {
    Script.push_back({Step::DataSendCutBytes, bytes, {}});
    return *this;
}

std::string ScriptedFtpPeer::TlsFingerprint() const {
    return Tls ? Tls->Fingerprint() : std::string();
}

// Sends through the control TLS session once StartTls has run, and in the clear before that.
bool ScriptedFtpPeer::ControlSend(int fd, const std::string& bytes) {
    return ControlSsl ? TlsSendAll(ControlSsl, bytes) : SendAll(fd, bytes);
}

ScriptedFtpPeer& ScriptedFtpPeer::DataConnectFrom(const std::string& localAddress) {
    Script.push_back({Step::DataForeignConnect, localAddress, {}});
    return *this;
}

std::string ScriptedFtpPeer::DataReceived() const {
    std::lock_guard hold(Lock);
    return DataBytes;
}

namespace {

// When `from` is given, the socket is bound to it (port 0) before connecting, so the peer sees
// that source address. Returns -1 when the connect fails.
int ConnectTo(const std::string& host, int port, const std::string& from = {}) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!from.empty()) {
        ::inet_pton(AF_INET, from.c_str(), &address.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Passive mode: waits about 10 s at most for the client on the listener made by the last PASV,
// takes one connection and closes the listener, so each PASV serves one transfer. Active mode:
// connects to the address from the last PORT. Otherwise -1.
int ScriptedFtpPeer::OpenData() {
    if (DataListener >= 0) {
        pollfd entry{DataListener, POLLIN, 0};
        for (int waited = 0; ::poll(&entry, 1, 20) == 0; waited += 20)
            if (Stopping || waited > 10000)
                return -1;
        int fd = ::accept(DataListener, nullptr, nullptr);
        ::close(DataListener);
        DataListener = -1;
        return fd;
    }
    return ActivePort > 0 ? ConnectTo(ActiveHost, ActivePort) : -1;
}

ScriptedFtpPeer& ScriptedFtpPeer::Send(const std::string& lines) {
    Script.push_back({Step::SendBytes, WireLines(lines), {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::SendRaw(const std::string& bytes) {
    Script.push_back({Step::SendBytes, bytes, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::Expect(const std::string& command,
                                         const std::string& replyLines) {
    Script.push_back({Step::ExpectLine, command, WireLines(replyLines)});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::Close() {
    Script.push_back({Step::CloseConnection, {}, {}});
    return *this;
}

ScriptedFtpPeer& ScriptedFtpPeer::Stall() {
    Script.push_back({Step::StallConnection, {}, {}});
    return *this;
}

void ScriptedFtpPeer::Start() {
    Worker = std::thread([this] { Serve(); });
}

std::vector<std::string> ScriptedFtpPeer::Received() const {
    std::lock_guard hold(Lock);
    return Lines;
}

std::vector<std::string> ScriptedFtpPeer::ReceivedInClear() const {
    std::lock_guard hold(Lock);
    return ClearLines;
}

std::vector<std::string> ScriptedFtpPeer::Mismatches() const {
    std::lock_guard hold(Lock);
    return Differences;
}

// Checks Closed every 5 ms until the deadline and returns its final value.
bool ScriptedFtpPeer::WaitClosed(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Closed;
}

void ScriptedFtpPeer::Record(const std::string& line) {
    std::lock_guard hold(Lock);
    Lines.push_back(line);
    if (!ControlSsl)
        ClearLines.push_back(line);
}

bool ScriptedFtpPeer::ReadLine(int fd, std::string& line) {
    for (;;) {
        // Lines already in Pending are handed out before more is read, so several commands that
        // arrive in one read come back one at a time, each without its CR LF.
        auto end = Pending.find("\r\n");
        if (end != std::string::npos) {
            line = Pending.substr(0, end);
            Pending.erase(0, end + 2);
            return true;
        }
        char buffer[4096];
        const long n = ControlSsl ? TlsReceive(ControlSsl, buffer, sizeof buffer)
                                  : ::recv(fd, buffer, sizeof buffer, 0);
        // End of stream or an error returns false, which ends the script.
        if (n <= 0)
            return false;
        Pending.append(buffer, static_cast<size_t>(n));
    }
}

bool ScriptedFtpPeer::RunStep(int fd, const Step& step) {
    std::string line;
    switch (step.Type) {
    case Step::SendBytes:
        // The result of the send is ignored, so a client that has gone does not stop the script
        // here.
        ControlSend(fd, step.Text);
        return true;
    case Step::StartControlTls:
        // A failed handshake fails the step and so ends the script.
        ControlSsl = Tls->Accept(fd);
        return ControlSsl != nullptr;
    case Step::DataTlsOn:
        DataOverTls = true;
        return true;
    case Step::ExpectLine:
    case Step::ExpectPasvLine:
    case Step::ExpectPortLine: {
        if (!ReadLine(fd, line))
            return false;
        // Each command is recorded before it is checked, so Received holds it even on a mismatch.
        Record(line);
        std::string reply = step.Reply;
        if (step.Type == Step::ExpectPasvLine) {
            int port = 0;
            // A new passive listener on a free port, whose number is split into the two bytes of
            // the 227 reply: 50000 gives 195,80.
            DataListener = ListenLoopback(1, port);
            reply = WireLines(step.Owed) + "227 Entering Passive Mode (" + step.Reply + "," +
                    std::to_string(port / 256) + "," + std::to_string(port % 256) + ").\r\n";
        } else if (step.Type == Step::ExpectPortLine) {
            // PORT h1,h2,h3,h4,p1,p2
            int h[4] = {}, p[2] = {};
            // The six numbers give the host as dotted text and the port as p1*256+p2, so 195,80
            // gives 50000; a line that does not parse is answered with 501.
            bool ok = std::sscanf(line.c_str(), "PORT %d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2],
                                  &h[3], &p[0], &p[1]) == 6;
            ActiveHost = std::to_string(h[0]) + "." + std::to_string(h[1]) + "." +
                         std::to_string(h[2]) + "." + std::to_string(h[3]);
            ActivePort = p[0] * 256 + p[1];
            reply = ok ? "200 PORT command successful.\r\n" : "501 Bad PORT.\r\n";
        }
        // PORT steps check only the "PORT " prefix and other steps the whole line; an empty
        // expected text accepts any line.
        const std::string& expected = step.Type == Step::ExpectPortLine ? "PORT " : step.Text;
        const bool matches =
            step.Type == Step::ExpectPortLine ? line.rfind(expected, 0) == 0 : line == expected;
        if (!expected.empty() && !matches) {
            std::lock_guard hold(Lock);
            Differences.push_back("expected \"" + expected + "\", got \"" + line + "\"");
        }
        // The reply is sent even after a mismatch, so the client carries on and the test sees
        // every difference.
        ControlSend(fd, reply);
        return true;
    }
    case Step::CloseConnection:
        return false;
    case Step::StallConnection:
        // Reads and records every further command without answering, until the client closes.
        while (ReadLine(fd, line))
            Record(line);
        return false;
    case Step::DataSendBytes:
    case Step::DataSendCutBytes:
    case Step::DataReceiveBytes:
    case Step::DataStallConnection: {
        int data = OpenData();
        // With no data connection the step is skipped and the script goes on.
        if (data < 0)
            return true;
        // DataFd is published so the destructor can shut the socket down and free a blocked send
        // or receive.
        DataFd = data;
        if (DataOverTls) {
            SSL* ssl = Tls->Accept(data);
            // Over TLS, receive reads until the session ends, send and cut send write Text, and
            // stall writes nothing.
            if (ssl && step.Type == Step::DataReceiveBytes) {
                std::string bytes;
                char buffer[65536];
                for (long n; (n = TlsReceive(ssl, buffer, sizeof buffer)) > 0;)
                    bytes.append(buffer, static_cast<size_t>(n));
                std::lock_guard hold(Lock);
                DataBytes = bytes;
            } else if (ssl && step.Type != Step::DataStallConnection) {
                TlsSendAll(ssl, step.Text);
            }
            // TlsEnd is given true for every data step except DataSendCut.
            TlsEnd(ssl, step.Type != Step::DataSendCutBytes);
        } else if (step.Type == Step::DataSendBytes || step.Type == Step::DataSendCutBytes) {
            // Text is sent Times times, stopping early if the client goes away or the peer is
            // stopping.
            for (size_t i = 0; i < step.Times && !Stopping; ++i)
                if (!SendAll(data, step.Text))
                    break;
        } else {
            // Receive and stall both read until the client closes; only receive keeps the bytes.
            std::string bytes = ReceiveAll(data);
            if (step.Type == Step::DataReceiveBytes) {
                std::lock_guard hold(Lock);
                DataBytes = bytes;
            }
        }
        DataFd = -1;
        ::close(data);
        return true;
    }
    // Keeps the data connection open and silent until the peer is stopped, then ends the script.
    case Step::DataHoldConnection: {
        int data = OpenData();
        if (data < 0)
            return true;
        DataFd = data;
        while (!Stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DataFd = -1;
        ::close(data);
        return false;
    }
    case Step::DataForeignConnect: {
        // Connects to the client's PORT address from another local address, and sets ForeignClosed
        // when the client closes that connection within 5 s without sending anything.
        int data = ConnectTo(ActiveHost, ActivePort, step.Text);
        if (data >= 0) {
            pollfd entry{data, POLLIN, 0};
            char byte;
            ForeignClosed = ::poll(&entry, 1, 5000) == 1 && ::recv(data, &byte, 1, 0) <= 0;
            ::close(data);
        }
        return true;
    }
    }
    return true;
}

// Meant for another thread: sends bytes on the control socket without TLS and shuts the socket
// down in both directions.
void ScriptedFtpPeer::Hangup(const std::string& bytes) {
    const int fd = Control.load();
    if (fd < 0)
        return;
    SendAll(fd, bytes);
    ::shutdown(fd, SHUT_RDWR);
}

void ScriptedFtpPeer::Serve() {
    // TLS writes to a client that has gone raise SIGPIPE on this thread: keep it blocked
    // here, so it stays pending on this thread and never ends the test process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Only the first connection is served; -1 means the peer was stopped before one came.
    const int fd = AcceptUnlessStopping(Listener, Stopping);
    if (fd < 0)
        return;
    // Published for Hangup and the destructor.
    Control = fd;
    bool open = true;
    for (const auto& step : Script) {
        if (!open || Stopping)
            break;
        open = RunStep(fd, step);
    }
    std::string line;
    // After the script, every further command is recorded and answered with 500 until the client
    // closes or the peer stops.
    while (open && !Stopping && ReadLine(fd, line)) {
        Record(line);
        ControlSend(fd, "500 Not in the script.\r\n");
    }
    Control = -1;
    // The control TLS session, if there is one, is ended and cleared before the socket closes.
    TlsEnd(std::exchange(ControlSsl, nullptr), false);
    ::close(fd);
    // Set last, so WaitClosed returns true only once the socket has been closed.
    Closed = true;
}

} // namespace lumatrove::test
