/*
 * Tests for scrambling text into letters: six-bit packing with the lowest bits first, output
 * length for each input length, round trips over every byte value and many lengths, chaining so
 * each byte depends on those before it, and damaged input unscrambling without error.
 */
#include "sites/uEncrypt.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumatrove;

TEST(Scramble, PackSixBitPutsTheLowestBitsFirst) {
    EXPECT_EQ(PackSixBit("abc"), "hJ2Y");
    EXPECT_EQ(UnpackSixBit("hJ2Y"), "abc");
}

TEST(Scramble, LengthRule) {
    // n bytes give 4 * (n div 3) letters plus 0, 2 or 3.
    const size_t expected[] = {0, 2, 3, 4, 6, 7, 8, 10};
    for (size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(ScrambleText(std::string(n, 'p'), PasswordKey).size(), expected[n]) << n;
}

TEST(Scramble, RoundTripOfEveryByteValueAndLength) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(UnscrambleText(ScrambleText(all, PasswordKey), PasswordKey), all);

    // The fixed seed gives the same bytes on every run, so a failure repeats.
    std::mt19937 random(7);
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u, 65535u}) {
        std::string text(length, '\0');
        for (auto& c : text)
            c = static_cast<char>(random());
        const auto letters = ScrambleText(text, PasswordKey);
        EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789+/"),
                  std::string::npos);
        EXPECT_EQ(UnscrambleText(letters, PasswordKey), text) << length;
    }
}

TEST(Scramble, EachByteDependsOnTheBytesBeforeIt) {
    const auto chained = ChainEncode("aaaa", PasswordKey);
    EXPECT_NE(chained[0], chained[1]);
    EXPECT_NE(chained[1], chained[2]);

    // Changing the third byte changes its letters and every letter after them, nothing before.
    const auto a = ScrambleText("password", PasswordKey);
    const auto b = ScrambleText("paXsword", PasswordKey);
    // With the lowest bits first, letters 0 and 1 hold only bits of bytes 0 and 1, so they match;
    // from letter 4 on, every letter holds bits of bytes after the changed one.
    EXPECT_EQ(a.substr(0, 2), b.substr(0, 2));
    for (size_t i = 4; i < a.size(); ++i)
        EXPECT_NE(a[i], b[i]) << i;
}

TEST(Scramble, DamagedValuesUnscrambleWithoutError) {
    // Four letters give three bytes; a fifth letter alone carries six bits, less than one byte.
    EXPECT_EQ(UnpackSixBit("hJ2Yh").size(), 3u) << "a lone fifth letter gives nothing";
    EXPECT_EQ(UnpackSixBit("!!"), std::string(1, '\0')) << "unknown characters count 0";
    EXPECT_EQ(UnscrambleText("", PasswordKey), "");
    EXPECT_NE(UnscrambleText(ScrambleText("secret", PasswordKey), 1), "secret");
}
