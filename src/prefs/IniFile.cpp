#include "IniFile.h"

#include "AtomicFile.h"
#include "FileErrors.h"
#include "net/TextLines.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <vector>

namespace lumatrove {

namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(a, b);
}

// One line of the file as it stands, split into what the reader needs. The line's own end
// (LF, CR LF, or nothing on a last line without one) is kept byte for byte, so that a write
// gives back every line it did not change exactly as it was read: re-ending a line with
// another end could change how the next read splits or names it.
struct Line {
    explicit Line(std::string text, std::string ending = {})
        : Text(std::move(text)), Ending(std::move(ending)) {}
    std::string Text;
    std::string Ending;
    enum Kind { Other, Section, Key } Type = Other;
    std::string Name;  // section or key name, trimmed
    std::string Value; // key value, trimmed
};

struct Document {
    std::vector<Line> Lines;
    std::string Eol = "\n"; // the end of the first ended line, for lines a write adds
};

void Classify(Line& line) {
    std::string_view text = Trim(line.Text);
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        line.Type = Line::Section;
        line.Name = Trim(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
        return;
    }
    auto eq = text.find('=');
    if (eq != std::string_view::npos) {
        line.Type = Line::Key;
        line.Name = Trim(text.substr(0, eq));
        line.Value = Trim(text.substr(eq + 1));
    }
}

Document Parse(std::string_view contents) {
    Document doc;
    size_t start = 0;
    bool eolChosen = false;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        size_t next = end == std::string_view::npos ? contents.size() : end + 1;
        size_t stop = end == std::string_view::npos ? contents.size() : end;
        if (end != std::string_view::npos && stop > start && contents[stop - 1] == '\r')
            --stop;
        doc.Lines.emplace_back(std::string(contents.substr(start, stop - start)),
                               std::string(contents.substr(stop, next - stop)));
        if (!eolChosen && !doc.Lines.back().Ending.empty()) {
            doc.Eol = doc.Lines.back().Ending;
            eolChosen = true;
        }
        start = next;
    }
    for (auto& line : doc.Lines)
        Classify(line);
    return doc;
}

// Index range [first, last) of the key lines of the first section with this name.
struct SectionRange {
    size_t Header;
    size_t End;
};

std::optional<SectionRange> FindSection(const Document& doc, std::string_view section) {
    for (size_t i = 0; i < doc.Lines.size(); ++i) {
        if (doc.Lines[i].Type == Line::Section && SameName(doc.Lines[i].Name, section)) {
            size_t end = i + 1;
            while (end < doc.Lines.size() && doc.Lines[end].Type != Line::Section)
                ++end;
            return SectionRange{i, end};
        }
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Document& doc, const SectionRange& range,
                              std::string_view key) {
    for (size_t i = range.Header + 1; i < range.End; ++i)
        if (doc.Lines[i].Type == Line::Key && SameName(doc.Lines[i].Name, key))
            return i;
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::filesystem::path& file, std::string_view section,
                                  std::string_view key) {
    std::string contents;
    if (!ReadWholeFile(file, contents))
        return std::nullopt;
    return FindIniValue(contents, section, key);
}

} // namespace

// A value lives on one line: a line break inside it would end the line early and could make
// the rest of the text read as keys or sections of its own.
std::string OneLine(std::string_view value) {
    std::string out(value);
    for (auto& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key) {
    Document doc = Parse(contents);
    auto range = FindSection(doc, section);
    if (!range)
        return std::nullopt;
    auto index = FindKey(doc, *range, key);
    if (!index)
        return std::nullopt;
    return std::move(doc.Lines[*index].Value);
}

std::string SetIniValue(std::string_view contents, std::string_view section, std::string_view key,
                        std::string_view value) {
    Document doc = Parse(contents);
    std::string keyLine = std::string(key) + "=" + OneLine(value);
    // A line added after the last one needs the last one ended first. A last line that ends
    // in CR gets CR LF, so that the CR stays part of its text.
    auto insert = [&doc](size_t at, std::string text) {
        if (at > 0 && doc.Lines[at - 1].Ending.empty()) {
            Line& last = doc.Lines[at - 1];
            last.Ending = !last.Text.empty() && last.Text.back() == '\r' ? "\r\n" : doc.Eol;
        }
        doc.Lines.insert(doc.Lines.begin() + static_cast<std::ptrdiff_t>(at),
                         Line{std::move(text), doc.Eol});
    };
    auto range = FindSection(doc, section);
    if (!range) {
        insert(doc.Lines.size(), "[" + std::string(section) + "]");
        insert(doc.Lines.size(), keyLine);
    } else if (auto index = FindKey(doc, *range, key)) {
        doc.Lines[*index].Text = keyLine;
    } else {
        // A new key goes after the section's last non-blank line, so blank lines that
        // separate it from the next section stay where they are.
        size_t at = range->End;
        while (at > range->Header + 1 && Trim(doc.Lines[at - 1].Text).empty())
            --at;
        insert(at, keyLine);
    }

    std::string out;
    out.reserve(contents.size() + keyLine.size() + section.size() + 8);
    for (const auto& line : doc.Lines)
        out.append(line.Text).append(line.Ending);
    return out;
}

bool ParseIniInteger(std::string_view text, int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    if (base == 16) {
        // Hexadecimal covers the full 32 bits: 0xFFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        auto bits = static_cast<uint32_t>(magnitude);
        value = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                     : static_cast<int32_t>(magnitude);
    return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    auto value = Lookup(File, section, key);
    std::string result = value ? std::move(*value) : std::string(defaultValue);
    if (result.size() > MaxValueLength)
        result.resize(MaxValueLength);
    return result;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    auto value = Lookup(File, section, key);
    int32_t result = 0;
    if (!value)
        return defaultValue;
    std::string_view text = *value;
    if (text.size() > MaxValueLength)
        text = text.substr(0, MaxValueLength);
    return ParseIniInteger(text, result) ? result : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::KeyExists(std::string_view section, std::string_view key) const {
    return Lookup(File, section, key).has_value();
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Write(section, key, value, false);
}

void TIniFile::WritePrivateString(std::string_view section, std::string_view key,
                                  std::string_view value) {
    Write(section, key, value, !value.empty());
}

void TIniFile::Write(std::string_view section, std::string_view key, std::string_view value,
                     bool ownerOnly) {
    std::string contents;
    if (!ReadWholeFile(File, contents)) {
        if (errno != ENOENT)
            throw EIniWriteError(File);
        contents.clear();
    }
    try {
        ReplaceFileAtomically(File, SetIniValue(contents, section, key, value),
                              ownerOnly ? TFileAccess::OwnerOnly : TFileAccess::Keep);
    } catch (const std::system_error&) {
        throw EIniWriteError(File);
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

} // namespace lumatrove
