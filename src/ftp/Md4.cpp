/*
 * Computes the MD4 digest of a message. The padded message is read in 64-byte blocks of sixteen
 * little-endian words. Each block is mixed into four running words by three rounds of sixteen
 * steps, and the words are written out little-endian as the 128-bit result.
 */
#include "Hash.h"
#include "HashPadding.h"

namespace lumatrove {

TNetHash128 TNetHashMessageDigest4::HashValue(std::string_view message) {
    using hash::Rotl;
    const std::string data = hash::Pad(message, false);
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // The loop reads 64 bytes per block, so it relies on Pad returning whole 64-byte blocks.
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = hash::LoadLittle(data.data() + block + 4 * i);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
        auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
        auto hh = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
        static const int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
        for (int i = 0; i < 16; ++i) {
            uint32_t t = Rotl(a + f(b, c, d) + x[i], s1[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        for (int i = 0; i < 16; ++i) {
            // The second round reads the words column by column: i = 1 gives k = 4, and i = 4
            // gives k = 1.
            int k = (i % 4) * 4 + i / 4;
            uint32_t t = Rotl(a + g(b, c, d) + x[k] + 0x5a827999, s2[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        static const int order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        for (int i = 0; i < 16; ++i) {
            uint32_t t = Rotl(a + hh(b, c, d) + x[order[i]] + 0x6ed9eba1, s3[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        // Adding to the running words, rather than replacing them, chains each block onto all the
        // blocks before it.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
    return hash::StoreLittle(h);
}

} // namespace lumatrove
