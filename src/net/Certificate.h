#pragma once
// What the user is shown of a server's certificate when the system cannot vouch for it.

#include <string>
#include <string_view>

namespace lumatrove {

struct TNetCertificate {
    std::string Subject;     // the distinguished name, one line
    std::string Issuer;      // the same of the issuer
    std::string ValidFrom;   // "Jan  2 03:04:05 2026 GMT"
    std::string ValidUntil;  // the same form
    std::string Fingerprint; // SHA-256 of the certificate: 32 upper-case hex pairs, colons between
    std::string Problem;     // why verification failed; empty when it passed
};

// A SHA-256 fingerprint as typed (hex, with or without colons, in either case) in the form
// TNetCertificate holds; empty when the text is not 32 bytes of hex.
std::string CanonicalFingerprint(std::string_view text);

} // namespace lumatrove
