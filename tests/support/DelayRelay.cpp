/*
 * Relays TCP connections from a loopback listener to one target, holding each chunk it reads for a
 * fixed delay before forwarding it. The constructor opens the listener and starts an acceptor
 * thread. Each accepted client gets its own connection to the target and a pump thread that
 * carries both directions. The pumps share Sockets, Pumps and Lines under Lock, and every loop
 * watches Stopping. The destructor joins the acceptor before taking Pumps, so no pump can be added
 * after the swap, then shuts down every socket so that waiting pumps wake and end.
 */
#include "DelayRelay.h"

#include "LoopbackServer.h"

#include <algorithm>
#include <deque>
#include <netinet/tcp.h>

namespace lumatrove::test {

namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected IPv4 socket or -1. A failed socket() or connect() both give -1, and in the
// second case the socket is closed first.
int Connect(const std::string& host, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Turns off Nagle's algorithm, so small command lines are sent as soon as they are due instead of
// being held back to be combined.
void NoDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One direction: chunks as they were read, each due at its arrival time plus the delay.
struct Direction {
    int From;
    int To;
    bool Ended = false; // `From` has closed
    bool Shut = false;  // and the close was passed on to `To`
    struct Chunk {
        // When the chunk may be sent: the time it was read plus Delay.
        Clock::time_point Due;
        std::string Bytes;
    };
    std::deque<Chunk> Queue;
};

} // namespace

DelayRelay::DelayRelay(std::string targetHost, int targetPort, std::chrono::microseconds oneWay,
                       int listenPort)
    : TargetHost(std::move(targetHost)), TargetPort(targetPort), Delay(oneWay) {
    // A fixed port is bound with SO_REUSEADDR, so a port still in TIME_WAIT can be used again;
    // port 0 lets ListenLoopback pick a free port and report it.
    if (listenPort > 0) {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(listenPort));
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(Listener, 8) != 0)
            throw std::runtime_error("cannot listen on port " + std::to_string(listenPort));
        ListenPort = listenPort;
    } else {
        Listener = ListenLoopback(8, ListenPort);
    }
    // Started last, once Listener and ListenPort are set, because Accept reads Listener on its own
    // thread.
    Acceptor = std::thread([this] { Accept(); });
}

DelayRelay::~DelayRelay() {
    // Accept polls with a 20 ms timeout and checks Stopping, so the join returns within about that
    // time.
    Stopping = true;
    Acceptor.join();
    std::vector<std::thread> pumps;
    {
        std::lock_guard hold(Lock);
        for (int fd : Sockets)
            ::shutdown(fd, SHUT_RDWR);
        // Pumps is swapped out under the lock but joined outside it, since each pump takes Lock as
        // it exits to remove its sockets.
        pumps.swap(Pumps);
    }
    for (auto& pump : pumps)
        pump.join();
    ::close(Listener);
}

std::vector<std::string> DelayRelay::ClientLines() const {
    std::lock_guard hold(Lock);
    return Lines;
}

void DelayRelay::ClearClientLines() {
    std::lock_guard hold(Lock);
    Lines.clear();
}

void DelayRelay::Accept() {
    pollfd entry{Listener, POLLIN, 0};
    while (!Stopping) {
        // The short poll lets the loop notice Stopping; a timeout or an error just tries again.
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A client whose target cannot be reached is closed at once.
        int server = Connect(TargetHost, TargetPort);
        if (server < 0) {
            ::close(client);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        // The lock is held while the pump starts, so the destructor sees both sockets together
        // with their thread, or none of them.
        std::lock_guard hold(Lock);
        Sockets.push_back(client);
        Sockets.push_back(server);
        Pumps.emplace_back([this, client, server] { Pump(client, server); });
    }
}

// Appends to the connection's own pending text, which lives in its pump, and moves each complete
// CR LF line into Lines; bytes after the last CR LF wait for the next call. For example, "USER
// a\r\nPA" adds "USER a" and keeps "PA".
void DelayRelay::RecordClientBytes(std::string& pending, const char* bytes, size_t count) {
    pending.append(bytes, count);
    std::lock_guard hold(Lock);
    for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        Lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 2);
    }
}

// Loops until both directions have passed their close on, or Stopping is set. Each round it sends
// every chunk now due, waits in poll for new bytes but no longer than the earliest due chunk, then
// queues what it read with its due time.
void DelayRelay::Pump(int client, int server) {
    Direction up{client, server, false, false, {}};
    Direction down{server, client, false, false, {}};
    std::string pendingLine;
    std::vector<char> buffer(65536);
    for (;;) {
        const auto now = Clock::now();
        for (Direction* d : {&up, &down}) {
            while (!d->Queue.empty() && d->Queue.front().Due <= now) {
                SendAll(d->To, d->Queue.front().Bytes);
                d->Queue.pop_front();
            }
            // The close is passed on only after every queued chunk has been sent, so the receiver
            // gets all the bytes before the end of the stream.
            if (d->Ended && d->Queue.empty() && !d->Shut) {
                ::shutdown(d->To, SHUT_WR);
                d->Shut = true;
            }
        }
        if ((up.Shut && down.Shut) || Stopping)
            break;
        // Wait for bytes, or until the next chunk is due.
        int timeout = 50;
        for (Direction* d : {&up, &down})
            if (!d->Queue.empty()) {
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(d->Queue.front().Due -
                                                                         Clock::now());
                // Rounds up to whole milliseconds so poll does not wake before the chunk is due,
                // and an overdue chunk gives 0. For example, 3.2 ms left gives 4.
                timeout = std::clamp(static_cast<int>(wait.count()), 0, timeout);
            }
        // An ended direction polls with no events, so its closed peer no longer wakes poll.
        pollfd entries[2] = {{client, static_cast<short>(up.Ended ? 0 : POLLIN), 0},
                             {server, static_cast<short>(down.Ended ? 0 : POLLIN), 0}};
        if (::poll(entries, 2, timeout) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            Direction& d = i == 0 ? up : down;
            if (d.Ended || entries[i].revents == 0)
                continue;
            ssize_t n = ::recv(d.From, buffer.data(), buffer.size(), MSG_DONTWAIT);
            // Zero bytes (the peer closed) or a real error ends the direction; EAGAIN and EINTR
            // only skip this round.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                d.Ended = true;
                continue;
            }
            if (n < 0)
                continue;
            // Only bytes from client to server are recorded as lines.
            if (i == 0)
                RecordClientBytes(pendingLine, buffer.data(), static_cast<size_t>(n));
            d.Queue.push_back({Clock::now() + Delay, std::string(buffer.data(), size_t(n))});
        }
    }
    // The sockets are removed from Sockets and closed under Lock, so the destructor only shuts
    // down descriptors that are still open.
    std::lock_guard hold(Lock);
    for (int fd : {client, server}) {
        Sockets.erase(std::remove(Sockets.begin(), Sockets.end(), fd), Sockets.end());
        ::close(fd);
    }
}

} // namespace lumatrove::test
