/*
 * Turns host texts into address texts for sockets. Literal IPv4 and IPv6 addresses and "LOCALHOST"
 * are answered without a look-up; any other name goes through getaddrinfo, and AddressText prints
 * the sockaddr it yields. ResolveAll builds the ordered candidates a connection tries, while
 * ResolveHost gives one address for one IP version. The process-wide instance is built on first
 * use and only records the local host name.
 */
#include "Stack.h"

#include "Errors.h"
#include "SocketErrors.h"
#include "TextLines.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace lumatrove {

namespace {

bool IsLocalhost(std::string_view host) {
    return EqualsIgnoringCase(host, "LOCALHOST");
}

// One dot-separated part: a decimal integer, or -1 when it does not convert.
int PartValue(std::string_view part) {
    if (part.empty())
        return -1;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return -1;
        // The cap keeps the sum from overflowing on long digit runs: "99999999999" stops at 1000
        // and "300" stays 300, and IsIP rejects both alike since it accepts only 0 to 255.
        value = std::min(value * 10 + (c - '0'), 1000); // anything above 255 fails alike
    }
    return value;
}

std::string Resolve(const std::string& host, int family) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // Only the first result is used; EAI_SYSTEM leaves the cause in errno, and any other failure
    // or an empty result becomes the host-not-found socket error.
    if (rc != 0 || !found) {
        if (rc == EAI_SYSTEM)
            RaiseErrno(errno);
        RaiseSocketError(SocketErrorHostNotFound);
    }
    std::string text = TNetStack::AddressText(found->ai_addr);
    ::freeaddrinfo(found);
    return text;
}

} // namespace

TNetStack::TNetStack() {
    char name[256] = {};
    if (::gethostname(name, 250) == 0)
        LocalHostName = name;
}

TNetStack& TNetStack::Instance() {
    static TNetStack stack;
    return stack;
}

bool TNetStack::IsIP(std::string_view host) {
    for (int i = 0; i < 4; ++i) {
        auto dot = host.find('.');
        auto part = i < 3 ? host.substr(0, dot) : host;
        if (i < 3 && dot == std::string_view::npos)
            return false;
        int value = PartValue(part);
        if (value < 0 || value > 255)
            return false;
        host = i < 3 ? host.substr(dot + 1) : std::string_view();
    }
    return true;
}

bool TNetStack::IsIPv6(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

std::string TNetStack::ResolveHost(const std::string& host, TNetIPVersion version) const {
    if (version == TNetIPVersion::Net_IPv4) {
        if (IsLocalhost(host))
            return "127.0.0.1";
        if (IsIP(host))
            return host;
        return Resolve(host, AF_INET);
    }
    sockaddr_in6 literal{};
    literal.sin6_family = AF_INET6;
    // A literal is printed back through AddressText, so "::1" gives the eight-group
    // "0:0:0:0:0:0:0:1".
    if (::inet_pton(AF_INET6, host.c_str(), &literal.sin6_addr) == 1)
        return AddressText(reinterpret_cast<sockaddr*>(&literal));
    return Resolve(host, AF_INET6);
}

std::string TNetStack::Unbracketed(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

std::vector<TNetStack::TAddress> TNetStack::ResolveAll(const std::string& host,
                                                       TNetIPVersion version) const {
    // Brackets are dropped for the IPv6 tests and the look-up; the IPv4 tests below take the text
    // as given.
    const std::string name = Unbracketed(host);
    if (version == TNetIPVersion::Net_IPv6)
        return {{ResolveHost(name, version), version}};
    if (IsLocalhost(host) || IsIP(host))
        return {{ResolveHost(host, version), version}};
    if (IsIPv6(name))
        return {{ResolveHost(name, TNetIPVersion::Net_IPv6), TNetIPVersion::Net_IPv6}};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (rc == EAI_SYSTEM)
            RaiseErrno(errno);
        RaiseSocketError(SocketErrorHostNotFound);
    }
    std::vector<TAddress> four, six;
    // Entries of other families are skipped and repeats dropped, keeping the resolver's order
    // within each family: IPv6 A, IPv4 B, IPv4 B gives B, then A.
    for (const addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family != AF_INET && at->ai_family != AF_INET6)
            continue;
        const bool v4 = at->ai_family == AF_INET;
        TAddress address{AddressText(at->ai_addr),
                         v4 ? TNetIPVersion::Net_IPv4 : TNetIPVersion::Net_IPv6};
        auto& list = v4 ? four : six;
        if (std::find(list.begin(), list.end(), address) == list.end())
            list.push_back(std::move(address));
    }
    ::freeaddrinfo(found);
    // IPv4 entries come first; a name with entries only of other families still ends in
    // host-not-found.
    four.insert(four.end(), six.begin(), six.end());
    if (four.empty())
        RaiseSocketError(SocketErrorHostNotFound);
    return four;
}

std::string TNetStack::AddressText(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
        std::string text = std::to_string(b[0]);
        for (int i = 1; i < 4; ++i)
            text.append(".").append(std::to_string(b[i]));
        return text;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        const auto* b = in6->sin6_addr.s6_addr;
        std::string text;
        for (int i = 0; i < 8; ++i) {
            char group[8];
            // Each group joins two bytes, high byte first; "%x" drops leading zeros, so bytes 0x00
            // 0x01 print as "1", and four digits plus the terminator fit the buffer.
            std::snprintf(group, sizeof group, "%x", (b[2 * i] << 8) | b[2 * i + 1]);
            if (i > 0)
                text += ':';
            text += group;
        }
        return text;
    }
    throw ENetIPVersionUnsupported();
}

std::string TNetStack::ShortIPv6Text(const std::string& address) {
    in6_addr binary{};
    char text[INET6_ADDRSTRLEN] = {};
    // Text that does not parse as IPv6, an IPv4 address for instance, comes back unchanged.
    if (::inet_pton(AF_INET6, address.c_str(), &binary) != 1 ||
        !::inet_ntop(AF_INET6, &binary, text, sizeof text))
        return address;
    return text;
}

int TNetStack::AddressPort(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    throw ENetIPVersionUnsupported();
}

} // namespace lumatrove
