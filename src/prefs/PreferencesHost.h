#pragma once
// What the Preferences window changes on the main window: the keep-alive timer, the
// queue-saving flag and the session's connect time-out, passive mode and firewall. The
// session's values are handed over here; the main window applies them to the session
// between two of its operations.

#include <string>

namespace lumatrove {

// A firewall as the Preferences window selects it: the list entry (0 none, 1 to 5 a
// firewall mode) and its account.
struct TFirewallPreference {
    int Entry = 0;
    std::string Host;
    int Port = 0;
    std::string UserName;
    std::string Password;
};

struct TSessionPreferences {
    int ConnectTimeout = 0;
    bool Passive = false;
    TFirewallPreference Firewall;
};

class TPreferencesHost {
public:
    virtual ~TPreferencesHost() = default;
    // 0 stops the keep-alive timer.
    virtual void SetNoopInterval(int milliseconds) = 0;
    virtual void SetSaveQueueOnExit(bool save) = 0;
    virtual void SetConnectTimeout(int milliseconds) = 0;
    virtual void SetPassive(bool passive) = 0;
    // Not called when no list entry is selected: the session's firewall stays as it is.
    virtual void SetFirewall(const TFirewallPreference& firewall) = 0;
};

} // namespace lumatrove
