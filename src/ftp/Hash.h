#pragma once
// The message digests the one-time-password answer needs: MD4 (RFC 1320), MD5 (RFC 1321)
// and SHA-1 (FIPS 180-1), over a whole message at once.

#include <array>
#include <cstdint>
#include <string_view>

namespace lumatrove {

using TNetHash128 = std::array<uint8_t, 16>;
using TNetHash160 = std::array<uint8_t, 20>;

struct TNetHashMessageDigest4 {
    static TNetHash128 HashValue(std::string_view message);
};

struct TNetHashMessageDigest5 {
    static TNetHash128 HashValue(std::string_view message);
};

struct TNetHashSHA1 {
    static TNetHash160 HashValue(std::string_view message);
};

} // namespace lumatrove
