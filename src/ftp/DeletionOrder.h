#pragma once
// The order in which a walked remote folder is deleted: files before the folders holding
// them, folders before the folders holding them, the walked folder last.

#include "WalkItems.h"

#include <string>
#include <vector>

namespace lumatrove {

enum class TDeleteKind {
    File,  // DELE
    Folder // RMD
};

struct TDeleteStep {
    std::string Path; // absolute
    TDeleteKind Kind = TDeleteKind::File;
    bool operator==(const TDeleteStep&) const = default;
};

// Every file first, in walk order; then the folders, deepest first (walk order among those
// of one depth); `top` itself last. A folder reached through a link is removed as the link
// it is (DELE), and nothing found through it is deleted.
std::vector<TDeleteStep> DeletionSteps(const std::string& top, const std::vector<TWalkItem>& items);

} // namespace lumatrove
