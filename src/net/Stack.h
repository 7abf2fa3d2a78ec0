#pragma once
// Host name resolution and address texts, shared by every socket of the process.

#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace lumatrove {

enum class TNetIPVersion { Net_IPv4, Net_IPv6 };

class TNetStack {
public:
    // The one stack of the process; nothing needs starting on this platform.
    static TNetStack& Instance();

    // Four dot-separated decimal parts of 0 to 255 and nothing after the fourth.
    static bool IsIP(std::string_view host);
    // A literal IPv6 address.
    static bool IsIPv6(const std::string& host);

    // IPv4: "LOCALHOST" in any letter case gives "127.0.0.1" without a look-up, a numeric
    // address is returned as it is, any other name gives the first IPv4 address the system's
    // resolver knows. IPv6: a literal gives its canonical text, a name its first IPv6 address.
    // Throws ENetSocketError 11001 ("Host not found.") for an unknown name.
    std::string ResolveHost(const std::string& host, TNetIPVersion version) const;

    struct TAddress {
        std::string IP;
        TNetIPVersion Version;
        bool operator==(const TAddress&) const = default;
    };
    // Every address to try for a connection to `host`, in the order to try them. With IPv6
    // asked for, as ResolveHost gives it. Otherwise an IPv4 address or "LOCALHOST" gives that
    // one IPv4 address, exactly as ResolveHost does; an IPv6 literal, also in brackets
    // ("[::1]"), gives itself; a name gives its IPv4 addresses first, then its IPv6 ones, so
    // that a server reached over IPv4 before is reached the same way. Throws as ResolveHost.
    std::vector<TAddress> ResolveAll(const std::string& host, TNetIPVersion version) const;
    // `host` without the brackets of an IPv6 literal ("[::1]" gives "::1").
    static std::string Unbracketed(const std::string& host);

    // IPv4 as four decimal bytes; IPv6 as eight hexadecimal groups without leading zeros and
    // without shortening runs of zeros.
    static std::string AddressText(const sockaddr* address);
    static int AddressPort(const sockaddr* address);
    // An IPv6 address in its shortest text ("0:0:0:0:0:0:0:1" gives "::1"), as servers that
    // compare address texts expect; any other text is returned as it is.
    static std::string ShortIPv6Text(const std::string& address);

    const std::string& HostName() const { return LocalHostName; }

private:
    TNetStack();
    std::string LocalHostName;
};

} // namespace lumatrove
