// FTP over TLS: the control connection's handshake and certificate check, the data
// connections that resume its TLS session, and what the log and the window learn of it.

#include "Errors.h"
#include "Session.h"
#include "net/TLS.h"

namespace lumatrove {

TNetExplicitTLSClient::TNetExplicitTLSClient() = default;
TNetExplicitTLSClient::~TNetExplicitTLSClient() = default;

namespace {
TNetIOHandlerStack& StackOf(TNetIOHandler* handler) {
    auto* stack = dynamic_cast<TNetIOHandlerStack*>(handler);
    if (!stack)
        throw ENetTLSError("TLS needs a socket connection.");
    return *stack;
}
} // namespace

bool TNetExplicitTLSClient::Encrypted() const {
    auto* stack = dynamic_cast<TNetIOHandlerStack*>(Handler);
    return stack && stack->TLSActive();
}

std::string TNetExplicitTLSClient::TLSDescription() const {
    auto* stack = dynamic_cast<TNetIOHandlerStack*>(Handler);
    return stack && stack->TLSActive() ? stack->TLS()->Description() : std::string();
}

void TNetExplicitTLSClient::ResetTLS() {
    TLS.reset();
    Peer = {};
    ProtectData = false;
}

void TNetExplicitTLSClient::SecureControl() {
    auto& io = StackOf(Handler);
    if (!TLS)
        TLS = std::make_unique<TNetTLSContext>();
    const int wait = ConnectTimeout > 0 ? ConnectTimeout : ReadTimeout;
    io.StartTLS(*TLS, io.Host, false, wait);
    Peer = io.TLS()->Certificate();
    // Nothing more goes out before the certificate is vouched for, by the system or the user.
    if (!io.TLS()->Verified() && !(OnCertificate && OnCertificate(Peer)))
        throw ENetTLSError("The server's certificate was not trusted; the connection was "
                           "closed.");
    ReportStatus(TNetStatus::tlsEstablished, "Encrypted: " + io.TLS()->Description() + ".");
}

void TNetExplicitTLSClient::SecureData(TNetIOHandlerStack& io) {
    if (!TLS)
        throw ENetTLSError("The data connection cannot be encrypted without an encrypted "
                           "control connection.");
    io.StartTLS(*TLS, Host, true, io.ReadTimeout);
    // A resumed session is the control connection's server; a full handshake must show the
    // same certificate, or someone else answered the data connection.
    if (!io.TLS()->Resumed() && io.TLS()->Certificate().Fingerprint != Peer.Fingerprint)
        throw ENetTLSError("The data connection showed another certificate than the control "
                           "connection; the transfer was stopped.");
}

} // namespace lumatrove
