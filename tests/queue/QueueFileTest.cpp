/*
 * Exercises the saved queue file end to end. It checks the exact bytes for one entry and for none,
 * and round trips of unusual rows. It checks that a load keeps the list on a missing or bad file,
 * and keeps only whole records on a cut one. It checks that queues too large for the format are
 * refused, and that a failed save leaves the old file in place. Each test runs in a fresh
 * temporary folder from the fixture. Before is the list that a load which reads nothing must leave
 * unchanged.
 */
#include "queue/QueueFile.h"
#include "support/FileSizeLimit.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

// Builds raw bytes from integers so that zeros and high bytes can sit in an expected string; a
// string literal would stop at its first zero byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

class QueueFile : public ::testing::Test {
protected:
    TempFolder Dir;
    std::filesystem::path File = Dir / QueueFileName;
    const std::vector<QueueEntry> Before{MakeQueueEntry("GET", "old", "1 KB", "/", "/tmp/", "h")};
};

TEST_F(QueueFile, OneUploadIsTheFortyByteExample) {
    SaveQueue({MakeQueueEntry("PUT", "a.txt", "1 KB", "C:\\", "/", "h")}, File);
    const std::string expected = "LVF" + Bytes({1, 0, 5, 0, 12, 0, 0, 0, 5, 0}) + "a.txt" +
                                 Bytes({4, 0}) + "1 KB" + Bytes({3, 0}) + "C:\\" + Bytes({1, 0}) +
                                 "/" + Bytes({3, 0}) + "PUT" + Bytes({1, 0}) + "h";
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(ReadBytes(File), expected);
}

TEST_F(QueueFile, EmptyQueueIsFiveBytesAndLoadingItEmptiesTheList) {
    SaveQueue({}, File);
    EXPECT_EQ(ReadBytes(File), Bytes({'L', 'V', 'F', 0, 0}));
    auto list = Before;
    LoadQueue(list, File);
    EXPECT_TRUE(list.empty());
}

// "<missing>" is a marker that means the file is removed. The other contents are too short, have
// the wrong first letter, or are empty.
TEST_F(QueueFile, MissingFileOrWrongMagicLeavesTheListAsItWas) {
    for (const std::string& contents :
         {std::string("<missing>"), std::string("LV"), std::string("XVF\1\0"), std::string()}) {
        if (contents == "<missing>")
            std::filesystem::remove(File);
        else
            WriteBytes(File, contents);
        auto list = Before;
        LoadQueue(list, File);
        EXPECT_EQ(list, Before) << contents;
    }
}

TEST_F(QueueFile, RoundTripKeepsEveryRowExactly) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    // These rows cover every byte from 0x80 to 0xFF, a negative image index, empty texts, and
    // records with no sub items and with six.
    const std::vector<QueueEntry> rows{
        MakeQueueEntry("PUT", "r\xE9sum\xE9.txt", "0 KB", "/home/u/", "/pub/", "ftp.example.org"),
        MakeQueueEntry("DDEL", high, " KB", "/", "---", ""),
        QueueEntry{-5, "", {"", "", "", "", ""}},
        QueueEntry{13, "bare", {}},                                       // S = 0
        QueueEntry{12, "six", {"1 KB", "/a/", "/b/", "PUT", "h", "50%"}}, // S = 6
    };
    SaveQueue(rows, File);
    std::vector<QueueEntry> loaded = Before;
    LoadQueue(loaded, File);
    EXPECT_EQ(loaded, rows) << "loading replaces the list; the head stays first";
}

