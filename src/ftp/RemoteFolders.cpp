// Remote folder creation: entering a level tells that it exists on every server, whereas the
// texts and codes of a refused MKD differ from server to server.

#include "RemoteFolders.h"

#include "RemotePaths.h"
#include "Session.h"

#include <algorithm>

namespace lumatrove {

namespace {

bool Entered(TNetFTP& session, const std::string& folder) {
    const int code = session.SendCommand("CWD " + folder);
    return code >= 200 && code < 300;
}

} // namespace

int MakeRemoteFolders(TNetFTP& session, const std::string& path) {
    const std::string home = CurrentRemoteFolder(session);
    const std::string absolute =
        !path.empty() && path.front() == '/' ? path : JoinRemotePath(home, path);
    int made = 0;
    bool moved = false;   // the whole path was there
    bool entered = false; // a level was entered
    try {
        // Mostly the whole path is there already (the second file of a folder).
        moved = Entered(session, absolute);
        std::string level;
        bool missing = false; // below a level just made, nothing is there to enter
        for (size_t from = 1; !moved && from <= absolute.size();) {
            const size_t slash = std::min(absolute.find('/', from), absolute.size());
            const std::string name = absolute.substr(from, slash - from);
            from = slash + 1;
            if (name.empty())
                continue;
            level += "/" + name;
            if (missing || !Entered(session, level)) {
                if (session.SendCommand("MKD " + level) == 257) {
                    ++made;
                    missing = true;
                    continue;
                }
                const TNetReplyFTP refusal = session.LastReply;
                if (!Entered(session, level))
                    refusal.RaiseReplyFailure();
            }
            entered = true;
        }
        if ((moved || entered) && !home.empty())
            session.ChangeRemoteDir(home);
    } catch (...) {
        if ((moved || entered) && session.IsConnected() && !home.empty()) {
            try {
                session.ChangeRemoteDir(home);
            } catch (...) {
                // The failure that ended the creation is the one to report.
            }
        }
        throw;
    }
    return made;
}

} // namespace lumatrove
