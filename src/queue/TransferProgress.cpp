/*
 * Turns the byte counts of a running transfer into paced samples and a short status text. Begin
 * sets the start time, the bytes already in place and the expected size. Work gives a sample only
 * when an interval has passed since the last one, End always gives one, and both build it through
 * Sample. SizeInReply reads the size from the reply that opens a download, and ProgressText writes
 * a sample as a percentage or amount, a rate and the time left.
 */
#include "TransferProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace lumatrove {

void TProgressSampler::Begin(Clock::time_point now, int64_t restartAt, int64_t total) {
    Start = Last = now;
    // A negative restart point counts as none, so Done is never below the bytes moved.
    RestartAt = std::max<int64_t>(restartAt, 0);
    Total = total;
}

std::optional<TTransferSample> TProgressSampler::Work(Clock::time_point now, int64_t moved) {
    // A call within the interval gives nothing and leaves Last alone, so pacing counts from the
    // last sample given.
    if (now - Last < Interval)
        return std::nullopt;
    Last = now;
    return Sample(now, moved);
}

TTransferSample TProgressSampler::End(Clock::time_point now, int64_t moved) {
    Last = now;
    return Sample(now, moved);
}

TTransferSample TProgressSampler::Sample(Clock::time_point now, int64_t moved) const {
    TTransferSample sample;
    sample.Moved = moved;
    sample.Done = RestartAt + moved;
    // A size smaller than what arrived was not the file's size after all.
    sample.Total = Total >= sample.Done ? Total : -1;
    const double seconds = std::chrono::duration<double>(now - Start).count();
    // The rate counts only this transfer's bytes, not a resumed start: 3 MB moved in 2 s gives 1.5
    // MB/s. No elapsed time leaves it 0.
    if (seconds > 0)
        sample.BytesPerSecond = static_cast<double>(moved) / seconds;
    return sample;
}

int64_t SizeInReply(std::string_view reply) {
    const auto close = reply.rfind(" bytes)");
    if (close == std::string_view::npos)
        return -1;
    const auto open = reply.rfind('(', close);
    // "()" with nothing inside has no size.
    if (open == std::string_view::npos || open + 1 == close)
        return -1;
    int64_t size = 0;
    for (char c : reply.substr(open + 1, close - open - 1)) {
        // Stops before size * 10 + 9 could pass INT64_MAX.
        if (c < '0' || c > '9' || size > (INT64_MAX - 9) / 10)
            return -1;
        size = size * 10 + (c - '0');
    }
    return size;
}

namespace {

// Bytes in the unit that keeps the number below 1024, one decimal from KB up.
std::string AmountText(double bytes) {
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[48];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f %s", bytes, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}

std::string DurationText(double seconds) {
    // Rounded up, so 0.2 s left shows "0:01", not "0:00".
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

std::string ProgressText(const TTransferSample& sample) {
    std::string text;
    // A Total of 0 is caught below, so there is never a division by zero. Done 512 of Total 1024
    // gives "50%".
    if (sample.Total > 0)
        text = std::to_string(sample.Done * 100 / sample.Total) + "%";
    else if (sample.Total == 0)
        text = "100%";
    else
        text = AmountText(static_cast<double>(sample.Done));
    if (sample.BytesPerSecond > 0) {
        text += " - " + AmountText(sample.BytesPerSecond) + "/s";
        if (sample.Total > sample.Done)
            text += " - " +
                    DurationText(static_cast<double>(sample.Total - sample.Done) /
                                 sample.BytesPerSecond) +
                    " left";
    }
    return text;
}

} // namespace lumatrove
