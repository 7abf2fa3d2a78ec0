#pragma once
// One line of a machine listing (MLSD, and the fact line of MLST): "fact=value;fact=value; name".

#include <cstdint>
#include <string>
#include <string_view>

namespace lumatrove {

struct TMachineEntry {
    std::string Name;   // everything after the first blank, blanks and any bytes included
    std::string Type;   // the type fact in lower case: "file", "dir", "cdir", "pdir",
                        // "os.unix=symlink", …; empty when the line gives none
    int64_t Size = -1;  // the size fact; -1 when absent or no number
    std::string Unique; // the unique fact as given; empty when absent
};

// False for a line without a blank, which holds no name. Fact names are read without regard
// to letter case; facts without "=" are passed over.
bool ParseMachineEntry(std::string_view line, TMachineEntry& entry);

} // namespace lumatrove
