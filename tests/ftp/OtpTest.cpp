#include "ftp/Otp.h"
#include "ftp/Errors.h"
#include "ftp/Hash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace lumatrove;

namespace {
template <size_t N> std::string Hex(const std::array<uint8_t, N>& digest) {
    std::string out;
    char byte[3];
    for (auto b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        out += byte;
    }
    return out;
}
} // namespace

TEST(Hash, PublishedTestVectors) {
    // RFC 1320 and RFC 1321 appendix A.5, FIPS 180-1 appendices A and B.
    const std::string digits =
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    EXPECT_EQ(Hex(TNetHashMessageDigest4::HashValue("")), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(Hex(TNetHashMessageDigest4::HashValue("abc")), "a448017aaf21d8525fc10ae87aa6729d");
    EXPECT_EQ(Hex(TNetHashMessageDigest4::HashValue("message digest")),
              "d9130a8164549fe818874806e1c7014b");
    EXPECT_EQ(Hex(TNetHashMessageDigest4::HashValue(digits)), "e33b4ddc9c38f2199c3e7b164fcc0536");
    EXPECT_EQ(Hex(TNetHashMessageDigest5::HashValue("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(TNetHashMessageDigest5::HashValue("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(TNetHashMessageDigest5::HashValue("message digest")),
              "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Hex(TNetHashMessageDigest5::HashValue(digits)), "57edf4a22be3c955ac49da2e2107b67a");
    EXPECT_EQ(Hex(TNetHashSHA1::HashValue("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(
        Hex(TNetHashSHA1::HashValue("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Hex(TNetHashSHA1::HashValue(std::string(1000000, 'a'))),
              "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Otp, EveryPublishedVector) {
    std::ifstream in(LUMATROVE_TEST_DATA_DIR "/otp-vectors.tsv");
    ASSERT_TRUE(in) << "missing test vectors";
    std::string line;
    int vectors = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string algorithm, phrase, seed, count, words;
        std::getline(fields, algorithm, '\t');
        std::getline(fields, phrase, '\t');
        std::getline(fields, seed, '\t');
        std::getline(fields, count, '\t');
        std::getline(fields, words, '\t');
        const std::string challenge =
            "331 Response to otp-" + algorithm + " " + count + " " + seed + " required.";
        EXPECT_TRUE(TNetOTPCalculator::IsOtpChallenge(challenge)) << line;
        EXPECT_EQ(TNetOTPCalculator::OtpResponse(challenge, phrase), words) << line;
        ++vectors;
    }
    EXPECT_GT(vectors, 0);
}

TEST(Otp, ChallengeRecognition) {
    const std::pair<const char*, bool> cases[] = {
        {"331 Response to otp-md5 499 ke1234 required.", true},
        {"331 otp-sha1 5 seed", true},
        {"331 xotp-md4 5 seed", true}, // inside a longer word still counts
        {"331 otp-MD5 499 ke1234", false},
        {"331 otp-sha256 1 seed", false},
        {"331 Password required", false},
        {"331 otp-md5", true},
    };
    for (const auto& [text, challenge] : cases)
        EXPECT_EQ(TNetOTPCalculator::IsOtpChallenge(text), challenge) << text;
}

TEST(Otp, SeedCaseLineEndsAndBadSequence) {
    const std::string a = TNetOTPCalculator::OtpResponse("otp-md5 499 ke1234\r\n", "pass phrase");
    EXPECT_EQ(a, TNetOTPCalculator::OtpResponse("otp-md5 499 KE1234 required", "pass phrase"));
    EXPECT_EQ(std::count(a.begin(), a.end(), ' '), 5);
    EXPECT_EQ(TNetOTPCalculator::OtpResponse("otp-md5 0 seed", "x"),
              TNetOTPCalculator::ToSixWords(TNetOTPCalculator::ComputeKey("md5", "seed", "x", 0)));
    try {
        TNetOTPCalculator::OtpResponse("otp-md5  499 seed", "x");
        FAIL() << "expected a failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'' is not a valid integer value");
    }
    EXPECT_THROW(TNetOTPCalculator::OtpResponse("otp-md5 4x9 seed", "x"), EConvertError);
    EXPECT_THROW(TNetOTPCalculator::OtpResponse("otp-md2 1 seed", "x"),
                 ENetFTPUnknownOTPMethodException);
}

TEST(Otp, ASequenceAboveTheBoundIsRefusedBeforeHashing) {
    EXPECT_EQ(TNetOTPCalculator::OtpResponse("otp-md5 9999 ke1234", "pass").size() > 0, true);
    for (const char* challenge : {"otp-md5 10000 ke1234", "otp-sha1 12000 ke1234"}) {
        try {
            TNetOTPCalculator::OtpResponse(challenge, "pass");
            ADD_FAILURE() << challenge;
        } catch (const ENetFTPOTPSequenceTooLarge& e) {
            EXPECT_NE(std::string(e.what()).find("more than 9999 are refused"), std::string::npos);
        }
    }
}
