/*
 * Loads and saves the ASCII extension list, turning file failures into EFOpenError and
 * EFCreateError.
 */
#include "ExtensionList.h"

#include "AtomicFile.h"
#include "FileErrors.h"
#include "net/TextLines.h"

#include <cerrno>
#include <system_error>

namespace lumatrove {

std::vector<std::string> LoadExtensionList(const std::filesystem::path& file) {
    std::string contents;
    if (!ReadWholeFile(file, contents))
        throw EFOpenError(file, errno);
    return SplitTextLines(contents);
}

void SaveExtensionList(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += line + "\r\n";
    try {
        ReplaceFileAtomically(file, out);
    } catch (const std::system_error& e) {
        // The code holds the errno of the failing replacement step.
        throw EFCreateError(file, e.code().value());
    }
}

} // namespace lumatrove
