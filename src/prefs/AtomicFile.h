#pragma once
// Replacing a stored file so that a crash or a full disk never leaves it half written.

#include <filesystem>
#include <string_view>

namespace lumatrove {

// Writes `contents` to a temporary file in the target's folder, flushes it to disk and renames
// it over `target`. A new file is readable by its owner only (0600); an existing file keeps its
// permissions. A symbolic link at `target` is followed, so the file it points to is replaced.
// Throws std::system_error with the errno of the failing step; the old file is then untouched
// and no temporary file is left behind.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view contents);

// Reads a whole file. Returns false (with errno set) when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

} // namespace lumatrove
