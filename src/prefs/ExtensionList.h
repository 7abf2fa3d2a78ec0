#pragma once
// The list of file-name extensions that travel as ASCII ("TarniFTPEXT.sav"): one extension
// per line, without its dot. Lines end with CR LF when written; CR, LF and CR LF all end a
// line when read.

#include <filesystem>
#include <string>
#include <vector>

namespace lumatrove {

inline constexpr const char* ExtensionListFileName = "TarniFTPEXT.sav";

// Throws EFOpenError ("Cannot open file "%s". %s") when the file cannot be read.
std::vector<std::string> LoadExtensionList(const std::filesystem::path& file);

// Replaces the file with the entries, each followed by CR LF. Throws EFCreateError.
void SaveExtensionList(const std::filesystem::path& file, const std::vector<std::string>& lines);

} // namespace lumatrove
