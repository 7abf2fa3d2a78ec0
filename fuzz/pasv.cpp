// The 227 reply's "(h1,h2,h3,h4,p1,p2)": the host and port a passive data connection uses.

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
    return 0;
}
