#pragma once
// One-time-password answers (RFC 2289): a reply that asks for a password may carry a
// challenge "otp-<md4|md5|sha1> <sequence> <seed>"; the answer is six dictionary words.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumatrove {

using TNetOtpKey = std::array<uint8_t, 8>;

class TNetOTPCalculator {
public:
    // Generators count down from a few hundred or thousand; a larger sequence number would
    // only make the login hash for minutes.
    static constexpr long long MaxSequence = 9999;

    // True when the text holds "otp-" followed by "md4", "md5" or "sha1" and a space.
    static bool IsOtpChallenge(std::string_view text);
    // The six-word answer for the challenge in `text`. Throws EConvertError for a sequence
    // number that is no integer, ENetFTPOTPSequenceTooLarge for one above MaxSequence (before
    // any hashing) and ENetFTPUnknownOTPMethodException for another algorithm.
    static std::string OtpResponse(std::string_view text, std::string_view passPhrase);

    // The key after `count` extra rounds of `algorithm` ("md4", "md5" or "sha1").
    static TNetOtpKey ComputeKey(std::string_view algorithm, std::string_view seed,
                                 std::string_view passPhrase, int count);
    // The six words for a key, with the two-bit checksum.
    static std::string ToSixWords(const TNetOtpKey& key);
};

} // namespace lumatrove
