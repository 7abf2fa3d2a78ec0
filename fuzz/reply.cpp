// Replies as a server sends them, read through the line reader: single and multi-line
// replies, blank lines, long lines, bytes cut off at any receive boundary, then the close.

#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t piece = fuzz::PieceSize(data, size);
    fuzz::FuzzSession session(fuzz::Text(data, size), piece);
    try {
        session.Ftp.Connect();
        for (;;) {
            session.Ftp.ReadReply();
            const TNetReplyFTP& reply = session.Ftp.LastReply;
            (void)reply.CodeValue();
            (void)reply.FormattedText();
            (void)reply.JoinedText();
            // A reply written back as lines reads back with the same code.
            TNetReplyFTP again;
            again.ParseReplyLines(reply.FormatReply());
            if (reply.CodeValue() > 0 && again.CodeValue() != reply.CodeValue())
                __builtin_trap();
        }
    } catch (const ENetException&) {
    }
    return 0;
}
