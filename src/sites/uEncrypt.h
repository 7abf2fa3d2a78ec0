#pragma once
// Reversible scrambling of stored profile passwords: a byte chain keyed by a 16-bit value,
// packed into letters of the Base64 alphabet, six bits at a time, lowest bits first.
// It keeps passwords from being read at a glance; it is not encryption.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumatrove {

// The key every profile reader and writer uses.
inline constexpr uint16_t PasswordKey = 47113;

std::string ScrambleText(std::string_view text, uint16_t key);
std::string UnscrambleText(std::string_view letters, uint16_t key);

// c := b XOR high byte of k; k := ((c + k) * 67972 + 50665) mod 65536.
std::string ChainEncode(std::string_view bytes, uint16_t key);
std::string ChainDecode(std::string_view bytes, uint16_t key);

// Three bytes become four letters, the first letter carrying the lowest six bits; a last
// group of one or two bytes gives two or three letters.
std::string PackSixBit(std::string_view bytes);
// The reverse; a character outside the alphabet counts as 0, a lone last letter gives nothing.
std::string UnpackSixBit(std::string_view letters);

} // namespace lumatrove
