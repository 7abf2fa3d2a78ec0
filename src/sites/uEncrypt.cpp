/*
 * Scrambles text with a keyed byte chain and packs the result at six bits per letter; unscrambling
 * runs both steps in reverse order. The encoder and decoder both advance the key from the
 * scrambled byte, so from the same starting key they see the same key sequence.
 */
#include "uEncrypt.h"

namespace lumatrove {

namespace {

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t Multiplier = 67972;
constexpr uint32_t Increment = 50665;

uint16_t NextKey(unsigned char scrambled, uint16_t key) {
    // The product is taken in 32 bits and then masked to 16. Since 2^32 is a multiple of 2^16,
    // wrapping first leaves the low 16 bits exact.
    return static_cast<uint16_t>((static_cast<uint32_t>(scrambled + key) * Multiplier + Increment) &
                                 0xFFFF);
}

uint32_t LetterValue(char letter) {
    auto at = Alphabet.find(letter);
    return at == std::string_view::npos ? 0 : static_cast<uint32_t>(at);
}

} // namespace

std::string ChainEncode(std::string_view bytes, uint16_t key) {
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) ^ (key >> 8));
        out[i] = static_cast<char>(c);
        // The key advances from the output byte, which is the byte ChainDecode reads, and that
        // keeps the two sides in step.
        key = NextKey(c, key);
    }
    return out;
}

std::string ChainDecode(std::string_view bytes, uint16_t key) {
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        out[i] = static_cast<char>(c ^ (key >> 8));
        key = NextKey(c, key);
    }
    return out;
}

std::string PackSixBit(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t group = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t j = 0; j < group; ++j)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + j])) << (8 * j);
        for (size_t j = 0; j <= group; ++j)
            out += Alphabet[(v >> (6 * j)) & 63];
    }
    return out;
}

std::string UnpackSixBit(std::string_view letters) {
    std::string out;
    out.reserve(letters.size() / 4 * 3 + 2);
    for (size_t i = 0; i < letters.size(); i += 4) {
        size_t group = std::min<size_t>(4, letters.size() - i);
        uint32_t v = 0;
        for (size_t j = 0; j < group; ++j)
            v |= LetterValue(letters[i + j]) << (6 * j);
        // A group of n letters yields n - 1 bytes, so "BB" gives back the single byte 65.
        for (size_t j = 0; j + 1 < group; ++j)
            out += static_cast<char>((v >> (8 * j)) & 0xFF);
    }
    return out;
}

std::string ScrambleText(std::string_view text, uint16_t key) {
    return PackSixBit(ChainEncode(text, key));
}

std::string UnscrambleText(std::string_view letters, uint16_t key) {
    return ChainDecode(UnpackSixBit(letters), key);
}

} // namespace lumatrove
