#include "net/LineEndStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumatrove;

namespace {

std::string Decode(const std::vector<std::string>& pieces) {
    TNetCrLfDecoder decoder;
    std::string out;
    for (const auto& piece : pieces)
        decoder.Decode(piece, out);
    decoder.Finish(out);
    return out;
}

std::string Encode(std::string_view text) {
    std::string out;
    EncodeLfAsCrLf(text, out);
    return out;
}

} // namespace

TEST(LineEnds, DecodesNetworkPiecesIntoFileForm) {
    const struct {
        std::vector<std::string> Pieces;
        std::string File;
    } cases[] = {
        {{"a\r\nb\r\n"}, "a\nb\n"},
        {{"a\r", "\nb"}, "a\nb"},           // the pair split between two pieces
        {{"a\r", "", "\nb"}, "a\nb"},       // an empty piece between them changes nothing
        {{"a\r", "b"}, "a\rb"},             // a lone CR at a piece's end stays
        {{"a\r", "\r", "\n"}, "a\r\n"},     // CR, then CR LF
        {{"a\rb\r\r\n"}, "a\rb\r\n"},       // lone CRs inside a piece stay
        {{"a\r"}, "a\r"},                   // a CR at the very end of the data stays
        {{"\r"}, "\r"},                     // ... also as the only byte
        {{"a\n\r\n"}, "a\n\n"},             // an LF alone is taken as it comes
        {{"\r", "\n", "\r", "\n"}, "\n\n"}, // one byte per piece
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& piece : c.Pieces)
            shown += "[" + piece + "]";
        EXPECT_EQ(Decode(c.Pieces), c.File) << shown;
    }
}

TEST(LineEnds, EncodingThenDecodingGivesTheFileBackAtEverySplit) {
    EXPECT_EQ(Encode("a\nb\r\n\r"), "a\r\nb\r\r\n\r");
    const std::string file = "one\ntwo\r\nthree\rfour\n\n\r";
    const std::string network = Encode(file);
    for (size_t split = 0; split <= network.size(); ++split) {
        EXPECT_EQ(Decode({network.substr(0, split), network.substr(split)}), file)
            << "split at " << split;
    }
}

TEST(LineEnds, DownloadStreamWritesFileFormAndTheLastCrOnFinish) {
    TNetMemoryStream file;
    TNetTextDownloadStream text(file);
    for (std::string piece : {"x\r", "\ny\r"})
        text.Write(piece.data(), piece.size());
    EXPECT_EQ(file.Data(), "x\ny") << "the last CR waits for what follows";
    EXPECT_EQ(text.Position(), 3);
    text.Finish();
    EXPECT_EQ(file.Data(), "x\ny\r");
}

TEST(LineEnds, UploadStreamGivesNetworkFormInAnyPieceSize) {
    const std::string file = "line 1\nline 2\r\n\nend";
    for (size_t piece : {1u, 2u, 3u, 7u, 4096u}) {
        TNetMemoryStream source(file);
        TNetTextUploadStream text(source);
        EXPECT_EQ(text.Size(), static_cast<int64_t>(Encode(file).size()));
        text.Seek(0);
        std::string sent;
        std::string buffer(piece, '\0');
        while (size_t n = text.Read(buffer.data(), piece))
            sent.append(buffer.data(), n);
        EXPECT_EQ(sent, Encode(file)) << "pieces of " << piece;
        EXPECT_EQ(text.Position(), text.Size());
    }
}
