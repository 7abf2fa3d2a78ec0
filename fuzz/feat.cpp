// The FEAT reply after a login, and what the session reads out of it: features, their facts,
// the languages, whether SITE ZONE is offered; the input is the FEAT reply and whatever the
// server sends after it.

#include "FuzzIOHandler.h"
#include "ftp/Errors.h"

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t piece = fuzz::PieceSize(data, size);
    fuzz::FuzzSession session("220 Ready\r\n230 Logged in\r\n" + fuzz::Text(data, size) +
                                  "\r\n200 Type set\r\n215 UNIX Type: L8\r\n",
                              piece);
    session.Ftp.UseMLIS = true;
    session.Ftp.UseExtensionDataPort = true;
    session.Ftp.ClientInfo.SetClientName("Lumatrove");
    try {
        session.Ftp.OpenSession("ftp.example.org", 21);
    } catch (const ENetException&) {
    }
    for (const char* name : {"MDTM", "SIZE", "REST", "CLNT", "MLST", "SITE", "LANG", ""}) {
        (void)session.Ftp.HasFeature(name);
        (void)session.Ftp.FeatureFacts(name);
    }
    (void)session.Ftp.SiteZoneSupported();
    return 0;
}
