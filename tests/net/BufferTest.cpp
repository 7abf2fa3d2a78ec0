/*
 * Checks how TNetBuffer grows and shrinks its storage, what its removal callback is told, and how
 * extract, search and reserve fail. Each test drives one buffer through Append, Remove and the
 * extract calls, then reads the results back through Size, Capacity and View.
 */
#include "net/Buffer.h"
#include "net/Errors.h"
#include "net/Streams.h"

#include <gtest/gtest.h>

using namespace lumatrove;

TEST(Buffer, GrowsByTheNeedAndTheAllowance) {
    TNetBuffer buffer;
    buffer.Append(std::string(100, 'a'));
    // GrowthAllowance is 2048 here: 100 + 2048 makes the 2148 checked below, and the 2100 bytes
    // after the next append still fit in it.
    EXPECT_EQ(buffer.Capacity(), 100u + TNetBuffer::GrowthAllowance);
    buffer.Append(std::string(2000, 'b')); // fits behind the data
    EXPECT_EQ(buffer.Capacity(), 2148u);
    buffer.Append(std::string(100, 'c')); // does not: size + count + 2048
    EXPECT_EQ(buffer.Capacity(), 2100u + 100u + 2048u);
    EXPECT_EQ(buffer.Size(), 2200u);
    // Offsets 98 to 101 span the first two appends, so growing kept the bytes in order.
    EXPECT_EQ(buffer.View().substr(98, 4), "aabb");
}

TEST(Buffer, RemovingReportsCountsAndShrinksOnceTheHeadPasses2048) {
    TNetBuffer buffer;
    std::vector<size_t> removed;
    buffer.OnBytesRemoved = [&](size_t n) { removed.push_back(n); };
    std::string data(10000, 'x');
    data[3000] = 'y';
    buffer.Append(data);
    const size_t capacity = buffer.Capacity();

    buffer.Remove(2000); // head 2000: nothing moves yet
    EXPECT_EQ(buffer.Capacity(), capacity);
    // Capacity falls to 7000 + 2048 = 9048, and the 'y' planted at offset 3000 now leads, so the
    // move kept the bytes in order.
    buffer.Remove(1000); // head 3000 passes 2048: moved to the front and shrunk
    EXPECT_EQ(buffer.Size(), 7000u);
    EXPECT_EQ(buffer.Capacity(), 7000u + TNetBuffer::GrowthAllowance);
    EXPECT_EQ(buffer.View().front(), 'y');

    buffer.Remove(99999); // more than held: empties and lets go of the storage
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Capacity(), 0u);
    // The callback gets the count asked for, 99999, not the 7000 bytes that were actually held.
    EXPECT_EQ(removed, (std::vector<size_t>{2000, 1000, 99999}));
}

TEST(Buffer, ExtractAndSearchErrors) {
    TNetBuffer buffer;
    EXPECT_EQ(buffer.IndexOf(""), -1) << "an empty buffer finds nothing, whatever is asked";
    buffer.Append("abcd");
    try {
        buffer.ExtractString(10);
        FAIL() << "expected a failure";
    } catch (const ENetNotEnoughDataInBuffer& e) {
        EXPECT_EQ(std::string(e.what()), "Not enough data in buffer. (10/4)");
    }
    EXPECT_EQ(buffer.Size(), 4u) << "a failed extract takes nothing";
    try {
        buffer.IndexOf("");
        FAIL() << "expected a failure";
    } catch (const ENetException& e) {
        EXPECT_EQ(std::string(e.what()), "Buffer terminator must be specified.");
    }
    try {
        // A start equal to Size lies past the last byte.
        buffer.IndexOf("a", 4);
        FAIL() << "expected a failure";
    } catch (const ENetException& e) {
        EXPECT_EQ(std::string(e.what()), "Buffer start position is invalid.");
    }
    EXPECT_EQ(buffer.IndexOf("cd", 1), 2);
    // The search begins at the start index, so the 'a' at index 0 is not seen.
    EXPECT_EQ(buffer.IndexOf("a", 1), -1);

    TNetMemoryStream stream;
    buffer.ExtractToStream(stream, 3);
    EXPECT_EQ(stream.Data(), "abc");
    EXPECT_EQ(buffer.ExtractString(1), "d");
    EXPECT_THROW(buffer.Reserve(TNetBuffer::MaxSize + 1), ENetTooMuchDataInBuffer);
}
