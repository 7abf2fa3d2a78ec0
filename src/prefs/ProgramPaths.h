#pragma once
// Where the program's files live. A portable copy (a program folder the user may write to)
// keeps the settings file, the extension list and the "sites" folder beside the executable. A
// system-wide install cannot write there, so it keeps them in the user's configuration folder,
// which its first start fills with the default extension list shipped beside the program.

#include <filesystem>

namespace lumatrove {

inline constexpr const char* SettingsFileName = "TarniFTP.ini";

// The folder of the running executable.
std::filesystem::path ProgramFolder();

// Whether the program in `programFolder` runs as a portable copy: the folder's permission bits
// let this user write to it, it is not on a read-only file system, and it is not part of the
// system's own tree under /usr. Privilege does not count: root may write anywhere, yet a folder
// the package manager owns is still not the program's to fill.
bool IsPortableFolder(const std::filesystem::path& programFolder);

// The user's configuration folder for the program: $XDG_CONFIG_HOME/lumatrove when that is an
// absolute path, else ~/.config/lumatrove. Throws std::runtime_error when there is no home.
std::filesystem::path UserSettingsFolder();

// Creates `folder` (readable by the user only) with "sites" and, unless the user has one, a copy
// of the extension list from `programFolder`. Keeps every file already there. Throws
// std::runtime_error naming the folder when it cannot be made.
void PrepareUserSettingsFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& programFolder);

// Where the settings file, the extension list and "sites" live for the program in
// `programFolder`: that folder itself for a portable copy (nothing is read from the environment
// then), otherwise the user's configuration folder, prepared on first use.
std::filesystem::path SettingsFolder(const std::filesystem::path& programFolder);

// The one settings file every reader and writer uses.
std::filesystem::path SettingsFilePath(const std::filesystem::path& settingsFolder);

std::filesystem::path ExtensionListPath(const std::filesystem::path& settingsFolder);

// The servers whose certificate the user trusts always, beside the settings file.
std::filesystem::path TrustedCertificatesPath(const std::filesystem::path& settingsFolder);

} // namespace lumatrove
