/*
 * Turns calendar dates, times of day, modification-time text and UTC offsets into the day-count
 * doubles the header describes. ParseModTime cuts fixed-width digit fields out of the text and
 * passes them to EncodeDate and EncodeTime. A bad or missing date field reads as 0, so EncodeDate
 * throws EConvertError. A missing time field reads as midnight's 0. LocalUtcOffset and
 * MinutesToTimeDifference share one rule: the sign comes from the `negative` flag, and an offset
 * of a day or more throws from EncodeTime.
 */
#include "DateTime.h"

#include "Errors.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace lumatrove {

namespace {

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Only valid for months 1 to 12; EncodeDate checks the month before it gets here.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Digits [from, from + count) of the text as a number, 0 when missing or not all digits.
int Field(std::string_view text, size_t from, size_t count) {
    if (from >= text.size())
        return 0;
    // substr stops at the text's end, so a short tail reads fewer digits: in "2023051" the day
    // field is "1", which gives 1.
    std::string_view part = text.substr(from, count);
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

int Milliseconds(std::string_view text) {
    auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return 0;
    std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty())
        return 0;
    // A fraction with any non-digit gives 0 ms, not an error.
    for (char c : fraction)
        if (c < '0' || c > '9')
            return 0;
    int ms = 0;
    // Keeps the first three digits and pads shorter fractions with zeros: ".5" gives 500 and
    // ".12345" gives 123.
    for (size_t i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return ms;
}

} // namespace

TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    // Counts days from 1 January of year 1: the earlier months of this year, the day itself, then
    // every earlier year with its leap days; 1 January 1900 counts 693596, which is 2 here.
    long days = 0;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    days += day;
    const long y = year - 1;
    days += y * 365 + y / 4 - y / 100 + y / 400;
    return static_cast<double>(days - 693594); // day 0 is 30 December 1899
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000)
        throw EConvertError("Invalid argument to time encode");
    // A fraction of a day: 12:00:00.000 gives 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}

TDateTime ParseModTime(std::string_view text) {
    if (text.empty())
        return 0;
    TDateTime date = EncodeDate(Field(text, 0, 4), Field(text, 4, 2), Field(text, 6, 2));
    return date + EncodeTime(Field(text, 8, 2), Field(text, 10, 2), Field(text, 12, 2),
                             Milliseconds(text));
}

TDateTime MinutesToTimeDifference(int minutes, bool negative) {
    // Wide enough for the smallest integer, whose magnitude an int cannot hold.
    const long long magnitude = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
    // The sign of `minutes` is dropped; only `negative` sets it. Example: -90 with negative true
    // gives 1 h 30 min, so -0.0625.
    const long long hours = std::min(magnitude / 60, 24LL); // 24 and more fail below
    TDateTime difference =
        EncodeTime(static_cast<int>(hours), static_cast<int>(magnitude % 60), 0, 0);
    return negative ? -difference : difference;
}

TDateTime LocalUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        throw ENetFailedToRetreiveTimeZoneInfo();
    // The zone's bias is minutes west; tm_gmtoff is seconds east, daylight saving included.
    const long bias = -local.tm_gmtoff / 60;
    // West of Greenwich the bias is positive and the result negative: at two hours east tm_gmtoff
    // is 7200, the bias is -120 and the result is +1/12.
    return MinutesToTimeDifference(static_cast<int>(bias), bias > 0);
}

} // namespace lumatrove
