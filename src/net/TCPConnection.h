#pragma once
// A TCP client connection: connect with a time-out and statuses, the connected test, and
// disconnect. The FTP session and its passive data connections are such connections.

#include "IOHandlerStack.h"

#include <functional>
#include <memory>

namespace lumatrove {

class TNetTCPConnection : public TNetComponent {
public:
    TNetTCPConnection() = default;
    ~TNetTCPConnection() override;
    TNetTCPConnection(const TNetTCPConnection&) = delete;
    TNetTCPConnection& operator=(const TNetTCPConnection&) = delete;

    std::function<void(TNetTCPConnection*)> OnDisconnected;

    TNetIOHandler* IOHandler() const { return Handler; }
    // Attaches a handler the caller keeps owning (null detaches). A handler this connection
    // created itself is destroyed when replaced. Its work is counted by this connection.
    void SetIOHandler(TNetIOHandler* handler);

    // Polls the socket without waiting. False once the peer has closed (also while its last
    // bytes are still unread) or the socket has failed; the first time a connection that was
    // made is found gone, OnDisconnected fires.
    bool IsConnected();
    // With `notifyPeer`, polls the connection first (this system sends no goodbye). Then,
    // when the handler is open: "Disconnecting.", close, OnDisconnected, "Disconnected.".
    // OnDisconnected fires once per connection made, whoever found it gone.
    virtual void Disconnect(bool notifyPeer = true);
    // Throws ENetNotConnected ("Not connected.") when there is no I/O handler.
    void RequireIOHandler() const;

protected:
    // Creates, attaches and owns a stack handler.
    TNetIOHandlerStack* CreateOwnIOHandler();
    bool OwnsHandler() const { return Owned != nullptr; }
    void DestroyOwnIOHandler();

    // Fires OnDisconnected when a connection made by Connect has not been announced as gone.
    void AnnounceDisconnected();

    TNetIOHandler* Handler = nullptr;
    TNetIOHandlerSocket* Socket = nullptr; // the same handler, when it is a socket handler
    bool Made = false;                     // a connection was made and its end not yet announced

private:
    std::unique_ptr<TNetIOHandler> Owned;
};

class TNetTCPClientCustom : public TNetTCPConnection {
public:
    std::string Host;
    int Port = 0;
    int ConnectTimeout = 0; // milliseconds; 0 = none
    int ReadTimeout = 0;    // milliseconds; 0 = wait for ever
    int WriteTimeout = 0;   // milliseconds; 0 = wait for ever
    std::string BoundIP;
    int BoundPort = 0;
    int BoundPortMin = 0;
    int BoundPortMax = 0;
    TNetIPVersion IPVersion = TNetIPVersion::Net_IPv4;
    std::function<void(TNetTCPClientCustom*)> OnConnected;
    std::function<void(TNetIOHandlerSocket*)> OnBeforeBind;
    std::function<void(TNetIOHandlerSocket*)> OnAfterBind;

    // Connects to Host:Port, reusing the handler of an earlier connection. Throws
    // ENetAlreadyConnected while connected; on any failure the handler is closed (and
    // destroyed when this connection created it) and the failure is thrown again.
    virtual void Connect();
};

class TNetTCPClient : public TNetTCPClientCustom {};

} // namespace lumatrove
