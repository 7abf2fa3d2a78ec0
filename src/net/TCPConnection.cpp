/*
 * Ties a connection to one I/O handler, either attached by the caller or created and owned here,
 * and tracks through Made whether a connection made by Connect still awaits its OnDisconnected.
 * IsConnected and Disconnect both lead to AnnounceDisconnected, which Made turns into a single
 * event.
 */
#include "TCPConnection.h"

#include "Errors.h"

namespace lumatrove {

TNetTCPConnection::~TNetTCPConnection() {
    // Gone without statuses and without OnDisconnected.
    if (Handler)
        Handler->Close();
    SetIOHandler(nullptr);
}

void TNetTCPConnection::SetIOHandler(TNetIOHandler* handler) {
    // Setting the current handler again returns here, so an owned handler is not destroyed by
    // being set again.
    if (handler == Handler)
        return;
    if (Handler)
        Handler->SetWorkTarget(nullptr);
    // The previous owned handler is destroyed when the function ends, after the new one is
    // attached.
    auto old = std::move(Owned); // a handler we created goes when it is replaced
    Handler = handler;
    Socket = dynamic_cast<TNetIOHandlerSocket*>(handler);
    if (Handler)
        Handler->SetWorkTarget(this);
}

TNetIOHandlerStack* TNetTCPConnection::CreateOwnIOHandler() {
    auto handler = MakeConnectionHandler();
    auto* raw = handler.get();
    // Ownership is taken only after attaching, since SetIOHandler releases whatever Owned held.
    SetIOHandler(raw);
    Owned = std::move(handler);
    return raw;
}

void TNetTCPConnection::DestroyOwnIOHandler() {
    if (Owned)
        SetIOHandler(nullptr);
}

bool TNetTCPConnection::IsConnected() {
    if (Handler && Handler->IsConnected())
        return true;
    // Reached on every false result; Made lets only the first fire OnDisconnected.
    AnnounceDisconnected();
    return false;
}

void TNetTCPConnection::AnnounceDisconnected() {
    if (!Made)
        return;
    Made = false;
    if (OnDisconnected)
        OnDisconnected(this);
}

void TNetTCPConnection::RequireIOHandler() const {
    if (!Handler)
        throw ENetNotConnected("Not connected.");
}

void TNetTCPConnection::Disconnect(bool notifyPeer) {
    auto finish = [this] {
        // A handler the peer's close already shut reported "Disconnected." itself.
        const bool open = Handler && Handler->IsOpened();
        if (open) {
            ReportStatus(TNetStatus::hsDisconnecting);
            Handler->Close();
        }
        AnnounceDisconnected();
        if (open)
            ReportStatus(TNetStatus::hsDisconnected);
    };
    try {
        // Nothing is sent to say goodbye; the poll only finds out whether the peer has gone.
        if (notifyPeer)
            IsConnected();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TNetTCPClientCustom::Connect() {
    // This poll also announces the end of an earlier connection that has gone since.
    if (IsConnected())
        throw ENetAlreadyConnected();
    if (!Handler) {
        auto* handler = CreateOwnIOHandler();
        handler->OnStatus = OnStatus;
    }
    try {
        Handler->Port = Port;
        Handler->Host = Host;
        Handler->ConnectTimeout = ConnectTimeout;
        Handler->ReadTimeout = ReadTimeout;
        Handler->WriteTimeout = WriteTimeout;
        if (Socket) {
            Socket->BoundIP = BoundIP;
            Socket->BoundPort = BoundPort;
            Socket->BoundPortMin = BoundPortMin;
            Socket->BoundPortMax = BoundPortMax;
            Socket->IPVersion = IPVersion;
            Socket->OnBeforeBind = OnBeforeBind;
            Socket->OnAfterBind = OnAfterBind;
        }
        Handler->Open();
        ReportStatus(TNetStatus::hsConnected, Host);
        if (OnConnected)
            OnConnected(this);
        // Set after OnConnected, so a throw from it leaves Made false and no OnDisconnected
        // follows.
        Made = true;
    } catch (...) {
        Handler->Close();
        // A handler the caller attached stays attached, only closed.
        DestroyOwnIOHandler();
        throw;
    }
}

} // namespace lumatrove
