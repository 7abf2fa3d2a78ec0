/*
 * Exercises TSiteStore, which keeps each site profile as a "[Setup]" file named after its profile
 * key with an ".ftp" extension, in the sites folder of a temporary program folder. Each test
 * writes files either through the store or as raw bytes, then checks the bytes on disk, the file
 * mode, or what each TProfileReader gets back. The fixture's members are built in declaration
 * order: first the temporary folder, then the sites path derived from it, then the store over that
 * path. SetUp then creates the folder, since the store's writes need it to exist.
 */
#include "sites/SiteProfile.h"
#include "prefs/FileErrors.h"
#include "sites/uEncrypt.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

class Sites : public ::testing::Test {
protected:
    // Declared first so that Folder and Store, which are initialised from it, see a live path.
    TempFolder Program;
    std::filesystem::path Folder = TSiteStore::SitesFolder(Program.path());
    TSiteStore Store{Folder};
    // The store does not create the folder itself (see the missing-folder test), so each test
    // starts with the folder present.
    void SetUp() override { std::filesystem::create_directory(Folder); }

    // One profile with every field set and a non-empty password, so the round trip and the
    // owner-only mode can be checked against it; the ten values appear in the same order as the
    // ten keys the next test expects on disk.
    static SiteProfile Home() {
        return {"Home",  "my box",    "ftp.example.org", "2121", false,
                "alice", "s3cr\xE9t", "a@example.org",   "/pub", "/home/alice"};
    }
};

// The password is compared with ScrambleText under PasswordKey rather than a literal, so the test
// checks where the scrambled password goes and that the plain text is absent. Reading back with
// NewServerEdit must give the whole profile unchanged.
TEST_F(Sites, WritesTheTenKeysInOrderWithTheScrambledPassword) {
    Store.Write(Home());
    EXPECT_EQ(Store.ProfileFilePath("Home"), Program.path() / "sites" / "Home.ftp");
    const std::string text = ReadBytes(Folder / "Home.ftp");
    EXPECT_EQ(text, "[Setup]\nProfile=Home\nDescription=my box\nFTP Server=ftp.example.org\n"
                    "Port=2121\nAnonymous=0\nUser=alice\nPassword=" +
                        ScrambleText("s3cr\xE9t", PasswordKey) +
                        "\nEmail=a@example.org\nRemote Dir=/pub\nLocal Dir=/home/alice\n");
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << "never in plain text";
    // Owner-only because this profile has a password.
    EXPECT_EQ(test::FileMode(Folder / "Home.ftp"), 0600u);
    EXPECT_EQ(Store.Read("Home", TProfileReader::NewServerEdit), Home());
}

TEST_F(Sites, APasswordMakesAProfileOthersCouldReadOwnerOnly) {
    auto file = Folder / "Home.ftp";
    SiteProfile anonymous = Home();
    anonymous.Password.clear();
    // Each pass first rewrites the file with mode 0644, so the mode after Write comes from the
    // profile: an empty password keeps 0644, a password makes it 0600.
    for (const auto& [profile, mode] : {std::pair{anonymous, 0644u}, std::pair{Home(), 0600u}}) {
        WriteBytes(file, "[Setup]\nProfile=Home\n");
        std::filesystem::permissions(file, std::filesystem::perms(0644));
        Store.Write(profile);
        EXPECT_EQ(test::FileMode(file), mode) << "password \"" << profile.Password << "\"";
    }
}

TEST_F(Sites, EachReaderHasItsOwnDefaults) {
    // The edit reader turns the empty Port into "21", gives "/" for a missing Remote Dir and ""
    // for a missing Local Dir.
    WriteBytes(Folder / "Bare.ftp", "[Setup]\nPort=\n");
    auto edit = Store.Read("Bare", TProfileReader::NewServerEdit);
    EXPECT_EQ(edit.Port, "21") << "an empty port is replaced in the dialog";
    EXPECT_EQ(edit.RemoteDir, "/");
    EXPECT_EQ(edit.LocalDir, "");
    EXPECT_FALSE(edit.Anonymous);

    WriteBytes(Folder / "Bare.ftp", "[Setup]\nPassword=zz\nRemote Dir=/r\n");
    // ReadFile takes the file name with its extension, while Read takes the profile key. The list
    // reader ignores Password and Remote Dir, so the result equals a default SiteProfile.
    auto list = Store.ReadFile("Bare.ftp", TProfileReader::SiteManagerList);
    EXPECT_EQ(list, SiteProfile{}) << "the list reads only name, server, user, description";

    // The connect reader leaves an empty port empty and unscrambles the stored password.
    auto connect = Store.Read("Bare", TProfileReader::SiteManagerConnect);
    EXPECT_EQ(connect.Port, "");
    EXPECT_EQ(connect.RemoteDir, "/r");
    EXPECT_EQ(connect.Password, UnscrambleText("zz", PasswordKey));
    EXPECT_EQ(connect.Profile, "") << "connect uses the shown name, not the key";
}

