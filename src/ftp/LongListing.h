#pragma once
// What a Unix-style long listing (LIST) line tells about symbolic links: the listings of
// Unix servers describe each entry itself, not what a link leads to, so they show the links
// that machine listings and PWD may hide.

#include <string_view>

namespace lumatrove {

// True when `line` begins as a Unix-style long listing line does: a kind letter (one of
// "-dlcbps") and nine permission characters.
bool IsUnixListingLine(std::string_view line);

// True when `line` is a Unix-style long listing line of a symbolic link named `name`
// exactly: "l…", then the date ("Mon DD HH:MM" or "Mon DD  YYYY"), one blank, the name and
// " -> ". Names are bytes and may hold blanks.
bool ListsLinkNamed(std::string_view line, std::string_view name);

} // namespace lumatrove
