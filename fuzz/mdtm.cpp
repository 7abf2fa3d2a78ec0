// Modification times: the MDTM reply read by the session, and the date-time text on its own
// ("YYYYMMDDHHMMSS" with an optional fraction).

#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)ParseModTime(fuzz::Text(data, size));
    } catch (const ENetException&) {
    }
    const size_t piece = fuzz::PieceSize(data, size);
    fuzz::FuzzSession session(fuzz::Text(data, size), piece);
    try {
        session.Ftp.Connect();
        (void)session.Ftp.GetRemoteModTime("a.txt", true);
        (void)session.Ftp.GetRemoteModTime("a.txt", false);
    } catch (const ENetException&) {
    }
    return 0;
}
