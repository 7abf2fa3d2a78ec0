#pragma once
// What the connection bar connects to. The Host field may begin with a scheme that chooses the
// encryption: "ftpes://" requires explicit FTP over TLS, "ftps://" implicit FTP over TLS, and
// "ftp://" (like a host without a scheme) takes the default: the Preferences' choice, or a
// site profile's when it connects. The scheme and a "/" after the host are not part of it.

#include "prefs/Encryption.h"

#include <string>

namespace lumatrove {

struct TConnectTarget {
    std::string Host;
    int Port = PlainFtpPort;
    TEncryption Encryption = TEncryption::Plain;

    bool operator==(const TConnectTarget&) const = default;
};

// The target for the Host field's text and the Port field's number. Implicit TLS on the
// usual FTP port 21 goes to the implicit port 990 instead: no server speaks TLS from the
// first byte on port 21.
TConnectTarget ConnectTargetFor(const std::string& hostField, int port, TEncryption fallback);

} // namespace lumatrove
