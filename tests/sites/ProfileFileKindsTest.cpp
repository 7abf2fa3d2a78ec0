// What reading a profile gives when its file is not a readable profile: every case reads at
// once, as the reader's defaults where nothing could be read; none of them fails or waits.

#include "sites/SiteProfile.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumatrove;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

TEST(ProfileFileKinds, EveryKindOfFileReadsAtOnceAndUnreadableOnesGiveTheDefaults) {
    TempFolder program;
    const auto folder = TSiteStore::SitesFolder(program.path());
    std::filesystem::create_directory(folder);
    const TSiteStore store(folder);
    const auto path = [&](const char* name) { return store.ProfileFilePath(name); };

    SiteProfile defaults; // the edit dialog's defaults for a file with no keys
    defaults.Port = "21";
    defaults.RemoteDir = "/";
    SiteProfile home = defaults;
    home.Profile = "Home";
    home.FTPServer = "ftp.example.org";

    struct Case {
        const char* What;
        std::function<void()> Make;
        SiteProfile Expected;
    };
    const Case cases[] = {
        {"a missing file (deleted after listing)", [] {}, defaults},
        {"a folder", [&] { std::filesystem::create_directory(path("p")); }, defaults},
        {"a damaged file: binary bytes, no section",
         [&] { WriteBytes(path("p"), std::string("\0\xFF\r[\n=\x01", 7)); }, defaults},
        {"a damaged file: keys outside the section, a cut last line",
         [&] {
             WriteBytes(path("p"), "FTP Server=elsewhere\n[Setup]\nProfile=Home\n"
                                   "FTP Server=ftp.example.org\nPort");
         },
         home},
        {"a file without read permission",
         [&] {
             WriteBytes(path("p"), "[Setup]\nProfile=Home\nFTP Server=ftp.example.org\n");
             ::chmod(path("p").c_str(), 0);
         },
         // Only the superuser still reads it.
         ::geteuid() == 0 ? home : defaults},
        {"a named pipe", [&] { test::MakeNamedPipe(path("p")); }, defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(path("p"));
        c.Make();
        EXPECT_EQ(test::ReadBesidePipe(
                      path("p"), [&] { return store.Read("p", TProfileReader::NewServerEdit); }),
                  c.Expected);
    }
}
