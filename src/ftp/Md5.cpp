/*
 * Computes the MD5 digest of a message. The padded message is taken in 64-byte blocks of sixteen
 * little-endian words. Each block runs sixty-four steps over four running words, each step with
 * its own mixing function, word and rotation, and the words are stored little-endian as the
 * result.
 */
#include "Hash.h"
#include "HashPadding.h"

#include <cmath>

namespace lumatrove {

TNetHash128 TNetHashMessageDigest5::HashValue(std::string_view message) {
    static const int shifts[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    // K[i] = floor(|sin(i + 1)| * 2^32)
    static const auto K = [] {
        // The table is filled once, on the first call, as the initialiser of a function-local
        // static.
        std::array<uint32_t, 64> k{};
        for (int i = 0; i < 64; ++i)
            k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
        return k;
    }();
    const std::string data = hash::Pad(message, false);
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = hash::LoadLittle(data.data() + block + 4 * i);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each run of sixteen steps has its own function and word order: i = 17 reads word 6,
            // i = 33 reads word 8, and i = 49 reads word 7.
            switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d), g = i;
                break;
            case 1:
                f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d, g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d), g = (7 * i) % 16;
                break;
            }
            uint32_t t = d;
            d = c;
            c = b;
            b = b + hash::Rotl(a + f + K[i] + x[g], shifts[i / 16][i % 4]);
            a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    return hash::StoreLittle(h);
}

} // namespace lumatrove
