/*
 * Converts text between the network form, where lines end in CR LF, and the file form, where they
 * end in LF. Downloads pass each written piece through a TNetCrLfDecoder, whose HeldCr flag
 * carries a trailing CR into the next piece. Uploads read the file in chunks, encode each chunk
 * into Pending, hand it out in whatever sizes are asked for, and count Sent in network bytes.
 */
#include "LineEndStreams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumatrove {

void TNetCrLfDecoder::Decode(std::string_view piece, std::string& out) {
    if (piece.empty())
        return;
    // The held CR is decided by this piece's first byte: the pieces "a\r" and "\nb" give "a" and
    // then "\nb", which is one line end.
    if (HeldCr) {
        HeldCr = false;
        if (piece.front() != '\n')
            out += '\r'; // a CR of the file; the LF case drops it
    }
    const size_t end = piece.size();
    for (size_t i = 0; i < end; ++i) {
        const char c = piece[i];
        if (c != '\r') {
            out += c;
        } else if (i + 1 == end) {
            // A CR that ends the piece may be the first half of a CR LF split between pieces, so
            // it waits.
            HeldCr = true;
        } else if (piece[i + 1] != '\n') {
            out += '\r';
        }
    }
}

void TNetCrLfDecoder::Finish(std::string& out) {
    if (HeldCr)
        out += '\r';
    HeldCr = false;
}

void EncodeLfAsCrLf(std::string_view piece, std::string& out) {
    for (char c : piece) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
}

void TNetTextDownloadStream::Write(const void* from, size_t count) {
    // Converted is reused across calls and cleared first, so only this piece's output reaches
    // Inner.
    Converted.clear();
    Decoder.Decode(std::string_view(static_cast<const char*>(from), count), Converted);
    if (!Converted.empty())
        Inner.Write(Converted.data(), Converted.size());
}

void TNetTextDownloadStream::Finish() {
    Converted.clear();
    Decoder.Finish(Converted);
    if (!Converted.empty())
        Inner.Write(Converted.data(), Converted.size());
}

TNetTextUploadStream::TNetTextUploadStream(TNetStream& inner) : Inner(inner) {
    Inner.Seek(0);
}

void TNetTextUploadStream::Seek(int64_t position) {
    // Seeking to the current position does nothing, and that includes seeking to 0 before anything
    // was read.
    if (position == Sent)
        return;
    if (position != 0)
        throw std::invalid_argument("a text upload can only start over from its beginning");
    Inner.Seek(0);
    Sent = 0;
    Pending.clear();
    PendingStart = 0;
}

int64_t TNetTextUploadStream::Size() const {
    if (NetworkSize >= 0)
        return NetworkSize;
    const int64_t position = Inner.Position();
    Inner.Seek(0);
    std::vector<char> buffer(64 * 1024);
    // Each LF counts twice because it becomes CR LF: "a\nb\n" is 4 file bytes and 6 network bytes.
    int64_t size = 0;
    while (size_t n = Inner.Read(buffer.data(), buffer.size()))
        size += static_cast<int64_t>(n + std::count(buffer.data(), buffer.data() + n, '\n'));
    // The read position is put back, so asking for the size in the middle of an upload does not
    // disturb it.
    Inner.Seek(position);
    NetworkSize = size;
    return size;
}

void TNetTextUploadStream::SetSize(int64_t) {
    throw std::logic_error("a text upload source cannot be resized");
}

void TNetTextUploadStream::Write(const void*, size_t) {
    throw std::logic_error("a text upload source cannot be written");
}

size_t TNetTextUploadStream::Read(void* into, size_t count) {
    if (count == 0)
        return 0;
    // The file is read again only once Pending is used up; count file bytes can encode to as many
    // as twice count, and the surplus waits for later calls.
    if (PendingStart == Pending.size()) {
        Pending.clear();
        PendingStart = 0;
        Raw.resize(count);
        const size_t n = Inner.Read(Raw.data(), count);
        if (n == 0)
            return 0;
        EncodeLfAsCrLf(std::string_view(Raw.data(), n), Pending);
    }
    const size_t n = std::min(count, Pending.size() - PendingStart);
    std::memcpy(into, Pending.data() + PendingStart, n);
    PendingStart += n;
    Sent += static_cast<int64_t>(n);
    return n;
}

} // namespace lumatrove
