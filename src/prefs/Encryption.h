#pragma once
// How a connection is encrypted, as the user chooses it: in the Preferences (the program's
// default), in a site profile, or by the scheme in the connection bar's Host field. The
// settings file and the profiles store the choice as its number.

#include <array>
#include <cstdint>

namespace lumatrove {

enum class TEncryption {
    Plain = 0,               // plain FTP, nothing encrypted
    ExplicitIfAvailable = 1, // AUTH TLS when the server offers it, plain FTP otherwise
    RequireExplicit = 2,     // AUTH TLS, and no login without it
    RequireImplicit = 3,     // TLS from the first byte, on port 990 by default
};

// The choices as the lists of the Preferences and the site windows show them, in the order of
// their numbers.
inline constexpr std::array<const char*, 4> EncryptionTexts{
    "Use plain FTP (not encrypted)",
    "Use explicit FTP over TLS if available",
    "Require explicit FTP over TLS",
    "Require implicit FTP over TLS",
};

// The short name the Site Manager's list shows for each choice.
inline constexpr std::array<const char*, 4> EncryptionShortTexts{
    "Plain FTP",
    "TLS if available",
    "Explicit TLS",
    "Implicit TLS",
};

// The port an implicit connection takes when the user left the usual FTP port.
inline constexpr int PlainFtpPort = 21;
inline constexpr int ImplicitTlsPort = 990;

// A stored number as a choice: a number no choice has (a file edited by hand) reads as plain
// FTP, as an absent key does.
TEncryption EncryptionFromNumber(int32_t number);
inline int32_t EncryptionNumber(TEncryption encryption) {
    return static_cast<int32_t>(encryption);
}

} // namespace lumatrove
