#pragma once
// Local folders made for a whole-folder download, never outside the folder the user chose.

#include <filesystem>
#include <string>

namespace lumatrove {

// Makes every missing level of `<chosen>/<relative>` (relative: '/'-separated names, as a
// walk gives them) and returns that path. Levels already there are fine, also a symbolic
// link that leads to a folder inside `chosen`. Throws ENetException, with nothing made, for
// a relative path that is empty or absolute or holds an empty, "." or ".." part or a name
// that cannot be part of a path; and, at the level concerned, for a level that is no folder
// or a link leading outside `chosen`, or one that cannot be made.
std::filesystem::path MakeLocalFolders(const std::filesystem::path& chosen,
                                       const std::string& relative);

// True when `path` is `top` or lies below it; both real paths (no links, no "..").
bool LiesWithin(const std::filesystem::path& path, const std::filesystem::path& top);

} // namespace lumatrove