TEST_F(QueueFile, AFileCutShortKeepsTheRecordsReadWhole) {
    const std::vector<QueueEntry> rows{MakeQueueEntry("PUT", "a", "1 KB", "/l/", "/r/", "h"),
                                       MakeQueueEntry("GET", "b", "2 KB", "/r/", "/l/", "h")};
    SaveQueue(rows, File);
    const std::string whole = ReadBytes(File);
    const size_t firstEnd = 5 + (whole.size() - 5) / 2; // both records have the same size
    // Every length from three bytes up to one short of the whole is tried. So the second record is
    // never complete, and the first is complete only from firstEnd on.
    for (size_t cut = 3; cut < whole.size(); ++cut) {
        WriteBytes(File, whole.substr(0, cut));
        auto list = Before;
        LoadQueue(list, File);
        const size_t whole_records = cut >= firstEnd ? 1 : 0;
        ASSERT_EQ(list.size(), whole_records) << "cut at " << cut;
        if (whole_records == 1) {
            EXPECT_EQ(list[0], rows[0]);
        }
    }
}

TEST_F(QueueFile, CountsLargerThanTheDataAreIgnored) {
    // N says 60000 records and a record claims a 65535-byte name, but the file ends at once.
    WriteBytes(File, "LVF" + Bytes({0x60, 0xEA, 5, 0, 12, 0, 0, 0, 0xFF, 0xFF}) + "abc");
    auto list = Before;
    LoadQueue(list, File);
    EXPECT_TRUE(list.empty());
}

TEST_F(QueueFile, AQueueTheFormatCannotHoldIsRefusedAndNothingIsWritten) {
    SaveQueue(Before, File);
    const std::string old = ReadBytes(File);

    // 65536 entries, and a text of 65536 bytes, are each one more than the largest count the
    // format accepts.
    std::vector<QueueEntry> tooMany(65536, MakeQueueEntry("DEL", "x", " KB", "/", "---", "h"));
    EXPECT_THROW(SaveQueue(tooMany, File), EQueueTooLarge);
    std::vector<QueueEntry> tooLong{
        MakeQueueEntry("PUT", "y", "1 KB", std::string(65536, 'p'), "/", "h")};
    EXPECT_THROW(SaveQueue(tooLong, File), EQueueTooLarge);
    // Both refusals happen before anything touches the existing file.
    EXPECT_EQ(ReadBytes(File), old);

    tooMany.pop_back(); // exactly 65535 still fits
    EXPECT_NO_THROW(SaveQueue(tooMany, File));
    std::vector<QueueEntry> loaded;
    LoadQueue(loaded, File);
    EXPECT_EQ(loaded.size(), 65535u);
}

TEST_F(QueueFile, ASaveStoppedHalfWayLeavesTheOldFile) {
    SaveQueue(Before, File);
    const std::string old = ReadBytes(File);
    std::vector<QueueEntry> big(200, MakeQueueEntry("PUT", "big", "1 KB", "/l/", "/r/", "h"));
    {
        // The limit lets the write start and fail partway, because 200 records need more than 1000
        // bytes. It is lifted at the end of the block, before the file is read back.
        test::FileSizeLimit limit(1000);
        EXPECT_THROW(SaveQueue(big, File), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(File), old);
}

TEST_F(QueueFile, NewFileIsOwnerOnlyAndFailureNamesTheFile) {
    SaveQueue(Before, File);
    // A newly created queue file is readable and writable by its owner only.
    EXPECT_EQ(test::FileMode(File), 0600u);

    auto nowhere = Dir / "missing" / QueueFileName;
    try {
        SaveQueue(Before, nowhere);
        FAIL() << "expected a failure";
    } catch (const EFCreateError& e) {
        // The error message gives the full path in quotes, followed by the system's error text.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + nowhere.string() + "\". No such file or directory");
    }
}

} // namespace

TEST_F(QueueFile, APipeInPlaceOfTheFileLoadsAsNoQueueAtOnce) {
    test::MakeNamedPipe(File);
    std::vector<QueueEntry> list{MakeQueueEntry("GET", "a", "1 KB", "/", "/tmp/", "h")};
    // A pipe with nothing writing to it must not hold up the load. LoadQueue returns and leaves
    // the list as it was.
    test::ReadBesidePipe(File, [&] {
        LoadQueue(list, File);
        return 0;
    });
    EXPECT_EQ(list.size(), 1u) << "the list is left as it was";
}
