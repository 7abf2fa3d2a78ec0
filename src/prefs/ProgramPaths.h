#pragma once
// Where the program's files live: the settings file, the extension list and the "sites"
// folder sit in the program's own folder (the folder of the executable).

#include <filesystem>

namespace lumatrove {

inline constexpr const char* SettingsFileName = "TarniFTP.ini";

// The folder of the running executable.
std::filesystem::path ProgramFolder();

// The one settings file every reader and writer uses.
std::filesystem::path SettingsFilePath(const std::filesystem::path& programFolder);

std::filesystem::path ExtensionListPath(const std::filesystem::path& programFolder);

} // namespace lumatrove
