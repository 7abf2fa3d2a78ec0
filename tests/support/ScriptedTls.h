#pragma once
// The server side of TLS for the scripted FTP peer: one context with a certificate made for
// the test, and one TLS connection per socket.

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace lumatrove::test {

class ScriptedTlsContext {
public:
    ScriptedTlsContext();
    ~ScriptedTlsContext();
    ScriptedTlsContext(const ScriptedTlsContext&) = delete;
    ScriptedTlsContext& operator=(const ScriptedTlsContext&) = delete;

    const std::string& Fingerprint() const { return CertificateFingerprint; }
    // The server's handshake on `fd`; null when it failed.
    SSL* Accept(int fd);

private:
    SSL_CTX* Ctx = nullptr;
    std::string CertificateFingerprint;
};

// One TLS connection's reads and writes; both false or 0 once it has failed or closed.
bool TlsSendAll(SSL* ssl, const std::string& bytes);
long TlsReceive(SSL* ssl, char* into, size_t length);
// Sends close_notify (with `clean`) and frees the connection; the socket stays the caller's.
void TlsEnd(SSL* ssl, bool clean);

} // namespace lumatrove::test
