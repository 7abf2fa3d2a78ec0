/*
 * Drops colons, upper-cases hex digits and rejects any other character; exactly 64 digits are then
 * regrouped as colon-separated pairs, so "ab12…" becomes "AB:12:…", and anything else yields an
 * empty string.
 */
#include "Certificate.h"

#include <cctype>

namespace lumatrove {

std::string CanonicalFingerprint(std::string_view text) {
    std::string hex;
    for (const char c : text) {
        if (c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 64)
        return {};
    std::string pairs;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i > 0)
            pairs += ':';
        pairs.append(hex, i, 2);
    }
    return pairs;
}

} // namespace lumatrove
