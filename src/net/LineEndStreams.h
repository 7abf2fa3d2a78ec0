#pragma once
// Text files in transit: the network form of a text ends every line with CR LF, the files on
// this system end them with LF alone. The conversion streams in pieces of any size: a CR LF
// pair split between two pieces is still one line end.

#include "Streams.h"

#include <string>
#include <string_view>

namespace lumatrove {

// Network form to file form: CR LF becomes LF; a CR not followed by LF stays a CR.
class TNetCrLfDecoder {
public:
    // Appends the file form of `piece` to `out`. A CR at the end of the piece is held back
    // until the next piece (or Finish) tells whether an LF follows it.
    void Decode(std::string_view piece, std::string& out);
    // The end of the data: a CR still held back is a CR of the file.
    void Finish(std::string& out);

private:
    bool HeldCr = false;
};

// File form to network form: every LF becomes CR LF; every other byte, CR included, is sent
// as it is, so decoding gives back exactly the file that was encoded.
void EncodeLfAsCrLf(std::string_view piece, std::string& out);

// A download destination that writes the file form of what it is given into `Inner`.
// Positions and sizes are those of the file. Finish writes a CR held back at the end.
class TNetTextDownloadStream : public TNetStream {
public:
    explicit TNetTextDownloadStream(TNetStream& inner) : Inner(inner) {}

    int64_t Position() const override { return Inner.Position(); }
    void Seek(int64_t position) override { Inner.Seek(position); }
    int64_t Size() const override { return Inner.Size(); }
    void SetSize(int64_t size) override { Inner.SetSize(size); }
    size_t Read(void* into, size_t count) override { return Inner.Read(into, count); }
    void Write(const void* from, size_t count) override;
    void Finish();

private:
    TNetStream& Inner;
    TNetCrLfDecoder Decoder;
    std::string Converted;
};

// An upload source that reads `Inner` from its start and gives its network form. Positions
// and sizes count bytes of the network form, so a transfer sends and reports exactly what
// goes over the wire; the size takes one pass over the file to count its line ends.
class TNetTextUploadStream : public TNetStream {
public:
    explicit TNetTextUploadStream(TNetStream& inner);

    int64_t Position() const override { return Sent; }
    // Only the start can be sought: a position in the network form has no cheap file offset.
    void Seek(int64_t position) override;
    int64_t Size() const override;
    void SetSize(int64_t) override;
    size_t Read(void* into, size_t count) override;
    void Write(const void*, size_t) override;

private:
    TNetStream& Inner;
    mutable int64_t NetworkSize = -1; // counted on first request
    int64_t Sent = 0;
    std::string Raw;     // a piece of the file
    std::string Pending; // network form read from the file and not yet handed out
    size_t PendingStart = 0;
};

} // namespace lumatrove
