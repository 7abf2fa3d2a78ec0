/*
 * Tests for date and time helpers. Dates are counted as whole days from 30 December 1899, and a
 * time of day is the fraction of a day. The tests also cover parsing fourteen-digit modification
 * stamps with an optional fraction, the local UTC offset taken from TZ, and rejecting zone offsets
 * of a day or more.
 */
#include "ftp/DateTime.h"
#include "ftp/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace lumatrove;

namespace {
// Builds the expected value for a parse case as date days plus day fraction.
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}
} // namespace

TEST(DateTime, EncodesDaysSinceTheEpochOf1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // The 30th of December is 0, the 31st is 1, so the 1st of January is 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
    // Twelve hours out of twenty-four is half a day.
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, ParseModTime) {
    struct {
        const char* Text;
        TDateTime Expected;
    } const cases[] = {
        {"", 0},
        {"20240229235959", At(2024, 2, 29, 23, 59, 59, 0)},
        {"20240101120000.5", At(2024, 1, 1, 12, 0, 0, 500)},
        {"20240101120000.12", At(2024, 1, 1, 12, 0, 0, 120)},
        {"20240101120000.123456", At(2024, 1, 1, 12, 0, 0, 123)},
        {"20240101120000.1a", At(2024, 1, 1, 12, 0, 0, 0)},
    };
    // A fraction is cut to milliseconds: ".12" gives 120 ms and ".123456" gives 123; ".1a" gives
    // none.
    for (const auto& c : cases)
        EXPECT_NEAR(ParseModTime(c.Text), c.Expected, 1e-9) << c.Text;

    const std::pair<const char*, const char*> failures[] = {
        {"20230229000000", "Invalid argument to date encode"},
        {"20241301000000", "Invalid argument to date encode"},
        {"2024", "Invalid argument to date encode"},
        {"20240101240000", "Invalid argument to time encode"},
        {"20240101006000", "Invalid argument to time encode"},
    };
    for (const auto& [text, message] : failures) {
        try {
            ParseModTime(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(DateTime, LocalOffsetFollowsTheZoneRules) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (auto [zone, minutes] :
         {std::pair{"XYZ-5:30", 330}, std::pair{"XYZ+3", -180}, std::pair{"UTC0", 0}}) {
        setenv("TZ", zone, 1);
        tzset();
        // The offset is a fraction of a day, so times 1440 gives minutes; POSIX "XYZ-5:30" lies
        // east, +330.
        EXPECT_NEAR(LocalUtcOffset() * 1440, minutes, 1e-6) << zone;
    }
    // Restores TZ so that later tests see the zone they started with.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DateTime, ZoneOffsetsBeyondADayFailWithoutOverflow) {
    // A 300-minute difference is 300/1440, or 5/24, of a day.
    EXPECT_NEAR(MinutesToTimeDifference(-300, false), 5.0 / 24, 1e-12);
    EXPECT_NEAR(MinutesToTimeDifference(120, true), -2.0 / 24, 1e-12);
    // The smallest integer has no positive counterpart of its own size.
    for (int minutes : {1440, -1440, 2147483647, -2147483647 - 1})
        EXPECT_THROW(MinutesToTimeDifference(minutes, minutes > 0), EConvertError) << minutes;
}
