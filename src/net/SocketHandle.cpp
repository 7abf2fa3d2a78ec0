/*
 * Wraps one POSIX TCP socket descriptor with its local and peer addresses: allocate, bind,
 * connect, listen, accept, send, receive and shutdown. SetHandle, CloseSocket and Interrupt take
 * HandleLock, so an Interrupt from another thread does not race a close. Receive and send
 * time-outs live as socket options, cached in ReceiveTimeoutSet and SendTimeoutSet so that a
 * repeated value costs no system call; -2 there means no limit. After a bind, connect or accept,
 * UpdateBindingLocal and UpdateBindingPeer reload IP, Port, PeerIP and PeerPort from the kernel.
 */
#include "SocketHandle.h"

#include "Errors.h"
#include "SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumatrove {

namespace {

// A socket address for `ip` (any address when empty) and `port` in the family of `version`.
struct Address {
    sockaddr_storage Storage{};
    // Length tells bind and connect how much of Storage holds the address: the size of the IPv4 or
    // the IPv6 structure.
    socklen_t Length = 0;
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&Storage); }
};

Address MakeAddress(const std::string& ip, int port, TNetIPVersion version) {
    // Ports outside 0 to 65535 are refused before htons could cut them down to 16 bits.
    if (port < 0 || port > 65535)
        throw ENetRangeError();
    Address address;
    if (version == TNetIPVersion::Net_IPv4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address.Storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        // An empty ip leaves the zeroed address, which is the family's any address; text that does
        // not parse raises the invalid-argument socket error.
        if (!ip.empty() && ::inet_pton(AF_INET, ip.c_str(), &in->sin_addr) != 1)
            RaiseErrno(EINVAL);
        address.Length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.Storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        if (!ip.empty() && ::inet_pton(AF_INET6, ip.c_str(), &in6->sin6_addr) != 1)
            RaiseErrno(EINVAL);
        address.Length = sizeof(sockaddr_in6);
    }
    return address;
}

bool WaitFor(int handle, short events, int timeoutMs) {
    pollfd entry{handle, events, 0};
    for (;;) {
        // -2 means no limit and becomes poll's -1, an endless wait; 0 checks once without waiting;
        // a positive value is in milliseconds.
        int rc = ::poll(&entry, 1, timeoutMs == -2 ? -1 : timeoutMs);
        if (rc >= 0)
            return rc > 0;
        // A signal restarts the wait with the full time-out.
        if (errno != EINTR)
            RaiseErrno(errno);
    }
}

// Repeats one receive, splice or send until no signal interrupts it. True with the bytes it
// moved; false, with errno set, when the socket's time-out ran out or a call that must not
// wait found nothing to move. Any other failure throws its socket error.
template <class Call> bool Retry(Call call, size_t& moved) {
    for (;;) {
        ssize_t n = call();
        if (n >= 0) {
            moved = static_cast<size_t>(n);
            return true;
        }
        // A call that runs out of its socket time-out, or a non-blocking call with nothing to
        // move, fails with EAGAIN or EWOULDBLOCK; both come back as false for the caller to judge.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            RaiseErrno(errno);
    }
}

} // namespace

TNetSocketHandle::~TNetSocketHandle() {
    SetHandle(-1);
}

void TNetSocketHandle::SetHandle(int handle) {
    std::lock_guard hold(HandleLock);
    // Setting the descriptor it already holds does not close it; any other held descriptor is
    // closed first, so the object owns at most one.
    if (Handle >= 0 && Handle != handle)
        ::close(Handle);
    Handle = handle;
}

int TNetSocketHandle::Family() const {
    return Version == TNetIPVersion::Net_IPv4 ? AF_INET : AF_INET6;
}

