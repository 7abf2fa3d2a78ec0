#pragma once
// One socket: allocate, bind (one port or the highest free port of a range), connect,
// listen, accept, receive, send, wait for readability, close. Every failing call throws the
// socket error of its errno (ENetSocketError), unless a comment says otherwise.

#include "Stack.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace lumatrove {

class TNetSocketHandle {
public:
    TNetSocketHandle() = default;
    ~TNetSocketHandle();
    TNetSocketHandle(const TNetSocketHandle&) = delete;
    TNetSocketHandle& operator=(const TNetSocketHandle&) = delete;

    // Closes any current socket and creates a stream socket of the IP version's family.
    void AllocateSocket();
    // Binds to IP/Port (any address and a port of the system's choice when empty/0) or,
    // when Port is 0 and a range is set, to the highest free port of the range.
    void BindSocket();
    // Connects to the peer address and port; 0 waits as long as the system does, otherwise
    // at most `timeoutMs`. Returns false when the time ran out (the socket stays allocated).
    // A port above 65535 throws ENetRangeError.
    bool Connect(int timeoutMs = 0);
    void ListenSocket(int backlog);
    // Accepts one connection of `listener` into this handle; false when accept failed.
    bool AcceptSocket(TNetSocketHandle& listener);

    // One receive of up to `length` bytes; 0 means the peer closed.
    size_t Receive(void* into, size_t length);
    // One receive that waits at most `timeoutMs` (0: not at all, -2: without limit) for the
    // first byte; false when nothing came in time.
    bool ReceiveWithin(void* into, size_t length, int timeoutMs, size_t& received);
    // Like ReceiveWithin, but the bytes go into the pipe `pipeWrite` without being copied to
    // us. Throws ENetSocketError EINVAL where the system cannot move a socket's bytes so.
    bool SpliceWithin(int pipeWrite, size_t length, int timeoutMs, size_t& received);
    // One send; returns the bytes the system took.
    size_t Send(const void* from, size_t length);
    // One send that waits at most `timeoutMs` (-2 or 0: without limit) for room to send;
    // false when nothing could be sent in time.
    bool SendWithin(const void* from, size_t length, int timeoutMs, size_t& sent);
    // True when data or a close is waiting; -2 waits without limit. Throws
    // ENetConnClosedGracefully when no socket is allocated.
    bool WaitReadable(int timeoutMs);
    // Shuts down the sending side only: the peer reads the end, and we can still read.
    void ShutdownSending();
    // Shuts down the sending side and closes; return values are ignored.
    void CloseSocket();
    // Wakes any wait or receive on this socket from another thread, without releasing it.
    // Safe against a close on the owning thread: the two never see a reused descriptor.
    void Interrupt();

    void SetPeer(const std::string& ip, int port, TNetIPVersion version);
    void SetLocal(const std::string& ip, int port, TNetIPVersion version);
    void Reset(bool withLocal);
    // Throws ENetCannotSetIPVersionWhenConnected when a socket exists and the version differs.
    void SetIPVersion(TNetIPVersion version);
    void SetNoDelay(bool noDelay);

    bool HandleAllocated() const { return Handle >= 0; }
    int NativeHandle() const { return Handle; }

    std::string IP;
    int Port = 0;
    std::string PeerIP;
    int PeerPort = 0;
    int ClientPortMin = 0;
    int ClientPortMax = 0;
    TNetIPVersion IPVersion() const { return Version; }

private:
    bool TryBind(const std::string& ip, int port);
    void UpdateBindingLocal();
    void UpdateBindingPeer();
    int Family() const;

    void SetTimeoutOption(int option, int timeoutMs, int& current);
    // Readies a receive that waits at most `timeoutMs`: sets the socket's receive time-out
    // and returns true, or returns false for 0 (the call must not wait at all). Throws
    // ENetConnClosedGracefully when no socket is allocated.
    bool PrepareReceiveWithin(int timeoutMs);

    void SetHandle(int handle); // under HandleLock, so Interrupt sees a live descriptor

    int Handle = -1;
    std::mutex HandleLock;
    int ReceiveTimeoutSet = -2; // the socket's own time-outs, set only when they change
    int SendTimeoutSet = -2;
    TNetIPVersion Version = TNetIPVersion::Net_IPv4;
};

} // namespace lumatrove
