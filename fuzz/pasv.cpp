// The 227 reply's "(h1,h2,h3,h4,p1,p2)" and the 229 reply's "(|||port|)": the host and port a
// passive data connection uses.

#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto [host, port] = TNetFTP::ParsePassiveReply(fuzz::Text(data, size));
        (void)host;
        (void)port;
    } catch (const ENetException&) {
    }
    try {
        (void)TNetFTP::ParseExtendedPassiveReply(fuzz::Text(data, size));
    } catch (const ENetException&) {
    }
    return 0;
}
