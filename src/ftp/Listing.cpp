// Names-only listings (NLST), read as text in TYPE A, machine listings (MLSD) and long
// listings (LIST).

#include "Errors.h"
#include "Session.h"
#include "net/TextLines.h"

#include <algorithm>
#include <iterator>

namespace lumatrove {

namespace {

// The listing split into names as its bytes arrive, so that the whole text is never held
// at once: each name costs a string of its own, far more than its bytes on the wire, and a
// server sending short names for ever must be stopped by their number, not by the bytes.
class TListingNames : public TNetStream {
public:
    TListingNames(size_t maxBytes, size_t maxNames) : MaxBytes(maxBytes), MaxNames(maxNames) {}

    int64_t Position() const override { return static_cast<int64_t>(Received); }
    void Seek(int64_t) override {}
    int64_t Size() const override { return static_cast<int64_t>(Received); }
    void SetSize(int64_t) override {}
    size_t Read(void*, size_t) override { return 0; }

    // Throws ENetListingTooLong past either limit; every byte sent counts, also those after
    // a zero byte has ended the text.
    void Write(const void* from, size_t count) override {
        if (count > MaxBytes - std::min(MaxBytes, Received))
            throw ENetListingTooLong("The server's name listing is longer than " +
                                     std::to_string(MaxBytes / (1024 * 1024)) +
                                     " MB; the listing was stopped.");
        Received += count;
        if (Ended)
            return;
        std::string_view piece(static_cast<const char*>(from), count);
        if (const size_t zero = piece.find('\0'); zero != std::string_view::npos) {
            piece = piece.substr(0, zero);
            Ended = true;
        }
        const size_t searched = Partial.size();
        Partial.append(piece);
        Take(CompleteLines(searched));
    }

    // The names, the last one included even without its line end.
    std::vector<std::string> Finish() {
        Take(Partial.size());
        return std::move(Names);
    }

private:
    // How much of the held text ends in a whole line. A CR at the very end is left for the
    // next piece, which may begin with the LF of the same line end. Only what came after the
    // first `searched` bytes is looked at (and a CR left at their end): the held text holds
    // no other line end, and a line that never ends must not be searched again and again.
    size_t CompleteLines(size_t searched) const {
        size_t end = Partial.size();
        if (end > 0 && Partial[end - 1] == '\r')
            --end;
        const size_t from = searched > 0 ? searched - 1 : 0;
        for (size_t i = end; i > from; --i)
            if (Partial[i - 1] == '\r' || Partial[i - 1] == '\n')
                return i;
        return 0;
    }

    void Take(size_t length) {
        if (length == 0)
            return;
        std::vector<std::string> lines =
            SplitTextLines(std::string_view(Partial).substr(0, length));
        Partial.erase(0, length);
        if (lines.size() > MaxNames - std::min(MaxNames, Names.size()))
            throw ENetListingTooLong("The server's name listing holds more than " +
                                     std::to_string(MaxNames) + " names; the listing was stopped.");
        Names.insert(Names.end(), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
    }

    size_t MaxBytes;
    size_t MaxNames;
    size_t Received = 0;
    bool Ended = false;  // a zero byte ends the text
    std::string Partial; // the start of a line whose end has not arrived yet
    std::vector<std::string> Names;
};

} // namespace

void TNetFTP::ListDirectory(std::vector<std::string>* destination, const std::string& mask,
                            bool details) {
    (void)details; // only names are ever asked for
    std::string command = "NLST " + mask;
    while (!command.empty() && command.back() == ' ')
        command.pop_back();
    RequireSafeCommand(command); // before TYPE A goes out for it
    const TNetFtpTransferType previous = TransferType();
    auto restore = [&] {
        if (previous != TNetFtpTransferType::ftASCII)
            SetTransferType(previous);
    };
    try {
        SetTransferType(TNetFtpTransferType::ftASCII);
        TListingNames names(MaxListingBytes, MaxListingNames);
        ReceiveOverData(command, names, false);
        ListResult = names.Finish();
        if (destination)
            *destination = ListResult;
    } catch (...) {
        try {
            restore();
        } catch (...) {
            // The listing's own failure is the one to report.
        }
        throw;
    }
    restore();
}

std::vector<std::string> TNetFTP::ListMachineDirectory(const std::string& folder) {
    // Machine listings are the same bytes in either transfer type: no TYPE A and back.
    TListingNames lines(MaxListingBytes, MaxListingNames);
    ReceiveOverData("MLSD " + folder, lines, false);
    return lines.Finish();
}

std::vector<std::string> TNetFTP::ListLongDirectory() {
    // Read for what the lines say about links, not shown: the type the caller chose stays,
    // and line ends are taken in either form.
    TListingNames lines(MaxListingBytes, MaxListingNames);
    ReceiveOverData("LIST", lines, false);
    return lines.Finish();
}

} // namespace lumatrove
