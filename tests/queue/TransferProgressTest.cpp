/*
 * Tests the progress sampler, which turns per-chunk reports into samples at a limited rate. Begin
 * fixes the start time, the restart point and the expected size. Work returns a sample only when
 * enough time has passed, and End always returns one. Also tests ProgressText, which words a
 * sample, and SizeInReply, which takes a size from a server's reply.
 */
#include "queue/TransferProgress.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using namespace std::chrono_literals;

namespace {
// A fixed starting time point, so each test's times are plain offsets from it.
const TProgressSampler::Clock::time_point T0{};
}

// The engine reports after every chunk; the window hears of it at most once per interval,
// and always of the end.
TEST(TransferProgress, SamplesAtMostOncePerIntervalAndAlwaysTheEnd) {
    TProgressSampler sampler;
    sampler.Begin(T0, 0, 1000);
    int samples = 0;
    for (int ms = 1; ms <= 1000; ++ms) // a chunk every millisecond for a second
        samples += sampler.Work(T0 + std::chrono::milliseconds(ms), ms).has_value();
    // Five samples from a thousand millisecond chunks show the limit on how often Work reports.
    EXPECT_EQ(samples, 5);
    // Only a millisecond after the last sample, Work stays silent, yet End below still reports the
    // final state.
    EXPECT_FALSE(sampler.Work(T0 + 1001ms, 1000));
    const TTransferSample end = sampler.End(T0 + 1001ms, 1000);
    EXPECT_EQ(end.Done, 1000);
    EXPECT_EQ(end.Total, 1000);
    EXPECT_EQ(end.Moved, 1000);
}

TEST(TransferProgress, ResumedTransferCountsFromItsRestartPoint) {
    TProgressSampler sampler;
    sampler.Begin(T0, 600, 1000);
    const auto sample = sampler.Work(T0 + 1s, 200);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->Done, 800);
    EXPECT_EQ(sample->Moved, 200);
    EXPECT_DOUBLE_EQ(sample->BytesPerSecond, 200); // the rate counts only what moved
    // Done is 800 of 1000, so 80%. The rate is the 200 moved bytes over one second, and the 200
    // bytes left at 200 bytes/s make one second.
    EXPECT_EQ(ProgressText(*sample), "80% - 200 bytes/s - 0:01 left");
}

TEST(TransferProgress, SizeSmallerThanWhatArrivedIsUnknown) {
    TProgressSampler sampler;
    sampler.Begin(T0, 0, 100);
    // Receiving 150 bytes of an announced 100 makes the total unknown, shown as -1.
    EXPECT_EQ(sampler.End(T0 + 1s, 150).Total, -1);
}

TEST(TransferProgress, Texts) {
    struct {
        TTransferSample Sample;
        const char* Text;
    } const cases[] = {
        {{0, 1000, 0, 0}, "0%"},
        {{999, 1000, 0, 999}, "99%"}, // never 100 % before the end
        {{0, 0, 0, 0}, "100%"},
        {{1000, 1000, 2000, 1000}, "100% - 2.0 KB/s"}, // nothing left at the end
        {{512 << 20, int64_t(1) << 30, 1.5 * (1 << 20), 0}, "50% - 1.5 MB/s - 5:42 left"},
        {{1, int64_t(100) << 30, 1 << 20, 1}, "0% - 1.0 MB/s - 28:26:40 left"},
        {{1234, -1, 0, 1234}, "1.2 KB"},
        {{500, -1, 100, 500}, "500 bytes - 100 bytes/s"},
        {{int64_t(3) << 30, -1, 2e6, 0}, "3.0 GB - 1.9 MB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText(c.Sample), c.Text) << c.Text;
}

TEST(TransferProgress, SizeInReply) {
    struct {
        const char* Reply;
        int64_t Size;
    } const cases[] = {
        {"Opening BINARY mode data connection for big.bin (1073741824 bytes).", 1073741824},
        {"Opening data connection for a (b) (0 bytes)", 0},
        {"File status okay. About to open data connection.", -1},
        {"here", -1},
        {"(12x bytes)", -1},
        {"( bytes)", -1},
        {"(99999999999999999999999 bytes)", -1},
    };
    // Only a parenthesis that holds digits followed by "bytes" gives a size. An earlier
    // parenthesis is passed over, and a value too large for the result gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(SizeInReply(c.Reply), c.Size) << c.Reply;
}
