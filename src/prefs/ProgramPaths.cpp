#include "ProgramPaths.h"

#include "ExtensionList.h"

namespace lumatrove {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& programFolder) {
    return programFolder / SettingsFileName;
}

std::filesystem::path ExtensionListPath(const std::filesystem::path& programFolder) {
    return programFolder / ExtensionListFileName;
}

} // namespace lumatrove
