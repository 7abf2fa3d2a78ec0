#pragma once
// Progress of one transfer as the window sees it: sampled on the session thread a few times a
// second (never once per chunk) and written as a short text for the queue's row.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumatrove {

struct TTransferSample {
    int64_t Done = 0;          // bytes of the file in place, a resumed download's start included
    int64_t Total = -1;        // the file's size; -1 when the server did not say
    double BytesPerSecond = 0; // over the bytes moved by this transfer; 0 until measured
    int64_t Moved = 0;         // bytes moved by this transfer (what the status bar counts)
};

// Turns the engine's count after every chunk into a sample at most once per interval, plus
// the last one. The clock is passed in, so that the pace can be checked without waiting.
class TProgressSampler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Interval = std::chrono::milliseconds(200);

    // `restartAt`: the bytes already in place; `total`: the whole file's size, or -1.
    void Begin(Clock::time_point now, int64_t restartAt, int64_t total);
    // `moved`: the bytes moved since Begin. A sample when the last one is an interval old.
    std::optional<TTransferSample> Work(Clock::time_point now, int64_t moved);
    // The state at the end, always.
    TTransferSample End(Clock::time_point now, int64_t moved);

private:
    TTransferSample Sample(Clock::time_point now, int64_t moved) const;

    Clock::time_point Start{};
    Clock::time_point Last{};
    int64_t RestartAt = 0;
    int64_t Total = -1;
};

// The size in a reply that opens a download, "150 ... (1234 bytes)."; -1 when there is none.
int64_t SizeInReply(std::string_view reply);

// "42% - 1.5 MB/s - 0:35 left"; with no size, "12.3 MB - 1.5 MB/s". The rate once it is
// known, and the time left while some is left.
std::string ProgressText(const TTransferSample& sample);

} // namespace lumatrove