void TNetSocketHandle::AllocateSocket() {
    // Any earlier socket is shut and closed, so allocating again starts over.
    CloseSocket();
    int handle = ::socket(Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        RaiseErrno(errno);
    SetHandle(handle);
    // A fresh socket has no time-outs, which matches the cached value -2, so the first bounded
    // call sets its option.
    ReceiveTimeoutSet = SendTimeoutSet = -2;
}

bool TNetSocketHandle::TryBind(const std::string& ip, int port) {
    Address address = MakeAddress(ip, port, Version);
    return ::bind(Handle, address.Get(), address.Length) == 0;
}

void TNetSocketHandle::BindSocket() {
    // A nonzero Port, or a range with a missing end, binds once at IP and Port, where Port 0 lets
    // the system choose; only Port 0 with both range ends set walks the range.
    if (Port != 0 || ClientPortMin == 0 || ClientPortMax == 0) {
        if (!TryBind(IP, Port))
            throw ENetCouldNotBindSocket();
        UpdateBindingLocal();
        return;
    }
    if (ClientPortMax < ClientPortMin)
        throw ENetInvalidPortRange("Invalid Port Range (" + std::to_string(ClientPortMin) + " - " +
                                   std::to_string(ClientPortMax) + ")");
    // The range is tried from the top down: 5000 to 5002 tries 5002, then 5001, then 5000. If all
    // of them fail, Port is left at ClientPortMin.
    for (int port = ClientPortMax; port >= ClientPortMin; --port) {
        Port = port;
        if (TryBind(IP, port)) {
            UpdateBindingLocal();
            return;
        }
    }
    throw ENetCanNotBindPortInRange("Can not bind in port range (" + std::to_string(ClientPortMin) +
                                    " - " + std::to_string(ClientPortMax) + ")");
}

bool TNetSocketHandle::Connect(int timeoutMs) {
    Address address = MakeAddress(PeerIP, PeerPort, Version);
    // A time-out of zero or less means a blocking connect, restarted after each signal.
    if (timeoutMs <= 0) {
        int rc;
        do
            rc = ::connect(Handle, address.Get(), address.Length);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            RaiseErrno(errno);
    } else {
        // A non-blocking connect waited on with poll: a refusal is seen the moment it comes.
        int flags = ::fcntl(Handle, F_GETFL);
        ::fcntl(Handle, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(Handle, address.Get(), address.Length);
        int err = rc == 0 ? 0 : errno;
        // A connect interrupted by a signal goes on in the background like one in progress, so
        // both cases wait for writability and then read the outcome from SO_ERROR.
        if (err == EINPROGRESS || err == EINTR) {
            if (!WaitFor(Handle, POLLOUT, timeoutMs))
                return false;
            socklen_t length = sizeof err;
            ::getsockopt(Handle, SOL_SOCKET, SO_ERROR, &err, &length);
        }
        ::fcntl(Handle, F_SETFL, flags);
        if (err != 0)
            RaiseErrno(err);
    }
    // After the connect the kernel has chosen the local address and port, so both ends are read
    // back.
    UpdateBindingLocal();
    UpdateBindingPeer();
    return true;
}

void TNetSocketHandle::ListenSocket(int backlog) {
    if (::listen(Handle, backlog) != 0)
        RaiseErrno(errno);
}

bool TNetSocketHandle::AcceptSocket(TNetSocketHandle& listener) {
    // Clearing the socket and the addresses first means a refused accept leaves an empty binding
    // with no socket.
    Reset(true);
    int handle = ::accept4(listener.Handle, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is reported as false rather than thrown; TNetSimpleServer::Listen treats
    // that as a wake-up with nothing accepted.
    if (handle < 0)
        return false;
    SetHandle(handle);
    ReceiveTimeoutSet = SendTimeoutSet = -2;
    UpdateBindingLocal();
    UpdateBindingPeer();
    return true;
}

size_t TNetSocketHandle::Receive(void* into, size_t length) {
    size_t received = 0;
    // Without a time-out of its own a receive does not run out; one set by a bounded receive
    // before it is a failure here.
    if (!Retry([&] { return ::recv(Handle, into, length, 0); }, received))
        RaiseErrno(errno);
    return received;
}

void TNetSocketHandle::SetTimeoutOption(int option, int timeoutMs, int& current) {
    // An unchanged time-out skips the setsockopt call.
    if (timeoutMs == current)
        return;
    timeval limit{};
    // A zeroed timeval means no time-out; 2500 ms becomes 2 seconds and 500000 microseconds.
    if (timeoutMs > 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_usec = (timeoutMs % 1000) * 1000;
    }
    if (::setsockopt(Handle, SOL_SOCKET, option, &limit, sizeof limit) != 0)
        RaiseErrno(errno);
    current = timeoutMs;
}

bool TNetSocketHandle::PrepareReceiveWithin(int timeoutMs) {
    // A socket that is already closed reads as the connection having ended.
    if (Handle < 0)
        throw ENetConnClosedGracefully();
    // The socket's receive time-out bounds the wait inside one call, so a receive costs one
    // system call instead of a readiness wait followed by the receive.
    if (timeoutMs == 0)
        return false;
    // A negative time-out becomes -2, a wait without limit.
    SetTimeoutOption(SO_RCVTIMEO, timeoutMs < 0 ? -2 : timeoutMs, ReceiveTimeoutSet);
    return true;
}

bool TNetSocketHandle::ReceiveWithin(void* into, size_t length, int timeoutMs, size_t& received) {
    // With a zero time-out, MSG_DONTWAIT returns at once, and the result is false when nothing is
    // waiting.
    const int flags = PrepareReceiveWithin(timeoutMs) ? 0 : MSG_DONTWAIT;
    return Retry([&] { return ::recv(Handle, into, length, flags); }, received);
}

bool TNetSocketHandle::SpliceWithin(int pipeWrite, size_t length, int timeoutMs, size_t& received) {
    unsigned flags = SPLICE_F_MOVE;
    // SPLICE_F_NONBLOCK plays the part that MSG_DONTWAIT plays in ReceiveWithin; the bytes go from
    // the socket straight into the pipe.
    if (!PrepareReceiveWithin(timeoutMs))
        flags |= SPLICE_F_NONBLOCK;
    return Retry([&] { return ::splice(Handle, nullptr, pipeWrite, nullptr, length, flags); },
                 received);
}

bool TNetSocketHandle::SendWithin(const void* from, size_t length, int timeoutMs, size_t& sent) {
    // For a send, a time-out of zero or less means no limit, unlike a receive, where zero means do
    // not wait.
    SetTimeoutOption(SO_SNDTIMEO, timeoutMs <= 0 ? -2 : timeoutMs, SendTimeoutSet);
    return Retry([&] { return ::send(Handle, from, length, MSG_NOSIGNAL); }, sent);
}

size_t TNetSocketHandle::Send(const void* from, size_t length) {
    size_t sent = 0;
    // MSG_NOSIGNAL: a peer that has gone is an error to report, not a signal that ends us.
    if (!Retry([&] { return ::send(Handle, from, length, MSG_NOSIGNAL); }, sent))
        RaiseErrno(errno);
    return sent;
}

bool TNetSocketHandle::WaitReadable(int timeoutMs) {
    if (Handle < 0)
        throw ENetConnClosedGracefully();
    // This is true as soon as poll reports the socket, which also happens at end of stream or
    // after Interrupt, so a wake-up does not promise data.
    return WaitFor(Handle, POLLIN, timeoutMs);
}

void TNetSocketHandle::ShutdownSending() {
    // Only the sending side is shut: the peer sees the end of the data, and incoming bytes can
    // still be read.
    if (Handle >= 0)
        ::shutdown(Handle, SHUT_WR);
}

void TNetSocketHandle::CloseSocket() {
    // Holding the lock keeps Interrupt from shutting a descriptor number that close has already
    // released.
    std::lock_guard hold(HandleLock);
    if (Handle < 0)
        return;
    ::shutdown(Handle, SHUT_WR);
    ::close(Handle);
    Handle = -1;
}

void TNetSocketHandle::Interrupt() {
    std::lock_guard hold(HandleLock);
    // Interrupt only shuts both directions and leaves the descriptor open, so the owning thread
    // still closes it itself.
    if (Handle >= 0)
        ::shutdown(Handle, SHUT_RDWR);
}

void TNetSocketHandle::SetPeer(const std::string& ip, int port, TNetIPVersion version) {
    PeerIP = ip;
    PeerPort = port;
    // The family is set together with the peer, so Connect builds an address of the matching
    // family.
    Version = version;
}

void TNetSocketHandle::SetLocal(const std::string& ip, int port, TNetIPVersion version) {
    IP = ip;
    Port = port;
    Version = version;
}

void TNetSocketHandle::Reset(bool withLocal) {
    SetHandle(-1);
    PeerIP.clear();
    PeerPort = 0;
    Version = TNetIPVersion::Net_IPv4;
    if (withLocal) {
        IP.clear();
        // With withLocal false, the local address and port stay as bind settings for the next
        // socket.
        Port = 0;
    }
}

void TNetSocketHandle::SetIPVersion(TNetIPVersion version) {
    // Changing the family of an allocated socket is refused; setting the same family again is
    // allowed.
    if (Handle >= 0 && version != Version)
        throw ENetCannotSetIPVersionWhenConnected();
    Version = version;
}

void TNetSocketHandle::SetNoDelay(bool noDelay) {
    // 1 turns off the Nagle delay, so small writes go out at once.
    int value = noDelay ? 1 : 0;
    if (::setsockopt(Handle, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0)
        RaiseErrno(errno);
}

void TNetSocketHandle::UpdateBindingLocal() {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(Handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        RaiseErrno(errno);
    // IP and Port now hold what the system assigned, such as the chosen port after a bind to port
    // 0.
    IP = TNetStack::AddressText(reinterpret_cast<sockaddr*>(&storage));
    Port = TNetStack::AddressPort(reinterpret_cast<sockaddr*>(&storage));
}

void TNetSocketHandle::UpdateBindingPeer() {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(Handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        RaiseErrno(errno);
    PeerIP = TNetStack::AddressText(reinterpret_cast<sockaddr*>(&storage));
    PeerPort = TNetStack::AddressPort(reinterpret_cast<sockaddr*>(&storage));
}

} // namespace lumatrove
