/*
 * Splits a scheme prefix off the Host field to choose the encryption, then moves implicit TLS off
 * the plain FTP port. The scheme table is scanned in order with a case-insensitive match; the
 * first hit is stripped together with one trailing slash.
 */
#include "ConnectTarget.h"

#include "net/TextLines.h"

#include <optional>
#include <string_view>

namespace lumatrove {

namespace {

struct TScheme {
    std::string_view Prefix;
    std::optional<TEncryption> Encryption; // none: the fallback
};

constexpr TScheme Schemes[] = {
    {"ftpes://", TEncryption::RequireExplicit},
    {"ftps://", TEncryption::RequireImplicit},
    {"ftp://", std::nullopt},
};

} // namespace

TConnectTarget ConnectTargetFor(const std::string& hostField, int port, TEncryption fallback) {
    TConnectTarget target{hostField, port, fallback};
    const std::string_view host = hostField;
    for (const auto& scheme : Schemes) {
        if (host.size() < scheme.Prefix.size() ||
            !EqualsIgnoringCase(host.substr(0, scheme.Prefix.size()), scheme.Prefix))
            continue;
        target.Host = hostField.substr(scheme.Prefix.size());
        if (target.Host.ends_with('/'))
            target.Host.pop_back();
        target.Encryption = scheme.Encryption.value_or(fallback);
        break;
    }
    if (target.Encryption == TEncryption::RequireImplicit && target.Port == PlainFtpPort)
        target.Port = ImplicitTlsPort;
    return target;
}

} // namespace lumatrove
