#include "IOHandlerStack.h"

#include "Errors.h"
#include "SocketErrors.h"
#include "Streams.h"
#include "TLS.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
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
    AllocateAndBind(IPVersion);
}

void TNetIOHandlerSocket::AllocateAndBind(TNetIPVersion version) {
    if (OnBeforeBind)
        OnBeforeBind(this);
    auto& binding = *BindingHandle;
    binding.SetIPVersion(version);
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

TNetIOHandlerStack::TNetIOHandlerStack() = default;

TNetIOHandlerStack::~TNetIOHandlerStack() = default;

void TNetIOHandlerStack::Close() {
    Tls.reset();
    TNetIOHandlerSocket::Close();
}

void TNetIOHandlerStack::StartTLS(TNetTLSContext& context, const std::string& host, bool resume,
                                  int timeoutMs) {
    if (!SocketAllocated())
        throw ENetNotConnected();
    // Bytes that came in clear after the peer agreed to TLS would be read later as if they had
    // come encrypted: a server (or anyone on the path) could slip replies in that way.
    if (Buffered() > 0)
        throw ENetTLSError("The server sent more after agreeing to TLS; the connection was "
                           "closed.");
    auto layer = std::make_unique<TNetTLSLayer>(context, *BindingHandle, host, resume);
    layer->Handshake(timeoutMs);
    Tls = std::move(layer);
}

void TNetIOHandlerStack::FinishSending() {
    if (Tls && SocketAllocated())
        Tls->Finish(ReadTimeout);
}

std::unique_ptr<TNetIOHandlerStack> MakeConnectionHandler() {
    return std::make_unique<TNetIOHandlerStack>();
}

void TNetIOHandlerStack::ConnectSocket() {
    const std::string name = TNetStack::Unbracketed(Host);
    const bool numeric = IPVersion == TNetIPVersion::Net_IPv4
                             ? TNetStack::IsIP(Host) || TNetStack::IsIPv6(name)
                             : TNetStack::IsIPv6(Host);
    if (!numeric)
        ReportStatus(TNetStatus::hsResolving, Host);
    // Each address in turn, within one connect time-out for them all: a name with an IPv6
    // address that this network cannot reach still connects over the next one.
    const auto addresses = TNetStack::Instance().ResolveAll(Host, IPVersion);
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(ConnectTimeout);
    for (size_t i = 0; i < addresses.size(); ++i) {
        const bool last = i + 1 == addresses.size();
        try {
            // A bind that only one family can take (a bound IPv4 address) fails for the other
            // family's address alone.
            AllocateAndBind(addresses[i].Version);
            auto& binding = *BindingHandle;
            binding.SetPeer(addresses[i].IP, Port, addresses[i].Version);
            ReportStatus(TNetStatus::hsConnecting, binding.PeerIP);
            if (ConnectTimeout <= 0) {
                binding.Connect(0);
                return;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            bool connected = false;
            try {
                connected = left.count() > 0 && binding.Connect(static_cast<int>(left.count()));
            } catch (const ENetRangeError& e) {
                throw ENetConnectException(e.message());
            }
            if (connected)
                return;
            Close();
            throw ENetConnectTimeout();
        } catch (const ENetSocketError&) {
            if (last)
                throw;
            // The next address may be of the other family: its socket starts afresh.
            BindingHandle->CloseSocket();
        }
    }
}

bool TNetIOHandlerStack::ReceiveSome(char* into, size_t length, int timeoutMs, size_t& received) {
    if (Tls)
        return Tls->Receive(into, length, timeoutMs, received);
    return BindingHandle->ReceiveWithin(into, length, timeoutMs, received);
}

bool TNetIOHandlerStack::SendSome(const char* from, size_t length, int timeoutMs, size_t& sent) {
    if (Tls)
        return Tls->Send(from, length, timeoutMs, sent);
    return BindingHandle->SendWithin(from, length, timeoutMs, sent);
}

bool TNetIOHandlerStack::ReceiveTLSIntoFile(TNetFileStream& file, int64_t& remaining,
                                            bool untilClosed) {
    // Decrypted into one piece that stays in the processor's cache and written from there:
    // not through the input buffer and the file's write-behind buffer, whose two copies (and
    // the page cache's copy from memory the cache no longer holds) doubled the system time.
    constexpr size_t Piece = 64 * 1024;
    std::unique_ptr<char[]> piece(new char[Piece]);
    const int timeout = ReadTimeout > 0 ? ReadTimeout : -2;
    while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(remaining, Piece));
        size_t filled = 0;
        bool ended = false;
        // The first record waits; more join the piece while they are already here.
        do {
            size_t received = 0;
            if (!Tls->Receive(piece.get() + filled, want - filled, filled ? 0 : timeout,
                              received)) {
                if (filled)
                    break;
                throw ENetReadTimeout();
            }
            if (received == 0) {
                ended = true;
                break;
            }
            filled += received;
        } while (filled < want && Tls->Pending());
        if (filled > 0) {
            file.WriteThrough(piece.get(), filled);
            remaining -= static_cast<int64_t>(filled);
            for (size_t done = 0; done < filled;) {
                const size_t part = std::min(filled - done, static_cast<size_t>(RecvBufferSize));
                WorkProgress(TWorkMode::wmRead, static_cast<int64_t>(part));
                done += part;
            }
        }
        if (ended) {
            ClosedGracefully = true;
            CheckPeerClosed(false, false);
            if (untilClosed)
                return true;
            throw ENetConnClosedGracefully();
        }
    }
    return true;
}

bool TNetIOHandlerStack::ReceiveIntoFile(TNetFileStream& file, int64_t& remaining,
                                         bool untilClosed) {
    if (Tls && !ClosedGracefully && SocketAllocated())
        return ReceiveTLSIntoFile(file, remaining, untilClosed);
    // The bytes go from the socket into a pipe and from there into the file's page cache: one
    // copy instead of three (socket to input buffer to file buffer to page cache).
    if (Tls || ClosedGracefully || !SocketAllocated())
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
