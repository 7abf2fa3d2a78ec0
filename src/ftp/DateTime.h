#pragma once
// Date-time values as the session hands them out: days since 30 December 1899, with the time
// of day as the fraction. A time difference is the same kind of value.

#include <string_view>

namespace lumatrove {

using TDateTime = double;

// Throws EConvertError "Invalid argument to date encode" for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
// Throws EConvertError "Invalid argument to time encode" past 23:59:59.999.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// "YYYYMMDDHHMMSS" with an optional "." and decimal fraction of a second (first three digits).
TDateTime ParseModTime(std::string_view text);

// The local zone's offset from universal time at this moment, as a time difference
// (positive east of Greenwich). Throws ENetFailedToRetreiveTimeZoneInfo.
TDateTime LocalUtcOffset();

// A difference of |minutes| div 60 hours and |minutes| mod 60 minutes, negative when
// `negative`; throws "Invalid argument to time encode" for a day or more.
TDateTime MinutesToTimeDifference(int minutes, bool negative);

} // namespace lumatrove
