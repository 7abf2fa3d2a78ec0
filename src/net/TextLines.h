#pragma once
// Splitting text into lines the way every text file and listing of this program is read.

#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

// A line ends at CR, at LF or at CR LF; a last line without an end still counts, and two
// ends in a row give an empty line. A zero byte ends the text.
std::vector<std::string> SplitTextLines(std::string_view text);

} // namespace lumatrove
