#pragma once
// The dictionary of six-word one-time passwords (RFC 2289): one-to-three-letter words first,
// then four-letter words, all upper case.

#include <array>

namespace lumatrove {

extern const std::array<const char*, 2048> OtpDictionary;

} // namespace lumatrove
