#pragma once
// Which queue entries must not run at the same time, when a run carries out several at once:
// a folder's removal waits for everything inside the folder, and two entries that touch the
// same path keep their order.

#include "QueueModel.h"

namespace lumatrove {

// True when `a` and `b` must not run at once: each touches a path on the server (its remote
// file or folder) and on this computer (a transfer's local file), and two entries conflict
// where one's path is the other's or lies inside it, on the server unless both only read
// there (two downloads), on this computer unless both only read there (two uploads). Folder
// entries ("site/css/") count as their folder. An entry of an unknown method touches
// nothing.
bool EntriesConflict(const TQueuedEntry& a, const TQueuedEntry& b);

} // namespace lumatrove
