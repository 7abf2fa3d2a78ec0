#pragma once
// A growable first-in first-out byte buffer: the input buffer of a connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

class TNetStream;

class TNetBuffer {
public:
    // Room kept behind the data when the buffer grows, and how far consumed bytes may pile up
    // before the data moves to the front.
    static constexpr size_t GrowthAllowance = 2048;
    static constexpr size_t MaxSize = 2147483647;

    // Called with the count of every removal; the input buffer reports it as read work.
    std::function<void(size_t)> OnBytesRemoved;

    size_t Size() const { return Count; }
    bool Empty() const { return Count == 0; }
    // The valid bytes, first unread byte first.
    std::string_view View() const { return {Storage.get() + Head, Count}; }

    // Adds bytes at the end. Throws ENetTooMuchDataInBuffer when the size would pass
    // 2147483647 bytes.
    void Append(std::string_view bytes);
    // Room for `count` more bytes behind the data, for a receive straight into the buffer;
    // Commit then adds the bytes that arrived. Same growth rule and limit as Append.
    char* Reserve(size_t count);
    void Commit(size_t count) { Count += count; }

    // Drops the first `count` bytes (all when `count` is at least the size).
    void Remove(size_t count);

    // Each throws ENetNotEnoughDataInBuffer "Not enough data in buffer. (n/size)" when fewer
    // than `count` bytes are held, then removes the bytes it took.
    std::string ExtractString(size_t count);
    void ExtractAppend(std::vector<char>& target, size_t count);
    void ExtractToStream(TNetStream& stream, size_t count);

    // Offset of the first `bytes` at or after `start`, or -1. Throws ENetException for an
    // empty search text or a start outside the data of a non-empty buffer.
    int64_t IndexOf(std::string_view bytes, size_t start = 0) const;

    // How much storage is held, for tests of the growth rules.
    size_t Capacity() const { return Allocated; }

private:
    void CheckExtract(size_t count) const;
    void Compact();
    void Reallocate(size_t capacity);

    std::unique_ptr<char[]> Storage; // not zeroed: every byte is written before it is read
    size_t Allocated = 0;
    size_t Head = 0;
    size_t Count = 0;
};

} // namespace lumatrove
