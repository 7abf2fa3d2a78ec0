/*
 * Tests how the settings folder is chosen. IsPortableFolder decides from permission bits and
 * location whether the program's own folder can hold settings. Otherwise UserSettingsFolder names
 * a folder under XDG_CONFIG_HOME or HOME/.config, which PrepareUserSettingsFolder creates
 * owner-only and fills from the program folder on first use. SettingsFolder ties these together: a
 * portable folder is returned unchanged and left untouched, and an installed one leads to the
 * prepared user folder. ScopedEnv and InstalledProgram give each test its own environment and a
 * read-only program folder.
 */
#include "prefs/ProgramPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumatrove;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Old is captured before any change so the destructor can restore it; a null value unsets the
    // variable.
    ScopedEnv(const char* name, const char* value) : Name(name) {
        if (const char* old = std::getenv(name))
            Old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (Old)
            ::setenv(Name, Old->c_str(), 1);
        else
            ::unsetenv(Name);
    }

private:
    const char* Name;
    // Empty when the variable was unset, so the destructor unsets it again instead of setting it
    // to an empty string.
    std::optional<std::string> Old;
};

// A shipped program folder: the program's defaults, then made read-only as a package's is.
struct InstalledProgram {
    TempFolder Root;
    std::filesystem::path Program = Root / "program";
    // The list is written before the chmod to 0555, because after it nothing can be created in the
    // folder.
    InstalledProgram() {
        std::filesystem::create_directory(Program);
        WriteBytes(Program / "TarniFTPEXT.sav", "htm\r\ntxt\r\n");
        ::chmod(Program.c_str(), 0555);
    }
    // Write access is given back in the destructor body, which runs before Root is destroyed, so
    // the folder and its file can be removed.
    ~InstalledProgram() { ::chmod(Program.c_str(), 0755); }
};

} // namespace

TEST(ProgramPaths, APortableCopyIsAFolderTheUserMayWriteOutsideUsr) {
    TempFolder folder;
    EXPECT_TRUE(IsPortableFolder(folder.path()));

    // Decided by the permission bits, so that it holds for root too, who may write anyway.
    ::chmod(folder.path().c_str(), 0555);
    EXPECT_FALSE(IsPortableFolder(folder.path()));
    ::chmod(folder.path().c_str(), 0755);

    for (const char* system : {"/usr", "/usr/lib/lumatrove", "/usr/local/lib/lumatrove/"})
        EXPECT_FALSE(IsPortableFolder(system)) << system;
    // A missing path and a plain file both fail; only an existing folder can qualify.
    EXPECT_FALSE(IsPortableFolder(folder / "missing"));
    WriteBytes(folder / "file", "x");
    EXPECT_FALSE(IsPortableFolder(folder / "file"));
}

TEST(ProgramPaths, AFolderOfAnotherOwnerCountsByItsGroupOrOtherBits) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    TempFolder folder;
    // With owner and group moved to uid and gid 65534, the owner bits no longer apply to the
    // caller, and only the group or other bits can grant write access.
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_FALSE(IsPortableFolder(folder.path())) << "only its owner may write";
    ::chmod(folder.path().c_str(), 0757);
    EXPECT_TRUE(IsPortableFolder(folder.path())) << "anyone may write";
    // The group becomes the caller's own, so the group write bit in 0775 is the one that counts.
    ASSERT_EQ(::chown(folder.path().c_str(), nobody, ::getegid()), 0);
    ::chmod(folder.path().c_str(), 0775);
    EXPECT_TRUE(IsPortableFolder(folder.path())) << "the group may write";
}

TEST(ProgramPaths, TheUserSettingsFolderFollowsXdgConfigHome) {
    ScopedEnv home("HOME", "/home/ann");
    struct Case {
        const char* Xdg;
        const char* Expected;
    };
    // XDG_CONFIG_HOME is used only when it holds an absolute path; unset, empty or relative all
    // fall back to HOME/.config.
    for (const auto& [xdg, expected] :
         {Case{"/cfg", "/cfg/lumatrove"}, Case{nullptr, "/home/ann/.config/lumatrove"},
          Case{"", "/home/ann/.config/lumatrove"},
          Case{"relative/cfg", "/home/ann/.config/lumatrove"}}) {
        ScopedEnv config("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(UserSettingsFolder(), expected) << (xdg ? xdg : "(unset)");
    }
}

TEST(ProgramPaths, AFirstStartFillsTheUserFolderAndLaterStartsKeepIt) {
    InstalledProgram installed;
    TempFolder user;
    const auto folder = user / "config/lumatrove";

    // The first call creates both missing levels as 0700, copies the extension list across and
    // makes the sites folder.
    PrepareUserSettingsFolder(folder, installed.Program);
    EXPECT_EQ(ReadBytes(folder / "TarniFTPEXT.sav"), "htm\r\ntxt\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "sites"));
    EXPECT_EQ(test::FileMode(folder), 0700u);
    EXPECT_EQ(test::FileMode(user / "config"), 0700u);

    WriteBytes(folder / "TarniFTPEXT.sav", "pas\r\n");
    WriteBytes(folder / "sites/home.ftp", "[Setup]\r\n");
    // The second call finds the folder already there and neither copies over the user's list nor
    // clears sites.
    PrepareUserSettingsFolder(folder, installed.Program);
    EXPECT_EQ(ReadBytes(folder / "TarniFTPEXT.sav"), "pas\r\n") << "the user's own list stays";
    EXPECT_EQ(ReadBytes(folder / "sites/home.ftp"), "[Setup]\r\n");
}

TEST(ProgramPaths, AFolderThatCannotBeMadeIsAClearError) {
    InstalledProgram installed;
    TempFolder user;
    // A plain file named config blocks creating the folder. The error message must contain the
    // target path, and the blocking file must stay untouched.
    WriteBytes(user / "config", "a file in the way");
    try {
        PrepareUserSettingsFolder(user / "config/lumatrove", installed.Program);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((user / "config/lumatrove").string()),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadBytes(user / "config"), "a file in the way");
}

TEST(ProgramPaths, ThePortableCopyKeepsItsFilesBesideTheProgram) {
    TempFolder user;
    ScopedEnv config("XDG_CONFIG_HOME", (user / "config").c_str());
    // Both variables point into user, so anything the call created for user settings would show up
    // there.
    ScopedEnv home("HOME", user.path().c_str());

    TempFolder portable;
    EXPECT_EQ(SettingsFolder(portable.path()), portable.path());
    EXPECT_TRUE(std::filesystem::is_empty(user.path())) << "nothing made in the user's folders";
    EXPECT_TRUE(std::filesystem::is_empty(portable.path())) << "and nothing beside the program";

    InstalledProgram installed;
    // A read-only installed folder sends settings to XDG_CONFIG_HOME/lumatrove, which is prepared
    // on the way, as the copied list shows.
    EXPECT_EQ(SettingsFolder(installed.Program), user / "config/lumatrove");
    EXPECT_EQ(ReadBytes(user / "config/lumatrove/TarniFTPEXT.sav"), "htm\r\ntxt\r\n");
}
