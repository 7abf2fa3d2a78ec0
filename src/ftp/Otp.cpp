/*
 * Answers one-time-password challenges. The text after "otp-" is split into algorithm, sequence
 * number and seed. The lower-cased seed followed by the pass phrase is hashed and folded to 64
 * bits, and the folding hash is repeated count more times on the 8-byte key. The key, with a
 * two-bit checksum, is then spelled as six dictionary words. The sequence number is checked before
 * the algorithm and before any hashing.
 */
#include "Otp.h"

#include "Errors.h"
#include "Hash.h"
#include "OtpWords.h"
#include "Reply.h"

namespace lumatrove {

namespace {

constexpr std::string_view Marker = "otp-";

// The text after the first "otp-" (at most 65535 bytes of it), or nothing.
bool AfterMarker(std::string_view text, std::string_view& rest) {
    auto at = text.find(Marker);
    if (at == std::string_view::npos)
        return false;
    rest = text.substr(at + Marker.size(), 65535);
    return true;
}

std::string_view TakeToken(std::string_view& text, std::string_view ends) {
    auto end = text.find_first_of(ends);
    std::string_view token = text.substr(0, end);
    // With no delimiter left, the token is the whole rest and the rest becomes empty; two blanks
    // in a row give an empty token.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return token;
}

TNetOtpKey Fold(const TNetHash128& d) {
    TNetOtpKey key{};
    for (size_t i = 0; i < 8; ++i)
        key[i] = d[i] ^ d[i + 8];
    return key;
}

// The 160-bit digest is read as five big-endian words; words 0, 2 and 4 fold into the first half
// and words 1 and 3 into the second, each stored low byte first.
TNetOtpKey Fold(const TNetHash160& d) {
    auto word = [&](int i) {
        return uint32_t(d[4 * i]) << 24 | uint32_t(d[4 * i + 1]) << 16 |
               uint32_t(d[4 * i + 2]) << 8 | uint32_t(d[4 * i + 3]);
    };
    const uint32_t a = word(0) ^ word(2) ^ word(4);
    const uint32_t b = word(1) ^ word(3);
    TNetOtpKey key{};
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<uint8_t>(a >> (8 * i));
        key[4 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    return key;
}

TNetOtpKey FoldedHash(std::string_view algorithm, std::string_view message) {
    if (algorithm == "md5")
        return Fold(TNetHashMessageDigest5::HashValue(message));
    if (algorithm == "md4")
        return Fold(TNetHashMessageDigest4::HashValue(message));
    if (algorithm == "sha1")
        return Fold(TNetHashSHA1::HashValue(message));
    throw ENetFTPUnknownOTPMethodException();
}

} // namespace

bool TNetOTPCalculator::IsOtpChallenge(std::string_view text) {
    std::string_view rest;
    if (!AfterMarker(text, rest))
        return false;
    std::string_view id = TakeToken(rest, " ");
    // Matching is case-sensitive, and an algorithm at the very end of the text, with no blank
    // after it, also counts.
    return id == "md4" || id == "md5" || id == "sha1";
}

TNetOtpKey TNetOTPCalculator::ComputeKey(std::string_view algorithm, std::string_view seed,
                                         std::string_view passPhrase, int count) {
    std::string message(seed);
    for (auto& c : message)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    message += passPhrase;
    TNetOtpKey key = FoldedHash(algorithm, message);
    // A count of zero, or a negative one, keeps the single first hash.
    for (int i = 0; i < count; ++i)
        key = FoldedHash(algorithm,
                         std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    return key;
}

std::string TNetOTPCalculator::ToSixWords(const TNetOtpKey& key) {
    uint64_t bits = 0;
    for (uint8_t byte : key)
        bits = bits << 8 | byte;
    unsigned checksum = 0;
    // The checksum adds the 32 two-bit pairs of the key and keeps the sum modulo 4.
    for (int i = 0; i < 64; i += 2)
        checksum += static_cast<unsigned>((bits >> i) & 3);
    checksum &= 3;
    std::string words;
    for (int group = 0; group < 6; ++group) {
        // The 66-bit number is the key followed by the two checksum bits; each group takes
        // 11 bits from the top, the last one ending with the checksum.
        const int shift = 55 - 11 * group;
        // Group 0 shifts by 53 for key bits 63 to 53; group 5 takes key bits 8 to 0 followed by
        // the checksum, giving 55 + 9 key bits in all.
        const uint64_t index =
            shift >= 2 ? (bits >> (shift - 2)) & 0x7FF : ((bits << 2) | checksum) & 0x7FF;
        if (group > 0)
            words += ' ';
        words += OtpDictionary[index];
    }
    return words;
}

std::string TNetOTPCalculator::OtpResponse(std::string_view text, std::string_view passPhrase) {
    std::string_view rest;
    if (!AfterMarker(text, rest))
        throw ENetFTPUnknownOTPMethodException();
    std::string_view algorithm = TakeToken(rest, " ");
    std::string_view sequence = TakeToken(rest, " ");
    std::string_view seed = TakeToken(rest, " \r\n");
    long long count = 0;
    if (!ParseDecimal(sequence, count, -2147483648LL, 2147483647LL))
        throw EConvertError("'" + std::string(sequence) + "' is not a valid integer value");
    // An unknown algorithm with too large a sequence therefore reports the sequence, not the
    // algorithm.
    if (count > MaxSequence)
        throw ENetFTPOTPSequenceTooLarge("The server's one-time-password challenge asks for " +
                                         std::to_string(count) + " rounds; more than " +
                                         std::to_string(MaxSequence) + " are refused.");
    if (algorithm != "md4" && algorithm != "md5" && algorithm != "sha1")
        throw ENetFTPUnknownOTPMethodException();
    return ToSixWords(ComputeKey(algorithm, seed, passPhrase, static_cast<int>(count)));
}

} // namespace lumatrove
