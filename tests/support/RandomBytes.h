#pragma once
// Bytes that no line-end or text conversion leaves alone, the same for the same seed.

#include <cstdint>
#include <string>

namespace lumatrove::test {

inline std::string RandomBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace lumatrove::test
