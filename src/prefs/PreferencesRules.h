#pragma once
// Rules of the Preferences window that need no widget.

#include "ftp/ProxySettings.h"

#include <array>
#include <string>

namespace lumatrove {

// The firewall list: its texts (trailing blanks included) and the session mode of each entry.
struct TFirewallEntry {
    const char* Text;
    TNetFtpProxyType Mode;
};
inline constexpr std::array<TFirewallEntry, 6> FirewallEntries{{
    {"No Proxies", TNetFtpProxyType::fpcmNone},
    {"Open ", TNetFtpProxyType::fpcmOpen},
    {"Site ", TNetFtpProxyType::fpcmSite},
    {"Transparent ", TNetFtpProxyType::fpcmTransparent},
    {"User@Site ", TNetFtpProxyType::fpcmUserSite},
    {"User:Pass ", TNetFtpProxyType::fpcmUserPass},
}};

// "&Add": every character of code 46 or less is stripped from both ends ("*.TXT " -> "TXT").
std::string StripExtension(const std::string& text);

// A field's text as an integer, or EConvertError "'%s' is not a valid integer value".
int FieldInteger(const std::string& text);

// A spin arrow's step: the field's number plus `step`, with no bounds; EConvertError for a
// field that is no number.
std::string StepNumberText(const std::string& text, int step);

// Seconds as milliseconds, clamped to what 32 bits hold instead of overflowing.
int SecondsToMilliseconds(int seconds);

} // namespace lumatrove
