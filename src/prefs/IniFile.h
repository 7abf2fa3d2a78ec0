#pragma once
// Profile (INI) files: "[Section]" lines followed by "Key=Value" lines.
//
// Reading matches section and key names without regard to letter case, ignores blanks around
// names and values, and cuts values to 2047 bytes. Every write goes to the file at once: the
// file (and the section) is created when missing, and every other line (keys, sections,
// comments, blank lines) keeps its bytes, line end included, and its place. There is no cache;
// each call opens the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumatrove {

class TIniFile {
public:
    // Longest value a read returns; the rest of a longer value is cut off.
    static constexpr size_t MaxValueLength = 2047;

    explicit TIniFile(std::filesystem::path file) : File(std::move(file)) {}

    const std::filesystem::path& FileName() const { return File; }

    // The default only when the key is absent; a key with an empty value reads as empty.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, or hexadecimal after "0x"/"0X"; the default when the text is no 32-bit integer.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // An integer read with default 1 or 0; any non-zero value is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool KeyExists(std::string_view section, std::string_view key) const;

    // Each throws EIniWriteError ("Unable to write to %s") when the file cannot be written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // For a value others must not read, such as a password: unless the value is empty, the
    // file loses every permission of its group and of others (0644 becomes 0600).
    void WritePrivateString(std::string_view section, std::string_view key, std::string_view value);

private:
    void Write(std::string_view section, std::string_view key, std::string_view value,
               bool ownerOnly);
    std::filesystem::path File;
};

// The same rules on a file's contents held in memory. FindIniValue gives the value as it
// stands (not cut), or nothing when the section or key is absent. SetIniValue gives the
// contents after one write, whatever they held before; reading the key back from them gives
// the value written, as it reads any value: without blanks around it, line breaks as blanks.
std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key);
std::string SetIniValue(std::string_view contents, std::string_view section, std::string_view key,
                        std::string_view value);

// A value as a write stores it: every CR and LF becomes a blank.
std::string OneLine(std::string_view value);

// Parses an integer the way settings are read: optional sign, then decimal digits or "0x"
// and hexadecimal digits (up to 32 bits), nothing else. Returns false when it is no integer.
bool ParseIniInteger(std::string_view text, int32_t& value);

} // namespace lumatrove
