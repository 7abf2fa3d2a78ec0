#pragma once
// The servers whose certificate the user chose to trust always, kept in
// "TrustedCertificates.txt" beside the settings file: one line per server, its host and port
// as the user connected to them, a blank, and the certificate's SHA-256 fingerprint:
//
//   ftp.example.org:21 AB:CD:...:EF
//   [2001:db8::7]:990 12:34:...:56
//
// Deleting a line forgets that certificate. Lines that are not of this form (comments among
// them) are kept as they are when the file is rewritten.

#include <filesystem>
#include <optional>
#include <string>

namespace lumatrove {

inline constexpr const char* TrustedCertificatesFileName = "TrustedCertificates.txt";

// The file's key for a server: the host in lower case (an IPv6 address in brackets) and the
// port, "ftp.example.org:21", "[::1]:990".
std::string TrustedServerKey(const std::string& host, int port);

class TTrustedCertificates {
public:
    explicit TTrustedCertificates(std::filesystem::path file) : File(std::move(file)) {}

    // The fingerprint trusted for the server, nothing when there is none (or no file, or one
    // that cannot be read).
    std::optional<std::string> Find(const std::string& serverKey) const;

    // Trusts `fingerprint` for the server from now on, in place of what was trusted for it
    // before. The file is replaced whole and is readable by its owner only. Throws
    // EFCreateError when it cannot be written; the old file is then untouched.
    void Trust(const std::string& serverKey, const std::string& fingerprint) const;

private:
    std::filesystem::path File;
};

} // namespace lumatrove
