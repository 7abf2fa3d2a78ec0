// TLS over our own sockets with OpenSSL: a BIO of our own carries the records through the
// socket handle's waits and time-outs, so TLS inherits the same bounds, the same Abort (a
// shut socket) and the same errors as a plain connection. OpenSSL is also what most FTP
// servers use, so session resumption behaves here as it does for them.

#include "TLS.h"

#include "Errors.h"
#include "SocketHandle.h"
#include "Stack.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace lumatrove {

namespace {

// The library's last reason, or `fallback` when it gave none.
std::string LibraryReason(const std::string& fallback) {
    std::string reason;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        const char* why = ERR_reason_error_string(code);
        reason = why ? why : text;
    }
    return reason.empty() ? fallback : reason;
}

std::string NameText(const X509_NAME* name) {
    BIO* out = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(out, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(out);
    return text;
}

std::string TimeText(const ASN1_TIME* time) {
    BIO* out = BIO_new(BIO_s_mem());
    ASN1_TIME_print(out, time);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<size_t>(size));
    BIO_free(out);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The context

struct TNetTLSContext::Impl {
    SSL_CTX* Ctx = nullptr;
    std::mutex Lock; // the session list: data connections may run on other threads one day
    std::deque<SSL_SESSION*> Sessions; // newest last

    static int NewSession(SSL* ssl, SSL_SESSION* session);
    // The session a new data connection offers, or null. A TLS 1.3 session is handed out once
    // while a newer one remains, since servers may accept each ticket only once; the last
    // one is kept, as TLS 1.2 sessions are, for connections that find no fresher one.
    SSL_SESSION* Take();
};

namespace {
int ContextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}
} // namespace

int TNetTLSContext::Impl::NewSession(SSL* ssl, SSL_SESSION* session) {
    auto* self = static_cast<Impl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
    if (!self || !SSL_SESSION_is_resumable(session))
        return 0;
    // A copy of our own. The library marks a connection's session as never to be resumed when
    // that connection is freed without having sent close_notify (a data connection the server
    // closed first, a failed one); kept by reference, the session would go with it, and every
    // later data connection would need a full handshake, which servers that demand
    // resumption refuse (522).
    SSL_SESSION* copy = SSL_SESSION_dup(session);
    if (!copy)
        return 0;
    std::lock_guard hold(self->Lock);
    self->Sessions.push_back(copy);
    // A long session hands out a ticket with every data connection: keep the freshest few.
    while (self->Sessions.size() > 16) {
        SSL_SESSION_free(self->Sessions.front());
        self->Sessions.pop_front();
    }
    return 0; // the library keeps its own reference to `session`
}

SSL_SESSION* TNetTLSContext::Impl::Take() {
    std::lock_guard hold(Lock);
    if (Sessions.empty())
        return nullptr;
    SSL_SESSION* newest = Sessions.back();
    if (SSL_SESSION_get_protocol_version(newest) == TLS1_3_VERSION && Sessions.size() > 1) {
        Sessions.pop_back();
        return newest; // the caller frees it
    }
    // A copy, for the same reason: the kept session stays resumable whatever becomes of the
    // connection that resumes it.
    return SSL_SESSION_dup(newest);
}

