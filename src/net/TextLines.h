#pragma once
// Text rules shared by the stored files and the protocol: splitting into lines, and comparing
// names without regard to letter case (ASCII letters only: other bytes compare exactly).

#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

// A line ends at CR, at LF or at CR LF; a last line without an end still counts, and two
// ends in a row give an empty line. A zero byte ends the text.
std::vector<std::string> SplitTextLines(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);

} // namespace lumatrove
