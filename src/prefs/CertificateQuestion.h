#pragma once
// The question about a server certificate that neither the system's trust store nor the
// host name vouches for: what the user is shown and what they may answer.

#include "net/Certificate.h"

#include <string>

namespace lumatrove {

enum class TTrustAnswer {
    Always, // trusted for this server from now on, and stored
    Once,   // trusted for this connection only
    No,     // not trusted: the connection is closed
};

struct TCertificateQuestion {
    std::string Server; // host and port as the user connected, "ftp.example.org:21"
    TNetCertificate Certificate;
    // The fingerprint trusted for this server before, when the server now shows another one.
    std::string TrustedBefore;

    bool Changed() const { return !TrustedBefore.empty(); }
};

// The caption and the text the question shows.
std::string CertificateQuestionCaption(const TCertificateQuestion& question);
std::string CertificateQuestionText(const TCertificateQuestion& question);

} // namespace lumatrove
