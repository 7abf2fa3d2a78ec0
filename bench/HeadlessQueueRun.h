#pragma once
// A queue run as the user gets it, without the window: connect through the session thread,
// walk a remote folder, queue every file of it for download, and run the queue with a number
// of transfer connections taken from a settings file of its own. The session thread's calls to
// the window are carried out on the caller's thread, which waits for each step to end.

#include "prefs/Encryption.h"

#include <filesystem>
#include <string>

namespace lumatrove::bench {

struct TQueueRunRequest {
    std::string Host;
    int Port = 21;
    std::string User;
    std::string Password;
    bool Passive = true;
    TEncryption Encryption = TEncryption::Plain;
    std::string TrustedFingerprint; // a certificate to accept once; empty: none
    std::string Folder;             // on the server, from "/"
    std::filesystem::path Local;    // the folder receives Folder's last part with all it holds
    int Connections = 1;            // the Simultaneous Transfers preference of the run
};

// Prints the walk's and the run's times; 0 when every entry was carried out, else 1 with the
// reasons on stderr.
int RunQueueHeadless(const TQueueRunRequest& request);

} // namespace lumatrove::bench
