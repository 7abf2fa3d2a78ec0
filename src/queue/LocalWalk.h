#pragma once
// The tree below a local folder, for whole-folder uploads: the same items and order as the
// remote walk.

#include "ftp/WalkItems.h"

#include <filesystem>

namespace lumatrove {

// Walks `folder` depth first: each folder's files, then its subfolders, names in byte order,
// each subfolder followed by what it holds; empty folders are items too. Symbolic links are
// followed, marked Link; a folder whose real path was walked already (a link loop, a second
// link to one folder) is listed but not entered again. Broken links, entries that are neither
// file nor folder (pipes, sockets, devices), unreadable folders and names that cannot be part
// of a path are skipped with a warning. Throws EWalkCancelled, EWalkTooDeep, and
// std::filesystem::filesystem_error when `folder` itself cannot be read.
TWalkResult WalkLocalFolder(const std::filesystem::path& folder, const TWalkOptions& options = {});

} // namespace lumatrove
