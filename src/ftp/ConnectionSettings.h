#pragma once
// What it takes to open another connection like a session's own: the server, the login, the
// encryption and the firewall, passive mode and the time-outs. Taken on the thread that owns
// the session and handed to the thread of the new one, which never touches the first.

#include "Session.h"

#include <string>

namespace lumatrove {

struct TNetFTPConnectionSettings {
    std::string Host;
    int Port = 21;
    int ConnectTimeout = 0;
    int ReadTimeout = TNetFTP::DefaultControlReadTimeout;
    int WriteTimeout = 0;
    std::string BoundIP;
    std::string Username;
    std::string Password;
    TNetUseTLS UseTLS = TNetUseTLS::utNoTLSSupport;
    bool Passive = false;
    bool UseMLIS = false;
    bool UseExtensionDataPort = false;
    bool TryNATFastTrack = false;
    TNetFtpProxySettings ProxySettings;
    TNetFTPClientIdentifier ClientInfo;
    int TransferTimeout = 0;
    int DataPortMin = 0;
    int DataPortMax = 0;
    std::string ExternalIP;
    int DataIdleTimeout = TNetFTP::DefaultDataIdleTimeout;
    int PendingReplyTimeout = TNetFTP::DefaultPendingReplyTimeout;
    size_t MaxListingBytes = TNetFTP::DefaultMaxListingBytes;
    size_t MaxListingNames = TNetFTP::DefaultMaxListingNames;
    // What the session's own login learned, when the caller knows it is logged in: the new
    // connection's login asks none of it again.
    std::optional<TNetFTP::TServerFacts> Facts;

    // A fixed local port for the control or the active-mode data connection is left out: two
    // connections cannot both have it.
    static TNetFTPConnectionSettings Of(const TNetFTP& session);
    void ApplyTo(TNetFTP& session) const;
};

} // namespace lumatrove
