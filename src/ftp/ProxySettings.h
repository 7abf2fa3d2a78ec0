#pragma once
// How a session reaches the server through a firewall or proxy: the kind of login it sends,
// and the proxy's account. Small on purpose: the Preferences' rules need these and nothing
// else of the session.

#include <string>

namespace lumatrove {

enum class TNetFtpProxyType {
    fpcmNone,
    fpcmUserSite,
    fpcmSite,
    fpcmOpen,
    fpcmUserPass,
    fpcmTransparent,
    fpcmUserHostFireWallID,
    fpcmHttpProxyWithFtp,
    fpcmCustomProxy,
};

struct TNetFtpProxySettings {
    TNetFtpProxyType ProxyType = TNetFtpProxyType::fpcmNone;
    std::string Host;
    int Port = 0;
    std::string UserName;
    std::string Password;
};

} // namespace lumatrove
