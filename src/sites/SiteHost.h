#pragma once
// What the profile windows need of the main window.

#include "prefs/Encryption.h"

#include <string>

namespace lumatrove {

class TSiteHost {
public:
    virtual ~TSiteHost() = default;
    virtual bool IsConnected() = 0;
    virtual void FillConnectionBar(const std::string& host, const std::string& port,
                                   const std::string& user, const std::string& password) = 0;
    virtual void SetLocalRoot(const std::string& folder) = 0;
    // The connection bar's own connect command, with its field check; a host without a scheme
    // of its own is encrypted as `encryption` says.
    virtual void Connect(TEncryption encryption) = 0;
    // Changes the server's folder and refills the remote list.
    virtual void ChangeRemoteFolder(const std::string& folder) = 0;
};

} // namespace lumatrove
