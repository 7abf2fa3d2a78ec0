#pragma once
// Remote folders made level by level, for uploads of whole folders.

#include <string>

namespace lumatrove {

class TNetFTP;

// Makes every missing level of `path` (absolute, or below the current folder) with one MKD
// each; levels already there are entered (CWD), not made, and a MKD refused for a level
// that then turns out to exist (made meanwhile) is no failure. Returns the number of levels
// made. The current folder is as before afterwards, also after a failure with the
// connection still up. Throws the refusal of a level that is neither there nor made.
int MakeRemoteFolders(TNetFTP& session, const std::string& path);

} // namespace lumatrove
