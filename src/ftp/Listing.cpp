// Names-only listings (NLST), read as text in TYPE A.

#include "Session.h"
#include "net/TextLines.h"

namespace lumatrove {

void TNetFTP::ListDirectory(std::vector<std::string>* destination, const std::string& mask,
                            bool details) {
    (void)details; // only names are ever asked for
    const TNetFtpTransferType previous = TransferType();
    auto restore = [&] {
        if (previous != TNetFtpTransferType::ftASCII)
            SetTransferType(previous);
    };
    try {
        SetTransferType(TNetFtpTransferType::ftASCII);
        std::string command = "NLST " + mask;
        while (!command.empty() && command.back() == ' ')
            command.pop_back();
        TNetMemoryStream text;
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
