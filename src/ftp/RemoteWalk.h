#pragma once
// The tree below a remote folder, walked on a logged-in session: the items a whole-folder
// download or deletion carries out, in their order.

#include "WalkItems.h"

#include <string>

namespace lumatrove {

class TNetFTP;

// Walks the folder `folder` (absolute, or below the current folder) depth first: each
// folder's files, then its subfolders, names in byte order, each subfolder followed by what
// it holds; empty folders are items too.
//
// A server whose FEAT lists MLSD is asked for one machine listing per folder, which tells
// files from folders and gives sizes; "unique" facts (switched on for the walk where the
// server offers them, and back off after it) show a folder met again through a link, which
// is then listed but not entered again. Entries the listing marks as symbolic links are
// probed (CWD) for their kind, listed with Link set, and not entered. Any other server is
// asked for a name listing (NLST) of each folder, and each name is probed with "CWD <path>"
// and PWD, pipelined where `options.Pipelined` allows: a name the server lets us enter is a
// folder, and PWD names the folder it really is, which shows links and loops the same way.
//
// With `options.FindLinks` each walked folder's long listing (LIST) is read as well, after
// a CWD into it: a folder its Unix-style lines show as a symbolic link is listed with Link
// set and not entered, whatever the other listings and PWD made of it. The folder's parent
// is listed first: when it shows `folder` itself as a link, nothing is walked and the result
// says so (TWalkResult::TopIsLink). A refused long listing (450, 550), or one that is not
// Unix-style, tells nothing of links.
//
// Names that cannot be part of a path ("." and ".." silently, others with a warning) and
// entries of kinds no transfer carries are skipped. The session's current folder and
// transfer type are as before when the walk returns or fails with the connection still up.
// Throws EWalkCancelled, EWalkTooDeep, and the session's failures (a refused listing of a
// folder, a lost connection, …).
TWalkResult WalkRemoteFolder(TNetFTP& session, const std::string& folder,
                             const TWalkOptions& options = {});

} // namespace lumatrove
