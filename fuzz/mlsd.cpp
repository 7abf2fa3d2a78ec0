// Machine listing lines (MLSD, and the fact line of MLST) as a folder walk reads them, and
// the PWD reply whose quoted path the walk compares.

#include "ftp/MachineListing.h"
#include "ftp/RemotePaths.h"
#include "ftp/Reply.h"
#include "net/Errors.h"
#include "net/TextLines.h"

#include "FuzzIOHandler.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    for (const auto& line : SplitTextLines(text)) {
        TMachineEntry entry;
        if (ParseMachineEntry(line, entry) && entry.Name.size() >= line.size())
            __builtin_trap(); // the name lies after a blank of the line
    }
    TNetReplyFTP reply;
    try {
        reply.ParseReplyLines(SplitTextLines(text));
        (void)FolderFromReply(reply);
    } catch (const ENetException&) {
    }
    return 0;
}
