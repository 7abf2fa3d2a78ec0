/*
 * Turns byte counts into kilobyte texts. FormatGroupedNumber rounds the value and groups its
 * digits; the queue and list helpers add " KB" and their own rules for zero, unknown and tiny
 * sizes.
 */
#include "SizeText.h"

#include <algorithm>
#include <cmath>

namespace lumatrove {

std::string FormatGroupedNumber(double value, std::string_view thousandsSeparator) {
    double rounded = std::round(value); // halves go away from zero
    if (rounded == 0 || !std::isfinite(rounded))
        return {};
    std::string digits = std::to_string(static_cast<long long>(std::fabs(rounded)));
    std::string out = rounded < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: for 1234567 it goes before
        // the 2 and the 5, giving 1,234,567 with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += thousandsSeparator;
        out += digits[i];
    }
    return out;
}

std::string QueueSizeText(int64_t bytes, TSizeTextKind kind, std::string_view thousandsSeparator) {
    double kilobytes = static_cast<double>(bytes) / 1024.0;
    // Zero and -1 (a failed query) both give "0 KB" here, while a deletion row's 0 would give a
    // bare " KB".
    if (kind == TSizeTextKind::Transfer && !(kilobytes > 0))
        return "0 KB";
    return FormatGroupedNumber(kilobytes, thousandsSeparator) + " KB";
}

std::string QueueSizeShown(std::string_view stored, std::string_view method) {
    if (stored != " KB")
        return std::string(stored);
    if (method == "PUT" || method == "GET")
        return "1 KB";
    return method == "DDEL" ? "" : "< 1 KB";
}

std::string ListSizeText(int64_t bytes, std::string_view thousandsSeparator) {
    if (bytes < 0)
        return {};
    if (bytes == 0)
        return "0 KB";
    const double kilobytes = std::max(1.0, static_cast<double>(bytes) / 1024.0);
    return FormatGroupedNumber(kilobytes, thousandsSeparator) + " KB";
}

} // namespace lumatrove
