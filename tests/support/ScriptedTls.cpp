/*
 * Gives the scripted peer a server-side TLS context with a certificate made on the spot, and
 * wrappers that turn OpenSSL's reads and writes into the send-all, zero-at-end style of its socket
 * code.
 */
#include "ScriptedTls.h"

#include "TempFolder.h"
#include "TestCertificate.h"

#include <openssl/ssl.h>
#include <stdexcept>

namespace lumatrove::test {

ScriptedTlsContext::ScriptedTlsContext() {
    // The folder and its files are removed when the constructor returns, after the context has
    // already loaded the key and certificate.
    TempFolder folder;
    const auto certificate = MakeTestCertificate(folder.path());
    CertificateFingerprint = certificate.Fingerprint;
    Ctx = SSL_CTX_new(TLS_server_method());
    if (!Ctx || SSL_CTX_use_certificate_chain_file(Ctx, certificate.Cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(Ctx, certificate.Key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the scripted peer's TLS context could not be made");
}

ScriptedTlsContext::~ScriptedTlsContext() {
    SSL_CTX_free(Ctx);
}

SSL* ScriptedTlsContext::Accept(int fd) {
    SSL* ssl = SSL_new(Ctx);
    SSL_set_fd(ssl, fd);
    // Blocks for the whole handshake; on failure only the SSL object is freed and the socket stays
    // open.
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

bool TlsSendAll(SSL* ssl, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        size_t written = 0;
        if (SSL_write_ex(ssl, bytes.data() + sent, bytes.size() - sent, &written) != 1)
            return false;
        sent += written;
    }
    return true;
}

long TlsReceive(SSL* ssl, char* into, size_t length) {
    size_t got = 0;
    return SSL_read_ex(ssl, into, length, &got) == 1 ? static_cast<long>(got) : 0;
}

void TlsEnd(SSL* ssl, bool clean) {
    if (!ssl)
        return;
    // Sends close_notify once, without waiting for the client's; leaving it out makes the end look
    // like a cut connection.
    if (clean)
        SSL_shutdown(ssl);
    SSL_free(ssl);
}

} // namespace lumatrove::test
