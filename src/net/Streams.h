#pragma once
// The small stream abstraction the transport reads into and writes from: a position, a
// size that can be changed, and reads and writes at the position. Sizes are 64-bit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace lumatrove {

class TNetStream {
public:
    virtual ~TNetStream() = default;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t Size() const = 0;
    // Grows or cuts the stream; the position stays where it was unless it lay past the end.
    virtual void SetSize(int64_t size) = 0;
    // Reads up to `count` bytes at the position; 0 at the end.
    virtual size_t Read(void* into, size_t count) = 0;
    // Writes all `count` bytes at the position; throws on failure.
    virtual void Write(const void* from, size_t count) = 0;
};

class TNetMemoryStream : public TNetStream {
public:
    TNetMemoryStream() = default;
    explicit TNetMemoryStream(std::string bytes) : Bytes(std::move(bytes)) {}

    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position; }
    int64_t Size() const override { return static_cast<int64_t>(Bytes.size()); }
    void SetSize(int64_t size) override;
    size_t Read(void* into, size_t count) override;
    void Write(const void* from, size_t count) override;

    const std::string& Data() const { return Bytes; }

private:
    std::string Bytes;
    int64_t Pos = 0;
};

// A file opened by descriptor; closed with the stream. Failures throw std::system_error.
// Writes at the end of what was written last are gathered into pieces of WriteBehind bytes,
// so a download costs fewer system calls; Flush (or any read, size query or resize) writes
// them out, and the destructor writes out what is left.
class TNetFileStream : public TNetStream {
public:
    enum class TMode {
        OpenRead,      // an existing file, for reading
        Create,        // a new or truncated file, for writing
        OpenReadWrite, // an existing file, for reading and writing
    };
    // The last path component is never followed when it is a symbolic link.
    TNetFileStream(const std::filesystem::path& file, TMode mode);
    ~TNetFileStream() override;
    TNetFileStream(const TNetFileStream&) = delete;
    TNetFileStream& operator=(const TNetFileStream&) = delete;

    static constexpr size_t WriteBehind = 256 * 1024;

    int64_t Position() const override { return Pos; }
    void Seek(int64_t position) override { Pos = position; }
    int64_t Size() const override;
    void SetSize(int64_t size) override;
    size_t Read(void* into, size_t count) override;
    void Write(const void* from, size_t count) override;
    void Flush();
    // Writes at the position at once, past the write-behind buffer: for a caller whose own
    // pieces are already large and still in the processor's cache.
    void WriteThrough(const void* from, size_t count);
    // Writes `count` bytes waiting in the pipe `pipeRead` at the position, without copying
    // them through memory of ours where the system can.
    void WriteFromPipe(int pipeRead, size_t count);

private:
    void WriteAt(const char* bytes, size_t count, int64_t at);

    int Handle = -1;
    int64_t Pos = 0;
    std::unique_ptr<char[]> Pending; // bytes written but not yet in the file
    size_t PendingCount = 0;
    int64_t PendingStart = 0;
};

} // namespace lumatrove
