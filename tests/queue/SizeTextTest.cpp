#include "queue/SizeText.h"

#include <gtest/gtest.h>

using namespace lumatrove;

TEST(SizeText, TransferAndDeletionRows) {
    struct {
        int64_t Bytes;
        const char* Transfer;
        const char* Deletion;
    } const cases[] = {
        {0, "0 KB", " KB"},
        {300, " KB", " KB"},
        {511, " KB", " KB"},
        {512, "1 KB", "1 KB"},
        {1536, "2 KB", "2 KB"}, // 1.5 rounds away from zero
        {1024 * 999, "999 KB", "999 KB"},
        {1536000, "1,500 KB", "1,500 KB"},
        {-1, "0 KB", " KB"},
        {int64_t(5) << 30, "5,242,880 KB", "5,242,880 KB"}, // 5 GiB
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueueSizeText(c.Bytes, TSizeTextKind::Transfer, ","), c.Transfer) << c.Bytes;
        EXPECT_EQ(QueueSizeText(c.Bytes, TSizeTextKind::Deletion, ","), c.Deletion) << c.Bytes;
    }
}

TEST(SizeText, UsesTheGivenThousandsSeparator) {
    EXPECT_EQ(FormatGroupedNumber(1234567.4, "."), "1.234.567");
    EXPECT_EQ(FormatGroupedNumber(1234.5, "\xE2\x80\xAF"), "1\xE2\x80\xAF"
                                                           "235");
    EXPECT_EQ(FormatGroupedNumber(-2500.5, ","), "-2,501");
    EXPECT_EQ(FormatGroupedNumber(-0.4, ","), "");
}

// One rule for the size column of the local and the remote list.
TEST(SizeText, ListRows) {
    const std::pair<int64_t, const char*> cases[] = {
        {-1, ""}, // the server gave no size: a folder
        {0, "0 KB"},
        {1, "1 KB"},
        {500, "1 KB"}, // a file under a kilobyte counts as one
        {1023, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {2560, "3 KB"},
        {300000, "293 KB"},
        {1048576, "1,024 KB"},
        {int64_t(3) << 30, "3,145,728 KB"}, // past 2 GiB
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ListSizeText(bytes, ","), text) << bytes;
}

// The queue list words the bare pattern's " KB"; every other stored text shows as it is.
TEST(SizeText, QueueRowsAsShown) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {" KB", "GET", "1 KB"}, {" KB", "PUT", "1 KB"},  {" KB", "DEL", "< 1 KB"},
        {" KB", "DDEL", ""},    {"0 KB", "GET", "0 KB"}, {"2 KB", "DEL", "2 KB"},
        {"KB", "DEL", "KB"},    {"", "DEL", ""},
    };
    for (const auto& [stored, method, shown] : cases)
        EXPECT_EQ(QueueSizeShown(stored, method), shown) << stored << " " << method;
}
