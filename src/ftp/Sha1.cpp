/*
 * Computes the SHA-1 digest of a byte string: padded data is taken in 64-byte blocks, each
 * expanded to 80 words and mixed in 80 rounds into a five-word state that is written out
 * big-endian.
 */
#include "Hash.h"
#include "HashPadding.h"

namespace lumatrove {

TNetHash160 TNetHashSHA1::HashValue(std::string_view message) {
    const std::string data = hash::Pad(message, true);
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Pad must return a multiple of 64 bytes, as whole blocks are read.
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = hash::LoadBig(data.data() + block + 4 * i);
        for (int i = 16; i < 80; ++i)
            w[i] = hash::Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else
                f = b ^ c ^ d, k = 0xCA62C1D6;
            uint32_t t = hash::Rotl(a, 5) + f + e + k + w[i];
            e = d, d = c, c = hash::Rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    TNetHash160 digest{};
    // Byte 5, for one, is h[1] >> 16, the second byte of h[1].
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (8 * (3 - i % 4)));
    return digest;
}

} // namespace lumatrove
