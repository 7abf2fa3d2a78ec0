#pragma once
// A connection that, instead of connecting out, accepts exactly one incoming connection:
// the listener of an active-mode data connection.

#include "TCPConnection.h"

#include <atomic>
#include <memory>

namespace lumatrove {

class TNetSimpleServer : public TNetTCPConnection {
public:
    TNetSimpleServer();
    ~TNetSimpleServer() override;

    std::string BoundIP;
    TNetIPVersion BoundVersion = TNetIPVersion::Net_IPv4; // the family of BoundIP
    int BoundPort = 0;
    int BoundPortMin = 0;
    int BoundPortMax = 0;
    // Set by Interrupt: the wait for the connection gives up with ENetConnClosedGracefully.
    std::atomic<bool> Abort{false};

    // Binds to the bound address and port (or range) and listens with a backlog of 15.
    void BeginListen();
    // The listening socket's address after BeginListen.
    const TNetSocketHandle& ListenBinding() const { return *Listener; }

    // Waits for one connection and accepts it into this connection's own I/O handler; then
    // stops listening. A connection from another address than `requiredPeer` (when given) is
    // closed at once and the wait goes on. Gives up with ENetConnectTimeout "Connect timed
    // out." after `timeoutMs` (0: no limit) and with ENetConnClosedGracefully once Interrupt
    // was called, before the wait or during it.
    void Listen(int timeoutMs, const std::string& requiredPeer = {});
    // Ends a wait in Listen from another thread at once: sets Abort and wakes the wait by
    // shutting the listening socket. Safe against the owning thread closing that socket.
    void Interrupt();

    TNetIOHandlerStack& Stack() { return *OwnHandler; }

private:
    std::unique_ptr<TNetSocketHandle> Listener;
    std::unique_ptr<TNetIOHandlerStack> OwnHandler;
    bool Listening = false;
};

} // namespace lumatrove