TEST_F(Sites, ListsProfileFilesByNameIgnoringCase) {
    // Of these six names only the three with a stem before a case-insensitive ".ftp" extension are
    // profiles: "ftp" has no extension, ".ftp" has no stem, and notes.txt has the wrong extension.
    for (auto name : {"beta.ftp", "Alpha.FTP", "gamma.ftp", "notes.txt", "ftp", ".ftp"})
        WriteBytes(Folder / name, "[Setup]\n");
    // A directory named like a profile file is also left out.
    std::filesystem::create_directory(Folder / "folder.ftp");
    EXPECT_EQ(Store.List(), (std::vector<std::string>{"Alpha.FTP", "beta.ftp", "gamma.ftp"}));
    // A store over a folder that does not exist lists nothing rather than failing.
    EXPECT_TRUE(TSiteStore(Program / "nowhere").List().empty());
}

TEST_F(Sites, AFileIsListedUnderItsProfileKey) {
    // The file name and the Profile key differ here, so the listed row names a profile whose own
    // file does not exist.
    WriteBytes(Folder / "file-name.ftp", "[Setup]\nProfile=Shown Name\nFTP Server=h\n");
    ASSERT_EQ(Store.List(), std::vector<std::string>{"file-name.ftp"});
    auto row = Store.ReadFile("file-name.ftp", TProfileReader::SiteManagerList);
    EXPECT_EQ(row.Profile, "Shown Name");
    // ProfileFilePath builds the path from the key, not from the file the row was read from, so
    // Exists on that key is false.
    EXPECT_EQ(Store.ProfileFilePath(row.Profile), Folder / "Shown Name.ftp");
    EXPECT_FALSE(Store.Exists(row.Profile));
}

TEST_F(Sites, RenameDeleteAndExists) {
    Store.Write(Home());
    auto renamed = Home();
    renamed.Profile = "Work";
    // Rename writes the profile under its new key and removes the file of the old one.
    Store.Rename("Home", renamed);
    EXPECT_FALSE(Store.Exists("Home"));
    EXPECT_EQ(Store.Read("Work", TProfileReader::NewServerEdit), renamed);

    Store.Rename("Work", renamed); // same name: written in place, not deleted
    EXPECT_TRUE(Store.Exists("Work"));

    Store.Delete("Work");
    EXPECT_FALSE(Store.Exists("Work"));
    EXPECT_NO_THROW(Store.Delete("Work")) << "deleting a missing file is silent";
}

TEST_F(Sites, WritingIntoAMissingSitesFolderFails) {
    // Without the folder, Write throws EIniWriteError whose text names the full file path.
    std::filesystem::remove(Folder);
    try {
        Store.Write(Home());
        FAIL() << "expected a failure";
    } catch (const EIniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (Folder / "Home.ftp").string());
    }
    EXPECT_FALSE(std::filesystem::exists(Folder)) << "the folder is not created";
}

TEST_F(Sites, EncryptionIsStoredOnlyOnceChosenAndAnOldProfileIsPlain) {
    // A profile from before the choice: plain FTP for every reader.
    WriteBytes(Folder / "Old.ftp", "[Setup]\nProfile=Old\nFTP Server=h\nPort=21\n");
    // A file with no Encryption key reads as Plain for every reader.
    for (auto reader : {TProfileReader::NewServerEdit, TProfileReader::SiteManagerList,
                        TProfileReader::SiteManagerConnect})
        EXPECT_EQ(Store.Read("Old", reader).Encryption, TEncryption::Plain);

    // Each choice round-trips as its number after the ten keys.
    Store.Write(Home());
    // The bytes written for a profile that has the default choice; each later write must be
    // exactly this plus one Encryption line.
    const std::string tenKeys = ReadBytes(Folder / "Home.ftp");
    // Plain comes last, so it is written over a file that already has an Encryption key, and that
    // key is kept.
    for (auto encryption : {TEncryption::ExplicitIfAvailable, TEncryption::RequireExplicit,
                            TEncryption::RequireImplicit, TEncryption::Plain}) {
        auto profile = Home();
        profile.Encryption = encryption;
        Store.Write(profile);
        EXPECT_EQ(ReadBytes(Folder / "Home.ftp"),
                  tenKeys + "Encryption=" + std::to_string(EncryptionNumber(encryption)) + "\n")
            << "plain again is written over the choice once there was one";
        EXPECT_EQ(Store.Read("Home", TProfileReader::SiteManagerConnect).Encryption, encryption);
    }

    // A number no choice has (edited by hand, or from a later version) is plain FTP.
    WriteBytes(Folder / "Odd.ftp", "[Setup]\nEncryption=7\n");
    // 7 matches no choice's number, so it reads back as Plain.
    EXPECT_EQ(Store.Read("Odd", TProfileReader::SiteManagerConnect).Encryption, TEncryption::Plain);
}

TEST_F(Sites, LongValuesComeBackCut) {
    auto profile = Home();
    // 3000 bytes are written, but the edit reader returns only the first 2047.
    profile.Description = std::string(3000, 'd');
    Store.Write(profile);
    EXPECT_EQ(Store.Read("Home", TProfileReader::NewServerEdit).Description.size(), 2047u);
}

} // namespace
