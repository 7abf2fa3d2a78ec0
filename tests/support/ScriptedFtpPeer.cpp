#include "ScriptedFtpPeer.h"

#include "LoopbackServer.h"

#include <chrono>
#include <poll.h>

namespace lumatrove::test {

namespace {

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

std::string ReplyLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

ScriptedFtpPeer::ScriptedFtpPeer() {
    Listener = ListenLoopback(4, ListenPort);
}

ScriptedFtpPeer::~ScriptedFtpPeer() {
    Stopping = true;
    int fd = Control.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    if (Worker.joinable())
        Worker.join();
    ::close(Listener);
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

std::vector<std::string> ScriptedFtpPeer::Mismatches() const {
    std::lock_guard hold(Lock);
    return Differences;
}

bool ScriptedFtpPeer::WaitClosed(int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Closed;
}

void ScriptedFtpPeer::Record(const std::string& line) {
    std::lock_guard hold(Lock);
    Lines.push_back(line);
}

bool ScriptedFtpPeer::ReadLine(int fd, std::string& line) {
    for (;;) {
        auto end = Pending.find("\r\n");
        if (end != std::string::npos) {
            line = Pending.substr(0, end);
            Pending.erase(0, end + 2);
            return true;
        }
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        Pending.append(buffer, static_cast<size_t>(n));
    }
}

void ScriptedFtpPeer::Serve() {
    pollfd entry{Listener, POLLIN, 0};
    while (::poll(&entry, 1, 20) == 0)
        if (Stopping)
            return;
    int fd = ::accept(Listener, nullptr, nullptr);
    if (fd < 0)
        return;
    Control = fd;
    bool open = true;
    std::string line;
    for (const auto& step : Script) {
        if (!open || Stopping)
            break;
        switch (step.Type) {
        case Step::SendBytes:
            SendAll(fd, step.Text);
            break;
        case Step::ExpectLine:
            if (!ReadLine(fd, line)) {
                open = false;
                break;
            }
            Record(line);
            if (!step.Text.empty() && line != step.Text) {
                std::lock_guard hold(Lock);
                Differences.push_back("expected \"" + step.Text + "\", got \"" + line + "\"");
            }
            SendAll(fd, step.Reply);
            break;
        case Step::CloseConnection:
            open = false;
            break;
        case Step::StallConnection:
            while (ReadLine(fd, line))
                Record(line);
            open = false;
            break;
        }
    }
    while (open && !Stopping && ReadLine(fd, line)) {
        Record(line);
        SendAll(fd, "500 Not in the script.\r\n");
    }
    Control = -1;
    ::close(fd);
    Closed = true;
}

} // namespace lumatrove::test
