/*
 * Rules for the Preferences window that need no widget: cleaning up extension text, reading field
 * text as a 32-bit integer, stepping a number and converting seconds to milliseconds.
 */
#include "PreferencesRules.h"

#include "ftp/Errors.h"
#include "ftp/Reply.h"

#include <algorithm>

namespace lumatrove {

std::string StripExtension(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 46)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 46)
        --last;
    return text.substr(first, last - first);
}

int FieldInteger(const std::string& text) {
    long long value = 0;
    if (!ParseDecimal(text, value, -2147483648LL, 2147483647LL))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int>(value);
}

std::string StepNumberText(const std::string& text, int step) {
    // Adds in 64 bits, so "2147483647" plus 1 gives "2147483648" rather than overflowing.
    return std::to_string(static_cast<long long>(FieldInteger(text)) + step);
}

int SecondsToMilliseconds(int seconds) {
    // Multiplies in 64 bits before clamping; for example, 3000000 seconds gives 3000000000, which
    // clamps to 2147483647.
    return static_cast<int>(std::clamp<long long>(seconds * 1000LL, -2147483648LL, 2147483647LL));
}

} // namespace lumatrove