TNetTLSContext::TNetTLSContext() : P(std::make_unique<Impl>()) {
    P->Ctx = SSL_CTX_new(TLS_client_method());
    if (!P->Ctx)
        throw ENetTLSError("TLS could not be set up: " + LibraryReason("no context"));
    SSL_CTX_set_min_proto_version(P->Ctx, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(P->Ctx);
    // The certificate is checked after the handshake, so that the user can be shown one the
    // system does not vouch for; nothing is sent before that check.
    SSL_CTX_set_verify(P->Ctx, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_mode(P->Ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Records are read several at a time, not header and body in two receives each: the
    // connection never returns to plain text, so nothing read ahead belongs to anyone else.
    SSL_CTX_set_read_ahead(P->Ctx, 1);
    SSL_CTX_set_default_read_buffer_len(P->Ctx, 4 * SSL3_RT_MAX_PLAIN_LENGTH);
    SSL_CTX_set_session_cache_mode(P->Ctx,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_ex_data(P->Ctx, ContextIndex(), P.get());
    SSL_CTX_sess_set_new_cb(P->Ctx, &Impl::NewSession);
}

TNetTLSContext::~TNetTLSContext() {
    for (auto* session : P->Sessions)
        SSL_SESSION_free(session);
    SSL_CTX_free(P->Ctx);
}

// ---------------------------------------------------------------------------------------------
// One connection

struct TNetTLSLayer::Impl {
    SSL* Ssl = nullptr;
    TNetSocketHandle* Socket = nullptr;
    int Timeout = 0;          // the wait of the call in progress, the seam's convention
    bool TimedOut = false;    // the last socket wait ran out
    bool PeerEnded = false;   // the socket read the peer's close
    std::exception_ptr Fault; // the socket's failure, carried past the library's C frames

    static BIO_METHOD* Method();
    void Begin(int timeoutMs) {
        Timeout = timeoutMs;
        TimedOut = false;
        Fault = nullptr;
        ERR_clear_error();
    }
    // Throws what the socket threw inside the library.
    void RethrowFault() {
        if (Fault)
            std::rethrow_exception(std::exchange(Fault, nullptr));
    }
};

namespace {

int BioRead(BIO* bio, char* into, int length) {
    auto* self = static_cast<TNetTLSLayer::Impl*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    size_t received = 0;
    try {
        if (!self->Socket->ReceiveWithin(into, static_cast<size_t>(length), self->Timeout,
                                         received)) {
            self->TimedOut = true;
            BIO_set_retry_read(bio);
            return -1;
        }
    } catch (...) {
        self->Fault = std::current_exception();
        return -1;
    }
    if (received == 0)
        self->PeerEnded = true;
    return static_cast<int>(received);
}

int BioWrite(BIO* bio, const char* from, int length) {
    auto* self = static_cast<TNetTLSLayer::Impl*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    size_t sent = 0;
    try {
        // A handshake or a close_notify is written whole; the seam's own sends keep their
        // write time-out.
        if (!self->Socket->SendWithin(from, static_cast<size_t>(length), self->Timeout, sent)) {
            self->TimedOut = true;
            BIO_set_retry_write(bio);
            return -1;
        }
    } catch (...) {
        self->Fault = std::current_exception();
        return -1;
    }
    return static_cast<int>(sent);
}

long BioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

} // namespace

BIO_METHOD* TNetTLSLayer::Impl::Method() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "lumatrove");
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_ctrl(m, BioControl);
        BIO_meth_set_create(m, [](BIO* bio) {
            BIO_set_init(bio, 1);
            return 1;
        });
        return m;
    }();
    return method;
}

TNetTLSLayer::TNetTLSLayer(TNetTLSContext& context, TNetSocketHandle& socket,
                           const std::string& host, bool resume)
    : P(std::make_unique<Impl>()) {
    auto& inner = context.Inner();
    P->Socket = &socket;
    P->Ssl = SSL_new(inner.Ctx);
    if (!P->Ssl)
        throw ENetTLSError("TLS could not be set up: " + LibraryReason("no connection"));
    BIO* bio = BIO_new(Impl::Method());
    BIO_set_data(bio, P.get());
    SSL_set_bio(P->Ssl, bio, bio);
    const std::string name = TNetStack::Unbracketed(host);
    if (TNetStack::IsIP(name) || TNetStack::IsIPv6(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(P->Ssl), name.c_str());
    } else {
        SSL_set_tlsext_host_name(P->Ssl, name.c_str());
        SSL_set1_host(P->Ssl, name.c_str());
    }
    if (resume) {
        if (SSL_SESSION* session = inner.Take()) {
            SSL_set_session(P->Ssl, session);
            SSL_SESSION_free(session);
        }
    }
}

TNetTLSLayer::~TNetTLSLayer() {
    SSL_free(P->Ssl);
}

void TNetTLSLayer::Handshake(int timeoutMs) {
    P->Begin(timeoutMs > 0 ? timeoutMs : -2);
    const int result = SSL_connect(P->Ssl);
    P->RethrowFault();
    if (result == 1)
        return;
    if (P->TimedOut)
        throw ENetReadTimeout();
    const int error = SSL_get_error(P->Ssl, result);
    if (error == SSL_ERROR_SYSCALL || P->PeerEnded)
        throw ENetTLSError("The TLS handshake failed: the server closed the connection.");
    throw ENetTLSError("The TLS handshake failed: " + LibraryReason("unknown reason") + ".");
}

bool TNetTLSLayer::Receive(char* into, size_t length, int timeoutMs, size_t& received) {
    P->Begin(timeoutMs);
    size_t got = 0;
    const int result = SSL_read_ex(P->Ssl, into, length, &got);
    P->RethrowFault();
    if (result == 1) {
        received = got;
        return true;
    }
    const int error = SSL_get_error(P->Ssl, 0);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        if (P->TimedOut)
            return false;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
        // The server's close_notify is answered with ours before the connection closes, as
        // TLS 1.2 demands: a server may count a download as failed without it (426). A
        // server already gone changes nothing here.
        SSL_shutdown(P->Ssl);
        P->Fault = nullptr;
        ERR_clear_error();
        CleanClose = true;
        received = 0;
        return true;
    }
    if (P->PeerEnded) {
        // Cut without close_notify: an end like any other here; whether what came is whole is
        // for the protocol above to judge (a data connection's final reply).
        ERR_clear_error();
        received = 0;
        return true;
    }
    throw ENetTLSError("TLS error: " + LibraryReason("the connection failed") + ".");
}

