// Remote path joining and the PWD reply read with its doubled quotes.

#include "RemotePaths.h"

#include "Session.h"

namespace lumatrove {

std::string JoinRemotePath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string FolderFromReply(const TNetReplyRFC& reply) {
    if (reply.CodeValue() != 257 || reply.Text.empty())
        return {};
    const std::string& text = reply.Text.front();
    const auto open = text.find('"');
    if (open == std::string::npos)
        return {};
    std::string folder;
    // A quote inside the path is written twice; a single one ends it.
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            folder += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            folder += '"';
            ++i;
        } else {
            return folder;
        }
    }
    return {};
}

std::string CurrentRemoteFolder(TNetFTP& session) {
    session.SendCommand("PWD");
    return FolderFromReply(session.LastReply);
}

std::string AbsoluteRemotePath(TNetFTP& session, const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    return JoinRemotePath(CurrentRemoteFolder(session), path);
}

} // namespace lumatrove
