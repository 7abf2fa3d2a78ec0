// Unix-style long listing lines, read for their symbolic links.

#include "LongListing.h"

#include <string>

namespace lumatrove {

namespace {

bool Digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The last blank-separated word of `text`, which is taken off it with the blanks before it.
std::string_view TakeLastWord(std::string_view& text) {
    const size_t blank = text.find_last_of(' ');
    const size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = text.substr(start);
    text = text.substr(0, start);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return word;
}

// True when `text` ends in a listing's date: a month word, the day, and a time or a year.
bool EndsInDate(std::string_view text) {
    const std::string_view last = TakeLastWord(text);
    const size_t colon = last.find(':');
    const bool time = colon != std::string_view::npos && Digits(last.substr(0, colon)) &&
                      Digits(last.substr(colon + 1));
    const bool year = last.size() == 4 && Digits(last);
    if (!time && !year)
        return false;
    const std::string_view day = TakeLastWord(text);
    return day.size() <= 2 && Digits(day) && !TakeLastWord(text).empty();
}

} // namespace

bool IsUnixListingLine(std::string_view line) {
    if (line.size() < 10 || std::string_view("-dlcbps").find(line[0]) == std::string_view::npos)
        return false;
    return line.substr(1, 9).find_first_not_of("-rwxsStTlL") == std::string_view::npos;
}

bool ListsLinkNamed(std::string_view line, std::string_view name) {
    if (name.empty() || line.empty() || line[0] != 'l' || !IsUnixListingLine(line))
        return false;
    const std::string needle = " " + std::string(name) + " -> ";
    for (size_t at = line.find(needle, 10); at != std::string_view::npos;
         at = line.find(needle, at + 1))
        if (EndsInDate(line.substr(0, at)))
            return true;
    return false;
}

} // namespace lumatrove
