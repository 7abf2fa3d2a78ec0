#include "ExtensionList.h"

#include "AtomicFile.h"
#include "FileErrors.h"

#include <cerrno>
#include <system_error>

namespace lumatrove {

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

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
        throw EFCreateError(file, e.code().value());
    }
}

} // namespace lumatrove
