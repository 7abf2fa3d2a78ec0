// The reply to SITE ZONE at the end of a login ("210 UTC-300"): the server's offset from
// universal time, which later turns its file times into local ones.

#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t piece = fuzz::PieceSize(data, size);
    fuzz::FuzzSession session("220 Ready\r\n230 Logged in\r\n211-Features:\r\n SITE ZONE\r\n"
                              "211 End\r\n200 Type set\r\n215 UNIX Type: L8\r\n" +
                                  fuzz::Text(data, size),
                              piece);
    try {
        session.Ftp.OpenSession("ftp.example.org", 21);
    } catch (const ENetException&) {
    }
    return 0;
}
