// What the connection bar connects to, from the Host field's scheme, the Port field and the
// default encryption.

#include "app/ConnectTarget.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace lumatrove;

namespace lumatrove {
std::ostream& operator<<(std::ostream& out, const TConnectTarget& t) {
    return out << t.Host << " port " << t.Port << " encryption " << EncryptionNumber(t.Encryption);
}
} // namespace lumatrove

TEST(ConnectTarget, TheSchemeChoosesTheEncryptionAndIsNotPartOfTheHost) {
    using enum TEncryption;
    const struct {
        const char* Field;
        int Port;
        TEncryption Fallback;
        TConnectTarget Expected;
    } cases[] = {
        // A host without a scheme, or with ftp://, takes the default.
        {"ftp.example.org", 21, Plain, {"ftp.example.org", 21, Plain}},
        {"ftp.example.org", 21, ExplicitIfAvailable, {"ftp.example.org", 21, ExplicitIfAvailable}},
        {"ftp://ftp.example.org",
         2121,
         RequireExplicit,
         {"ftp.example.org", 2121, RequireExplicit}},
        {"ftp://ftp.example.org/", 21, Plain, {"ftp.example.org", 21, Plain}},
        // ftpes:// requires explicit TLS, ftps:// implicit TLS, whatever the default.
        {"ftpes://127.0.0.1", 21, Plain, {"127.0.0.1", 21, RequireExplicit}},
        {"FTPES://Ftp.Example.org/",
         2121,
         RequireImplicit,
         {"Ftp.Example.org", 2121, RequireExplicit}},
        {"ftps://ftp.example.org", 2990, Plain, {"ftp.example.org", 2990, RequireImplicit}},
        // Implicit TLS on the usual FTP port goes to 990, from a scheme or from the default.
        {"ftps://ftp.example.org", 21, Plain, {"ftp.example.org", 990, RequireImplicit}},
        {"ftp.example.org", 21, RequireImplicit, {"ftp.example.org", 990, RequireImplicit}},
        {"ftpes://ftp.example.org", 990, Plain, {"ftp.example.org", 990, RequireExplicit}},
        // IPv6 literals, bare or in brackets, with and without a scheme.
        {"::1", 21, Plain, {"::1", 21, Plain}},
        {"[::1]", 21, Plain, {"[::1]", 21, Plain}},
        {"ftpes://[::1]", 21, Plain, {"[::1]", 21, RequireExplicit}},
        {"ftps://[2001:db8::7]/", 21, Plain, {"[2001:db8::7]", 990, RequireImplicit}},
        {"ftpes://::1", 2121, Plain, {"::1", 2121, RequireExplicit}},
        // Other schemes are no business of the bar: the name stays as typed.
        {"sftp://ftp.example.org", 21, Plain, {"sftp://ftp.example.org", 21, Plain}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectTargetFor(c.Field, c.Port, c.Fallback), c.Expected)
            << c.Field << " port " << c.Port;
}
