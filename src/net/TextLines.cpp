/*
 * Splits text into lines and compares or upper-cases names; both case functions go through Upper,
 * which changes only ASCII a to z.
 */
#include "TextLines.h"

namespace lumatrove {

std::vector<std::string> SplitTextLines(std::string_view text) {
    // Everything from the first zero byte on is dropped; with no zero byte, find gives npos and
    // the whole text stays.
    text = text.substr(0, text.find('\0'));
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
        // A CR directly followed by LF is one end, so "a\r\nb" gives "a", "b" while "a\n\rb" gives
        // "a", "", "b"; a final end adds no empty line.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

namespace {
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = Upper(c);
    return out;
}

} // namespace lumatrove
