#pragma once
// Replacing a stored file so that a crash or a full disk never leaves it half written.

#include <filesystem>
#include <string_view>

namespace lumatrove {

// Who may read a replaced file that already existed.
enum class TFileAccess {
    Keep,      // the file keeps its permissions
    OwnerOnly, // the file loses every permission of its group and of others (0644 becomes 0600)
};

// Writes `contents` to a temporary file in the target's folder, flushes it to disk and renames
// it over `target`. A new file is readable by its owner only (0600); an existing file keeps its
// permissions unless `access` says otherwise. A symbolic link at `target` is followed, so the
// file it points to is replaced. Throws std::system_error with the errno of the failing step;
// the old file is then untouched and no temporary file is left behind.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view contents,
                           TFileAccess access = TFileAccess::Keep);

// Reads a whole regular file. Returns false (with errno set) when it cannot be opened or read,
// or is no regular file (a folder, a pipe, a device).
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

} // namespace lumatrove