bool TNetTLSLayer::Send(const char* from, size_t length, int timeoutMs, size_t& sent) {
    P->Begin(timeoutMs);
    size_t written = 0;
    const int result = SSL_write_ex(P->Ssl, from, length, &written);
    P->RethrowFault();
    if (result == 1) {
        sent = written;
        return true;
    }
    if (P->TimedOut)
        return false;
    throw ENetTLSError("TLS error: " + LibraryReason("the connection failed") + ".");
}

void TNetTLSLayer::Finish(int timeoutMs) {
    P->Begin(timeoutMs > 0 ? timeoutMs : -2);
    SSL_shutdown(P->Ssl);
    P->RethrowFault();
    P->Socket->ShutdownSending();
    // Until the server closes: the server's session tickets and its close_notify are read,
    // and the close that follows cannot reset the connection under the server's last reads.
    char sink[4096];
    for (;;) {
        size_t got = 0;
        P->Begin(timeoutMs > 0 ? timeoutMs : -2);
        const int result = SSL_read_ex(P->Ssl, sink, sizeof sink, &got);
        if (P->Fault || result != 1)
            break;
    }
    P->Fault = nullptr;
    ERR_clear_error();
}

bool TNetTLSLayer::Pending() const {
    return SSL_has_pending(P->Ssl) == 1;
}

bool TNetTLSLayer::Verified() const {
    return SSL_get_verify_result(P->Ssl) == X509_V_OK && SSL_get0_peer_certificate(P->Ssl);
}

TNetCertificate TNetTLSLayer::Certificate() const {
    TNetCertificate info;
    const X509* cert = SSL_get0_peer_certificate(P->Ssl);
    if (!cert) {
        info.Problem = "The server showed no certificate.";
        return info;
    }
    info.Subject = NameText(X509_get_subject_name(cert));
    info.Issuer = NameText(X509_get_issuer_name(cert));
    info.ValidFrom = TimeText(X509_get0_notBefore(cert));
    info.ValidUntil = TimeText(X509_get0_notAfter(cert));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_digest(cert, EVP_sha256(), digest, &size);
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < size; ++i) {
        if (i > 0)
            info.Fingerprint += ':';
        info.Fingerprint += hex[digest[i] >> 4];
        info.Fingerprint += hex[digest[i] & 15];
    }
    const long result = SSL_get_verify_result(P->Ssl);
    if (result != X509_V_OK)
        info.Problem = X509_verify_cert_error_string(result);
    return info;
}

std::string TNetTLSLayer::Description() const {
    return std::string(SSL_get_version(P->Ssl)) + ", " + SSL_get_cipher_name(P->Ssl);
}

bool TNetTLSLayer::Resumed() const {
    return SSL_session_reused(P->Ssl) == 1;
}

} // namespace lumatrove
