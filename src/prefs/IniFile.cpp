#include "IniFile.h"

#include "AtomicFile.h"
#include "FileErrors.h"
#include "net/TextLines.h"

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

// One line of the file as it stands, split into what the reader needs.
struct Line {
    explicit Line(std::string text) : Text(std::move(text)) {}
    std::string Text;
    enum Kind { Other, Section, Key } Type = Other;
    std::string Name;  // section or key name, trimmed
    std::string Value; // key value, trimmed
};

struct Document {
    std::vector<Line> Lines;
    std::string Eol = "\n";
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

Document Parse(const std::string& contents) {
    Document doc;
    size_t start = 0;
    bool eolChosen = false;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        size_t next = end == std::string::npos ? contents.size() : end + 1;
        size_t stop = end == std::string::npos ? contents.size() : end;
        if (end != std::string::npos && !eolChosen) {
            doc.Eol = (stop > start && contents[stop - 1] == '\r') ? "\r\n" : "\n";
            eolChosen = true;
        }
        if (stop > start && contents[stop - 1] == '\r' && end != std::string::npos)
            --stop;
        doc.Lines.push_back(Line{contents.substr(start, stop - start)});
        start = next;
    }
    for (auto& line : doc.Lines)
        Classify(line);
    return doc;
}

std::optional<Document> Load(const std::filesystem::path& file) {
    std::string contents;
    if (!ReadWholeFile(file, contents))
        return std::nullopt;
    return Parse(contents);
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
    auto doc = Load(file);
    if (!doc)
        return std::nullopt;
    auto range = FindSection(*doc, section);
    if (!range)
        return std::nullopt;
    auto index = FindKey(*doc, *range, key);
    if (!index)
        return std::nullopt;
    return std::move(doc->Lines[*index].Value);
}

// A value lives on one line: a line break inside it would end the line early and could make
// the rest of the text read as keys or sections of its own.
std::string OneLine(std::string_view value) {
    std::string out(value);
    for (auto& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace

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
    Document doc;
    std::string contents;
    if (ReadWholeFile(File, contents))
        doc = Parse(contents);
    else if (errno != ENOENT)
        throw EIniWriteError(File);

    std::string keyLine = std::string(key) + "=" + OneLine(value);
    auto range = FindSection(doc, section);
    if (!range) {
        doc.Lines.push_back(Line{"[" + std::string(section) + "]"});
        doc.Lines.push_back(Line{keyLine});
    } else if (auto index = FindKey(doc, *range, key)) {
        doc.Lines[*index].Text = keyLine;
    } else {
        // A new key goes after the section's last non-blank line, so blank lines that
        // separate it from the next section stay where they are.
        size_t at = range->End;
        while (at > range->Header + 1 && Trim(doc.Lines[at - 1].Text).empty())
            --at;
        doc.Lines.insert(doc.Lines.begin() + static_cast<std::ptrdiff_t>(at), Line{keyLine});
    }

    std::string out;
    for (const auto& line : doc.Lines)
        out += line.Text + doc.Eol;
    try {
        ReplaceFileAtomically(File, out);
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
