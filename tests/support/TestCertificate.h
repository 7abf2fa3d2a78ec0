#pragma once
// A self-signed server certificate made when a test runs (openssl), for the TLS servers the
// tests start: key and certificate in one PEM file, and its SHA-256 fingerprint as the
// program shows it.

#include <filesystem>
#include <string>

namespace lumatrove::test {

struct TestCertificate {
    std::filesystem::path Pem;  // the key and the certificate
    std::filesystem::path Cert; // the certificate alone
    std::filesystem::path Key;  // the key alone
    std::string Fingerprint;    // "AB:CD:…", 32 upper-case pairs
};

// Writes a certificate for `name` (also valid for 127.0.0.1 and ::1) into `folder`. Throws
// std::runtime_error when openssl fails.
TestCertificate MakeTestCertificate(const std::filesystem::path& folder,
                                    const std::string& name = "localhost");

} // namespace lumatrove::test
