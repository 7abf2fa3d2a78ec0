// The settings reader and writer on any bytes a settings or profile file may hold. Checks
// that a write is read back by the next read, that no other key changes its value, and that
// the write touches at most the one line it replaces.

#include "net/TextLines.h"
#include "prefs/IniFile.h"

#include <string>
#include <string_view>

using namespace lumatrove;

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Names the program writes, and a few a hand-edited file might hold.
constexpr const char* Sections[] = {"Setup", "setup", "Preferences", "Other", "S e", ""};
constexpr const char* Keys[] = {"User", "user", "Password", "Port", "A", "Connection Timout"};
constexpr const char* Values[] = {"new", "", "0", "two words", "x=y", "[Setup]", "a\r\nB=1"};

template <class T, size_t N> const T& Pick(const T (&table)[N], uint8_t byte) {
    return table[byte % N];
}

std::string_view TrimBlanks(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const std::string section = Pick(Sections, data[0]);
    const std::string key = Pick(Keys, data[1]);
    const std::string value = Pick(Values, data[2]);
    const std::string_view before(reinterpret_cast<const char*>(data) + 3, size - 3);

    const std::string after = SetIniValue(before, section, key, value);
    Check(FindIniValue(after, section, key) == std::string(TrimBlanks(OneLine(value))));

    for (const char* otherSection : Sections)
        for (const char* otherKey : Keys) {
            if (EqualsIgnoringCase(otherSection, section) && EqualsIgnoringCase(otherKey, key))
                continue;
            Check(FindIniValue(before, otherSection, otherKey) ==
                  FindIniValue(after, otherSection, otherKey));
        }

    // Every byte before and after the one changed place stays: what the write removed is at
    // most part of one line.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    Check(before.substr(prefix, before.size() - prefix - suffix).find('\n') ==
          std::string_view::npos);

    // A second write of the same value changes nothing more.
    Check(SetIniValue(after, section, key, value) == after);
    return 0;
}
