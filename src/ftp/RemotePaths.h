#pragma once
// Remote paths as the folder commands need them: joined from a folder and a name, and read
// back from a PWD reply.

#include <string>

namespace lumatrove {

class TNetFTP;
class TNetReplyRFC;

// "/a" and "b" -> "/a/b"; "/" and "b" -> "/b".
std::string JoinRemotePath(const std::string& folder, const std::string& name);
// The folder of a 257 reply ("257 "/a ""quoted"" b" is current directory." -> /a "quoted" b);
// empty for any other reply or one without a quoted path.
std::string FolderFromReply(const TNetReplyRFC& reply);
// PWD, read with FolderFromReply; a refused PWD gives an empty text, not a failure.
std::string CurrentRemoteFolder(TNetFTP& session);
// `path` as it is when it begins with "/", otherwise below the current folder.
std::string AbsoluteRemotePath(TNetFTP& session, const std::string& path);

} // namespace lumatrove
