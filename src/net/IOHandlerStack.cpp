#include "IOHandlerStack.h"

#include "Errors.h"
#include "SocketErrors.h"
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumatrove {

void TNetIOHandlerSocket::Open() {
    TNetIOHandler::Open();
    if (BindingHandle)
        BindingHandle->Reset(true);
    else
        BindingHandle = std::make_unique<TNetSocketHandle>();
    BindingHandle->ClientPortMin = BoundPortMin;
    BindingHandle->ClientPortMax = BoundPortMax;
    if (!Host.empty() && Port > 0)
        ConnectSocket();
}

void TNetIOHandlerSocket::Close() {
    if (BindingHandle)
        BindingHandle->CloseSocket();
    TNetIOHandler::Close();
}

void TNetIOHandlerSocket::ConnectSocket() {
    if (OnBeforeBind)
        OnBeforeBind(this);
    auto& binding = *BindingHandle;
    binding.SetIPVersion(IPVersion);
    binding.AllocateSocket();
    if (!BoundIP.empty())
        binding.IP = BoundIP;
    binding.Port = BoundPort;
    binding.ClientPortMin = BoundPortMin;
    binding.ClientPortMax = BoundPortMax;
    // With nothing asked for, the system binds at connect time; an explicit bind to port 0
    // would keep it from sharing local ports with connections to other peers.
    if (!binding.IP.empty() || binding.Port != 0 || BoundPortMin != 0 || BoundPortMax != 0)
        binding.BindSocket();
    binding.SetNoDelay(!UseNagle);
    if (OnAfterBind)
        OnAfterBind(this);
}

TNetIOHandlerStack::~TNetIOHandlerStack() = default;

void TNetIOHandlerStack::ConnectSocket() {
    TNetIOHandlerSocket::ConnectSocket();
    auto& binding = *BindingHandle;

    std::string address = Host;
    const bool numeric =
        IPVersion == TNetIPVersion::Net_IPv4 ? TNetStack::IsIP(Host) : TNetStack::IsIPv6(Host);
    if (!numeric)
        ReportStatus(TNetStatus::hsResolving, Host);
    address = TNetStack::Instance().ResolveHost(Host, IPVersion);
    binding.SetPeer(address, Port, IPVersion);
    ReportStatus(TNetStatus::hsConnecting, binding.PeerIP);

    if (ConnectTimeout <= 0) {
        binding.Connect(0);
        return;
    }
    bool connected = false;
    try {
        connected = binding.Connect(ConnectTimeout);
    } catch (const ENetRangeError& e) {
        throw ENetConnectException(e.message());
    }
    if (!connected) {
        Close();
        throw ENetConnectTimeout();
    }
}

bool TNetIOHandlerStack::IsConnected() {
    try {
        FillInputBuffer(false, 0, false);
    } catch (const ENetSocketError&) {
        // A reset or otherwise broken socket: nothing can be sent on it any more.
        if (SocketAllocated()) {
            Close();
            ReportStatus(TNetStatus::hsDisconnected);
        }
        return false;
    }
    // Unread bytes from a peer that has gone do not make a connection: nothing can be sent,
    // and a new connection must be possible at once.
    return SocketAllocated() && Opened && !ClosedGracefully;
}

void TNetIOHandlerStack::CheckPeerClosed(bool raiseError, bool ignoreBuffer) {
    bool gone = false;
    if (ClosedGracefully) {
        if (SocketAllocated()) {
            Close();
            ReportStatus(TNetStatus::hsDisconnected);
        }
        gone = true;
    } else {
        gone = !SocketAllocated();
    }
    if (gone && Input && (Input->Empty() || ignoreBuffer) && raiseError)
        throw ENetConnClosedGracefully();
}

int TNetIOHandlerStack::FillInputBuffer(bool raiseIfDisconnected, int timeout,
                                        bool raiseOnTimeout) {
    if (timeout == -1)
        timeout = ReadTimeout > 0 ? ReadTimeout : -2;
    CheckPeerClosed(raiseIfDisconnected, false);
    if (!SocketAllocated()) {
        if (raiseIfDisconnected)
            throw ENetException("Not Connected");
        return 0;
    }
    size_t received = 0;
    const auto ask = static_cast<size_t>(std::max(RecvBufferSize, ReceiveSize));
    do {
        auto& binding = *BindingHandle;
        char* room = Input->Reserve(ask);
        if (!binding.ReceiveWithin(room, ask, timeout, received)) {
            if (raiseOnTimeout)
                throw ENetReadTimeout();
            return -1;
        }
        if (!SocketAllocated())
            throw ENetClosedSocket();
        Input->Commit(received);
        if (received == 0)
            ClosedGracefully = true;
        CheckPeerClosed(raiseIfDisconnected, false);
    } while (received == 0 && SocketAllocated());
    return static_cast<int>(received);
}

void TNetIOHandlerStack::SendBytes(std::string_view bytes) {
    CheckPeerClosed(true, true);
    if (!SocketAllocated())
        throw ENetNotConnected();
    size_t sent = 0;
    while (sent < bytes.size()) {
        size_t n = 0;
        if (!BindingHandle->SendWithin(bytes.data() + sent, bytes.size() - sent, WriteTimeout, n))
            throw ENetWriteTimeout();
        if (n == 0)
            ClosedGracefully = true;
        CheckPeerClosed(true, false);
        WorkProgress(TWorkMode::wmWrite, static_cast<int64_t>(n));
        sent += n;
    }
}

bool TNetIOHandlerStack::ReceiveIntoFile(TNetFileStream& file, int64_t& remaining,
                                         bool untilClosed) {
    // The bytes go from the socket into a pipe and from there into the file's page cache: one
    // copy instead of three (socket to input buffer to file buffer to page cache).
    if (ClosedGracefully || !SocketAllocated())
        return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    struct TPipe {
        int Read, Write;
        ~TPipe() {
            ::close(Read);
            ::close(Write);
        }
    } pipe{ends[0], ends[1]};
    const int timeout = ReadTimeout > 0 ? ReadTimeout : -2;
    const auto ask = static_cast<int64_t>(std::max(RecvBufferSize, ReceiveSize));
    bool first = true;
    while (remaining > 0) {
        size_t received = 0;
        try {
            if (!BindingHandle->SpliceWithin(
                    pipe.Write, static_cast<size_t>(std::min(remaining, ask)), timeout, received))
                throw ENetReadTimeout();
        } catch (const ENetSocketError& e) {
            if (first && e.LastError() == SocketErrorCode(EINVAL))
                return false;
            throw;
        }
        first = false;
        if (!SocketAllocated())
            throw ENetClosedSocket();
        if (received == 0) {
            ClosedGracefully = true;
            CheckPeerClosed(false, false);
            if (untilClosed)
                return true;
            throw ENetConnClosedGracefully();
        }
        // One write for all that came; the work is still reported in pieces of at most
        // RecvBufferSize, as when reading through the input buffer.
        file.WriteFromPipe(pipe.Read, received);
        remaining -= static_cast<int64_t>(received);
        while (received > 0) {
            const size_t piece = std::min(received, static_cast<size_t>(RecvBufferSize));
            WorkProgress(TWorkMode::wmRead, static_cast<int64_t>(piece));
            received -= piece;
        }
    }
    return true;
}

} // namespace lumatrove
