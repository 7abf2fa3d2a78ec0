#pragma once
// TLS as a layer of the transport: a context per FTP session (the trust store, the TLS
// sessions kept for resumption) and one TLS connection over a socket handle. The handler
// stack carries its bytes through here once TLS has started; nothing else sees the library.

#include "Certificate.h"

#include <memory>
#include <string>

namespace lumatrove {

class TNetSocketHandle;

// One client context: TLS 1.2 and newer, the system's trust anchors, and the TLS sessions
// the server handed out, newest last, for data connections to resume.
class TNetTLSContext {
public:
    TNetTLSContext();
    ~TNetTLSContext();
    TNetTLSContext(const TNetTLSContext&) = delete;
    TNetTLSContext& operator=(const TNetTLSContext&) = delete;

    struct Impl;
    Impl& Inner() { return *P; }

private:
    std::unique_ptr<Impl> P;
};

// The client side of one TLS connection over `socket`, which stays the caller's.
class TNetTLSLayer {
public:
    // `host` names the server for the certificate check (a name or an address); with
    // `resume`, the newest session of `context` is offered.
    TNetTLSLayer(TNetTLSContext& context, TNetSocketHandle& socket, const std::string& host,
                 bool resume);
    ~TNetTLSLayer();
    TNetTLSLayer(const TNetTLSLayer&) = delete;
    TNetTLSLayer& operator=(const TNetTLSLayer&) = delete;

    // The handshake, each wait for the server at most `timeoutMs` (0 or less: without limit).
    // Throws ENetTLSError with the reason, ENetReadTimeout, or the socket's failure.
    void Handshake(int timeoutMs);
    // The transport seam's two calls, with its conventions (see TNetIOHandler). `received`
    // 0 means the peer closed; ClosedCleanly then tells whether it sent close_notify.
    bool Receive(char* into, size_t length, int timeoutMs, size_t& received);
    bool Send(const char* from, size_t length, int timeoutMs, size_t& sent);
    // Sends close_notify, ends the sending side and reads what the server still sends (its
    // session tickets, its own close_notify) until it closes or `timeoutMs` passes, so that
    // closing the socket cannot reset the connection under the server's last reads.
    void Finish(int timeoutMs);

    bool ClosedCleanly() const { return CleanClose; }
    // True when decrypted bytes, or received bytes still to decrypt, are waiting here.
    bool Pending() const;
    // True when the system's trust store and the host name vouch for the certificate.
    bool Verified() const;
    // The certificate and, when not verified, why.
    TNetCertificate Certificate() const;
    // "TLSv1.3, TLS_AES_256_GCM_SHA384".
    std::string Description() const;
    // True when the handshake resumed an earlier session.
    bool Resumed() const;

    struct Impl;

private:
    std::unique_ptr<Impl> P;
    bool CleanClose = false;
};

} // namespace lumatrove
