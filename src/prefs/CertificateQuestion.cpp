/*
 * Builds the caption and the body of the certificate trust question; both choose their wording by
 * Changed(), which is true once a fingerprint was trusted for this server before.
 */
#include "CertificateQuestion.h"

namespace lumatrove {

std::string CertificateQuestionCaption(const TCertificateQuestion& question) {
    return question.Changed() ? "Certificate Changed" : "Unverified Certificate";
}

std::string CertificateQuestionText(const TCertificateQuestion& question) {
    const TNetCertificate& c = question.Certificate;
    std::string text;
    if (question.Changed())
        text = "The certificate of this server has changed since you trusted it. The server may "
               "have a new certificate, or someone may be listening in on the connection.\n\n";
    else
        text = "The certificate of this server could not be verified.\n\n";
    text += "Server: " + question.Server + "\n";
    text += "Subject: " + c.Subject + "\n";
    text += "Issuer: " + c.Issuer + "\n";
    text += "Valid from: " + c.ValidFrom + "\n";
    text += "Valid until: " + c.ValidUntil + "\n";
    text += "SHA-256 fingerprint: " + c.Fingerprint + "\n";
    // The earlier fingerprint is listed only for a changed certificate, right under the new one,
    // so the two can be compared.
    if (question.Changed())
        text += "Fingerprint trusted before: " + question.TrustedBefore + "\n";
    // An empty Problem reads as "unknown" instead of leaving the reason blank.
    text += "Reason: " + (c.Problem.empty() ? std::string("unknown") : c.Problem) + "\n\n";
    text += "Do you trust this certificate? Until you answer, nothing is sent to the server.";
    return text;
}

} // namespace lumatrove
