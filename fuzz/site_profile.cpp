// A site profile file on any bytes, read as each profile window reads it (the password
// unscrambled on the way).

#include "sites/SiteProfile.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace lumatrove;

namespace {

// One folder for the whole run, removed when the run ends.
struct ProfileFolder {
    std::filesystem::path Path;
    ProfileFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-sites-XXXXXX");
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
    }
    ~ProfileFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ProfileFolder folder;
    const TSiteStore store(folder.Path);
    {
        std::ofstream out(store.ProfileFilePath("site"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (auto reader : {TProfileReader::NewServerEdit, TProfileReader::SiteManagerList,
                        TProfileReader::SiteManagerConnect})
        (void)store.Read("site", reader);
    (void)store.List();
    return 0;
}
