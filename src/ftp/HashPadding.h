#pragma once
// The padding shared by MD4, MD5 and SHA-1: the message, a 0x80 byte, zeros up to 56 bytes
// modulo 64, and the bit length in 8 bytes (little-endian for MD4/MD5, big-endian for SHA-1).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumatrove::hash {

inline std::string Pad(std::string_view message, bool bigEndianLength) {
    std::string padded(message);
    padded += static_cast<char>(0x80);
    while (padded.size() % 64 != 56)
        padded += '\0';
    const uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
    for (int i = 0; i < 8; ++i) {
        int shift = bigEndianLength ? 8 * (7 - i) : 8 * i;
        padded += static_cast<char>((bits >> shift) & 0xFF);
    }
    return padded;
}

inline uint32_t LoadLittle(const char* p) {
    auto b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline uint32_t LoadBig(const char* p) {
    auto b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Four 32-bit words as 16 bytes, each word least significant byte first (MD4, MD5).
inline std::array<uint8_t, 16> StoreLittle(const uint32_t (&h)[4]) {
    std::array<uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (8 * (i % 4)));
    return digest;
}

inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace lumatrove::hash
