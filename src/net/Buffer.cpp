/*
 * Holds unread bytes as the window from Head of length Count in one heap block: appends fill the
 * back, reads advance Head, and data is moved to the front or into a new block only when room runs
 * short or consumed bytes pile up past GrowthAllowance.
 */
#include "Buffer.h"

#include "Errors.h"
#include "Streams.h"

#include <algorithm>
#include <cstring>

namespace lumatrove {

char* TNetBuffer::Reserve(size_t count) {
    if (Count + count > MaxSize)
        throw ENetTooMuchDataInBuffer();
    if (Count == 0)
        Head = 0;
    // Room behind the data is tried first, then compacting; only then is a block allocated with
    // GrowthAllowance spare, e.g. 100 held plus 5000 wanted gives 7148.
    if (Allocated - Head - Count < count) {
        Compact();
        if (Allocated - Count < count)
            Reallocate(Count + count + GrowthAllowance);
    }
    return Storage.get() + Head + Count;
}

void TNetBuffer::Append(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
}

void TNetBuffer::Reallocate(size_t capacity) {
    auto storage = std::unique_ptr<char[]>(new char[capacity]);
    if (Count > 0)
        std::memcpy(storage.get(), Storage.get() + Head, Count);
    Storage = std::move(storage);
    Allocated = capacity;
    Head = 0;
}

void TNetBuffer::Compact() {
    if (Head == 0)
        return;
    std::memmove(Storage.get(), Storage.get() + Head, Count);
    Head = 0;
}

void TNetBuffer::Remove(size_t count) {
    if (count < Count) {
        Head += count;
        Count -= count;
        // With Allocated 10000 and 1000 bytes left, 9000 spare exceeds 2048, so a 3048-byte block
        // replaces it; a tight block is only compacted.
        if (Head > GrowthAllowance) {
            if (Allocated - Count > GrowthAllowance)
                Reallocate(Count + GrowthAllowance);
            else
                Compact();
        }
    } else {
        // Emptying frees the block, so an idle buffer holds no memory.
        Storage.reset();
        Allocated = 0;
        Head = 0;
        Count = 0;
    }
    if (OnBytesRemoved)
        OnBytesRemoved(count);
}

void TNetBuffer::CheckExtract(size_t count) const {
    if (count > Count)
        throw ENetNotEnoughDataInBuffer("Not enough data in buffer. (" + std::to_string(count) +
                                        "/" + std::to_string(Count) + ")");
}

std::string TNetBuffer::ExtractString(size_t count) {
    CheckExtract(count);
    // Copied out before Remove, which may free or move the storage.
    std::string out(Storage.get() + Head, count);
    Remove(count);
    return out;
}

void TNetBuffer::ExtractAppend(std::vector<char>& target, size_t count) {
    CheckExtract(count);
    target.insert(target.end(), Storage.get() + Head, Storage.get() + Head + count);
    Remove(count);
}

void TNetBuffer::ExtractToStream(TNetStream& stream, size_t count) {
    CheckExtract(count);
    stream.Write(Storage.get() + Head, count);
    Remove(count);
}

int64_t TNetBuffer::IndexOf(std::string_view bytes, size_t start) const {
    // An empty buffer returns -1 before the argument checks.
    if (Count == 0)
        return -1;
    if (bytes.empty())
        throw ENetException("Buffer terminator must be specified.");
    if (start >= Count)
        throw ENetException("Buffer start position is invalid.");
    auto at = View().find(bytes, start);
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

} // namespace lumatrove
