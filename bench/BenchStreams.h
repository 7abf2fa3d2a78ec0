/*
 * Provides two TNetStream implementations for benchmarks that hold no transferred data.
 * TPatternStream claims a size of Length and serves every read from one fixed 64 KiB pattern,
 * while TDiscardStream only counts the bytes written to it.
 */
#pragma once
// Streams for benchmarks: one that produces N bytes without holding them, one that discards.

#include "net/Streams.h"

#include <algorithm>
#include <cstring>

namespace lumatrove::bench {

class TPatternStream : public TNetStream {
public:
    explicit TPatternStream(int64_t size) : Length(size) {
        for (size_t i = 0; i < sizeof Pattern; ++i)
            Pattern[i] = static_cast<char>(i * 131);
    }
    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position; }
    int64_t Size() const override { return Length; }
    void SetSize(int64_t size) override { Length = size; }
    size_t Read(void* into, size_t count) override {
        // Takes the smallest of the request, the bytes left and the pattern size; with Length
        // 100000, Pos 98000 and count 65536, n is 2000. Each read copies from the start of
        // Pattern, whatever Pos is.
        size_t n = static_cast<size_t>(std::min<int64_t>(
            {static_cast<int64_t>(count), Length - Pos, static_cast<int64_t>(sizeof Pattern)}));
        std::memcpy(into, Pattern, n);
        Pos += static_cast<int64_t>(n);
        return n;
    }
    // Written bytes only advance Pos; Length stays the same.
    void Write(const void*, size_t count) override { Pos += static_cast<int64_t>(count); }

private:
    char Pattern[65536];
    int64_t Length;
    int64_t Pos = 0;
};

class TDiscardStream : public TNetStream {
public:
    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position; }
    // The bytes written so far, counting from any Seek, count as its size.
    int64_t Size() const override { return Pos; }
    void SetSize(int64_t) override {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t count) override { Pos += static_cast<int64_t>(count); }

private:
    int64_t Pos = 0;
};

} // namespace lumatrove::bench
