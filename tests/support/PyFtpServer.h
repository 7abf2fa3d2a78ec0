#pragma once
// A real FTP server (pyftpdlib) for end-to-end tests, over a temporary root folder with one
// user who may do everything. Started by the constructor, stopped by the destructor.

#include "TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumatrove::test {

class PyFtpServer {
public:
    static constexpr const char* User = "tester";
    static constexpr const char* Password = "s3cret";
    static constexpr const char* PassiveTimedOut = "(a passive port timed out)";

    // How the server speaks TLS: not at all, offered (AUTH TLS, PROT P), or demanded on the
    // control and data connections before anything else.
    enum class Tls { None, Offered, Required };

    // Listens on `address`: the IPv4 loopback, or "::1" for IPv6. With TLS it serves a
    // self-signed certificate made for the occasion. A `sendRate` above 0 (plain only) sends at
    // most that many bytes a second on each data connection.
    explicit PyFtpServer(const std::string& address = "127.0.0.1", Tls tls = Tls::None,
                         int sendRate = 0);
    // A plain server on the IPv4 loopback that lets at most `Connections` connections in from
    // one address at a time (the next is greeted with 421 and closed; 0: any number), sending
    // at `SendRate` as above. A passive port nobody connects to within `PassiveSeconds` is
    // given up with the server's own "421 Passive data channel timed out." on the control
    // connection, which stays open (0: after 30 seconds); Commands() then holds the line
    // PassiveTimedOut where it happened.
    struct PerAddressLimit {
        int Connections = 0;
        int SendRate = 0;
        int PassiveSeconds = 0;
    };
    explicit PyFtpServer(PerAddressLimit limit);
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    int Port() const { return ListenPort; }
    // False on a machine whose network has no IPv6 loopback, where "::1" cannot be served.
    static bool IPv6LoopbackAvailable();
    // The folder the server shows as "/".
    const std::filesystem::path& Root() const { return RootFolder.path(); }
    // The TLS certificate's SHA-256 fingerprint, "AB:CD:…"; empty without TLS.
    const std::string& Fingerprint() const { return CertificateFingerprint; }
    // Every command line the server has received so far, in order.
    std::vector<std::string> Commands() const;

    // Ends the server at once (SIGKILL), its connections cut as a crash would cut them.
    void Kill();
    // A killed server starts again on the same port, over the same root, at `sendRate`.
    void Restart(int sendRate = 0);

private:
    void Start(std::vector<std::string> options);

    std::string Address;
    Tls Encryption = Tls::None;
    TempFolder RootFolder;
    TempFolder LogFolder;
    pid_t Child = -1;
    int ListenPort = 0;
    std::string CertificateFingerprint;
};

} // namespace lumatrove::test
