// Machine listing lines read into the few facts a folder walk needs.

#include "MachineListing.h"

#include "Reply.h"

namespace lumatrove {

namespace {

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

bool ParseMachineEntry(std::string_view line, TMachineEntry& entry) {
    // Resets the entry first, so every return, false included, leaves no facts from an earlier
    // line.
    entry = TMachineEntry();
    // The facts end at the first blank and the name is everything after it, so in
    // "type=file;size=12; a b.txt" the name is "a b.txt".
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    entry.Name = std::string(line.substr(blank + 1));
    std::string_view facts = line.substr(0, blank);
    while (!facts.empty()) {
        const auto semicolon = facts.find(';');
        const std::string_view fact = facts.substr(0, semicolon);
        // A trailing ';' empties `facts` and ends the loop.
        facts.remove_prefix(semicolon == std::string_view::npos ? facts.size() : semicolon + 1);
        const auto equals = fact.find('=');
        // A fact without '=' is skipped.
        if (equals == std::string_view::npos)
            continue;
        // Fact names are matched in any case; the type value is lower-cased too, but the unique
        // value is kept as sent.
        const std::string name = LowerCase(fact.substr(0, equals));
        const std::string_view value = fact.substr(equals + 1);
        if (name == "type") {
            entry.Type = LowerCase(value);
        } else if (name == "size") {
            long long size = 0;
            // A size that fails to parse as a non-negative decimal gives -1.
            entry.Size = ParseDecimal(value, size, 0, 9223372036854775807LL) ? size : -1;
        } else if (name == "unique") {
            entry.Unique = std::string(value);
        }
    }
    return true;
}

} // namespace lumatrove
