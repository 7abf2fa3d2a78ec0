// Names-only listings (NLST), read as text in TYPE A.

#include "Errors.h"
#include "Session.h"
#include "net/TextLines.h"

#include <algorithm>

namespace lumatrove {

namespace {

// The listing's text in memory, refusing to grow past a limit.
class TListingText : public TNetMemoryStream {
public:
    explicit TListingText(size_t limit) : Limit(limit) {}
    void Write(const void* from, size_t count) override {
        if (count > Limit - std::min(Limit, static_cast<size_t>(Size())))
            throw ENetListingTooLong("The server's name listing is longer than " +
                                     std::to_string(Limit / (1024 * 1024)) +
                                     " MB; the listing was stopped.");
        TNetMemoryStream::Write(from, count);
    }

private:
    size_t Limit;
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
        TListingText text(MaxListingBytes);
        ReceiveOverData(command, text, false);
        ListResult = SplitTextLines(text.Data());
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

} // namespace lumatrove
