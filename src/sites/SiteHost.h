#pragma once
// What the profile windows need of the main window.

#include <string>

namespace lumatrove {

class TSiteHost {
public:
    virtual ~TSiteHost() = default;
    virtual bool IsConnected() = 0;
    virtual void FillConnectionBar(const std::string& host, const std::string& port,
                                   const std::string& user, const std::string& password) = 0;
    virtual void SetLocalRoot(const std::string& folder) = 0;
    // The connection bar's own connect command, with its field check.
    virtual void Connect() = 0;
    // Changes the server's folder and refills the remote list.
    virtual void ChangeRemoteFolder(const std::string& folder) = 0;
};

} // namespace lumatrove
