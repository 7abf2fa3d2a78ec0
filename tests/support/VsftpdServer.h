#pragma once
// A real vsftpd (Debian's /usr/sbin/vsftpd) for end-to-end TLS tests: its own configuration in
// a temporary folder, listening on a free port of the loopback, anonymous logins that may
// upload into one folder and overwrite there, TLS (unless switched off) demanded for the login and
// every data connection, and data connections that must resume the control connection's TLS
// session. Started by the constructor, killed by the destructor, and with the test process if that
// dies first.

#include "TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumatrove::test {

class VsftpdServer {
public:
    static constexpr const char* User = "anonymous";
    static constexpr const char* Password = "tester@example.com";
    // The folder, under the server's "/", where the anonymous user may upload.
    static constexpr const char* UploadFolder = "incoming";

    struct Options {
        std::string Address = "127.0.0.1"; // or "::1"
        bool ImplicitTls = false;          // TLS before the greeting, on every connection
        bool Tls12Only = false;            // the server stops at TLS 1.2
        bool Tls = true;                   // false: plain FTP only, no certificate
    };

    // Why vsftpd cannot be started here (not installed, not root, no "ftp" user), or empty.
    static std::string Unavailable();

    // Throws std::runtime_error when the server does not start.
    explicit VsftpdServer(const Options& options);
    VsftpdServer() : VsftpdServer(Options{}) {}
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    int Port() const { return ListenPort; }
    // The upload folder on disk.
    std::filesystem::path Uploads() const { return RootFolder / "root" / UploadFolder; }
    // The TLS certificate's SHA-256 fingerprint, "AB:CD:…".
    const std::string& Fingerprint() const { return CertificateFingerprint; }
    // Every command line the server has received so far, in order, from its protocol log
    // ("PASS <hidden>" for the password).
    std::vector<std::string> Commands() const;

private:
    // One attempt on `port`: true once it accepts connections, false when it exited first
    // (the port was taken meanwhile). Throws when it neither starts nor exits.
    bool Start(const Options& options, int port);
    void Stop();

    TempFolder RootFolder;
    pid_t Child = -1;
    int ListenPort = 0;
    std::string CertificateFingerprint;
};

} // namespace lumatrove::test
