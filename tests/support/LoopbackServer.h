#pragma once
// A one-connection TCP peer on 127.0.0.1 for transport tests: it accepts one connection on a
// free port and runs the test's session function on it in its own thread, then closes it.

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lumatrove::test {

// False when the peer went away before everything was sent.
inline bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes.
inline std::string ReceiveAll(int fd) {
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// A listening socket on 127.0.0.1 and a free port.
inline int ListenLoopback(int backlog, int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(address.sin_port);
    return fd;
}

// The first connection made to `listener`, or -1 when `stopping` is set before one comes. A
// connection made before the stop is still accepted.
inline int AcceptUnlessStopping(int listener, const std::atomic<bool>& stopping) {
    pollfd entry{listener, POLLIN, 0};
    while (::poll(&entry, 1, 20) == 0)
        if (stopping)
            return -1;
    return ::accept(listener, nullptr, nullptr);
}

class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int)> session) {
        Listener = ListenLoopback(1, PortNumber);
        Worker = std::thread([this, session = std::move(session)] {
            // A connection that was made before the server is told to stop is still served.
            const int fd = AcceptUnlessStopping(Listener, Stopping);
            if (fd < 0)
                return;
            session(fd);
            ::close(fd);
        });
    }
    ~LoopbackServer() {
        Stopping = true;
        Worker.join();
        ::close(Listener);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return PortNumber; }

private:
    int Listener = -1;
    int PortNumber = 0;
    std::atomic<bool> Stopping{false};
    std::thread Worker;
};

} // namespace lumatrove::test
