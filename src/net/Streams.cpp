/*
 * Two stream kinds for the transport: a memory stream over a string, and a file stream over a
 * descriptor that keeps its own position and uses positioned reads and writes, so the descriptor's
 * offset plays no part. Small contiguous file writes collect in a write-behind buffer, and every
 * read, size query, resize, pass-through write and pipe write flushes it first, keeping the file
 * in step with what was written.
 */
#include "Streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace lumatrove {

namespace {
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}
} // namespace

void TNetMemoryStream::SetSize(int64_t size) {
    Bytes.resize(static_cast<size_t>(size));
    if (Pos > size)
        Pos = size;
}

size_t TNetMemoryStream::Read(void* into, size_t count) {
    if (Pos >= Size())
        return 0;
    size_t n = std::min(count, static_cast<size_t>(Size() - Pos));
    std::memcpy(into, Bytes.data() + Pos, n);
    Pos += static_cast<int64_t>(n);
    return n;
}

void TNetMemoryStream::Write(const void* from, size_t count) {
    // Writing past the end fills the gap with zero bytes: with 4 bytes and Pos 10, writing 2 gives
    // 12 bytes, of which 4 to 9 are zero.
    auto end = static_cast<size_t>(Pos) + count;
    if (end > Bytes.size())
        Bytes.resize(end);
    std::memcpy(Bytes.data() + Pos, from, count);
    Pos = static_cast<int64_t>(end);
}

TNetFileStream::TNetFileStream(const std::filesystem::path& file, TMode mode) {
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
    case TMode::OpenRead:
        flags |= O_RDONLY;
        break;
    case TMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case TMode::OpenReadWrite:
        flags |= O_RDWR;
        break;
    }
    // The mode 0666 matters only when O_CREAT creates the file, and the process umask narrows it.
    Handle = ::open(file.c_str(), flags, 0666);
    if (Handle < 0)
        Fail("open");
}

TNetFileStream::~TNetFileStream() {
    try {
        Flush();
    } catch (const std::system_error&) {
        // Callers that care flush first and see the failure; a destructor cannot report it.
    }
    if (Handle >= 0)
        ::close(Handle);
}

void TNetFileStream::WriteAt(const char* bytes, size_t count, int64_t at) {
    // pwrite can take fewer bytes than asked or be interrupted, so the loop goes on from where it
    // stopped until every byte is written.
    while (count > 0) {
        ssize_t n = ::pwrite(Handle, bytes, count, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("write");
        }
        at += n;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

void TNetFileStream::Flush() {
    if (PendingCount == 0)
        return;
    const size_t count = PendingCount;
    PendingCount = 0; // a failed write is reported once, not again by the destructor
    WriteAt(Pending.get(), count, PendingStart);
}

void TNetFileStream::WriteThrough(const void* from, size_t count) {
    // Pending bytes go out first, so they cannot later land on top of these.
    Flush();
    WriteAt(static_cast<const char*>(from), count, Pos);
    Pos += static_cast<int64_t>(count);
}

int64_t TNetFileStream::Size() const {
    // Pending bytes are not yet in the file, so without the flush fstat would report too small a
    // size.
    const_cast<TNetFileStream*>(this)->Flush();
    struct stat st {};
    if (::fstat(Handle, &st) != 0)
        Fail("fstat");
    return st.st_size;
}

void TNetFileStream::SetSize(int64_t size) {
    // Flushing after the cut could write pending bytes past the new end and grow the file again.
    Flush();
    if (::ftruncate(Handle, size) != 0)
        Fail("ftruncate");
    if (Pos > size)
        Pos = size;
}

size_t TNetFileStream::Read(void* into, size_t count) {
    Flush();
    for (;;) {
        ssize_t n = ::pread(Handle, into, count, Pos);
        if (n >= 0) {
            Pos += n;
            return static_cast<size_t>(n);
        }
        if (errno != EINTR)
            Fail("read");
    }
}

void TNetFileStream::Write(const void* from, size_t count) {
    const char* bytes = static_cast<const char*>(from);
    // The buffer holds one run starting at PendingStart, so a write that does not continue it, as
    // after a Seek, flushes it first.
    if (PendingCount > 0 && Pos != PendingStart + static_cast<int64_t>(PendingCount))
        Flush();
    // With WriteBehind at 256 KiB, 200 KiB pending and a 100 KiB write flush the 200 first, and
    // the 100 starts a new run; a write of 256 KiB or more skips the buffer.
    if (PendingCount + count > WriteBehind)
        Flush();
    if (count >= WriteBehind) {
        WriteAt(bytes, count, Pos);
    } else {
        if (!Pending)
            Pending.reset(new char[WriteBehind]);
        if (PendingCount == 0)
            PendingStart = Pos;
        std::memcpy(Pending.get() + PendingCount, bytes, count);
        PendingCount += count;
    }
    Pos += static_cast<int64_t>(count);
}

void TNetFileStream::WriteFromPipe(int pipeRead, size_t count) {
    Flush();
    while (count > 0) {
        loff_t at = Pos;
        ssize_t n = ::splice(pipeRead, nullptr, Handle, &at, count, SPLICE_F_MOVE);
        // splice gets its own copy of the offset, so like pwrite it leaves the descriptor's offset
        // alone.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL) {
            // A file the system cannot splice into: through memory, as any other write.
            std::vector<char> bytes(count);
            for (size_t got = 0; got < count;) {
                ssize_t r = ::read(pipeRead, bytes.data() + got, count - got);
                if (r < 0 && errno == EINTR)
                    continue;
                // The fallback reads only the bytes still owed; a pipe that ends before them fails
                // as a read.
                if (r <= 0)
                    Fail("read");
                got += static_cast<size_t>(r);
            }
            WriteAt(bytes.data(), count, Pos);
            Pos += static_cast<int64_t>(count);
            return;
        }
        // A splice that moves nothing is taken as a failure.
        if (n <= 0)
            Fail("write");
        Pos += n;
        count -= static_cast<size_t>(n);
    }
}

} // namespace lumatrove
