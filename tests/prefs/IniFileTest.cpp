/*
 * Exercises TIniFile and ParseIniInteger against files whose bytes each test writes itself. Reads
 * match section and key names without regard to letter case and trim blanks around names and
 * values. They fall back to the default only when a key is absent, and integers and booleans are
 * read from the same text. Writes change only the line of the key touched and keep every other
 * byte. A write stopped part way leaves the old file and no other file behind. New files are
 * created owner-only, and writing a password narrows an existing file's mode. The IniRead fixture
 * rewrites Sample before each test, so every test starts from the same bytes.
 */
#include "prefs/IniFile.h"
#include "prefs/FileErrors.h"
#include "support/FileSizeLimit.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

// Mixes CR LF and bare LF ends. "[ preferences ]" has blanks inside its brackets and still answers
// to "Preferences". The two timeout spellings are separate keys, so reading "Connection Timout"
// gives 45, not 99.
const std::string Sample = "; settings written by hand\r\n"
                           "[Setup]\r\n"
                           "FTP Server=ftp.example.org\r\n"
                           "  User  =  alice  \r\n"
                           "Empty=\r\n"
                           "Flag2=2\r\n"
                           "FlagMinus=-1\r\n"
                           "FlagYes=yes\r\n"
                           "Hex=0x1A\r\n"
                           "HexUpper=0X1a\r\n"
                           "Trailing=12abc\r\n"
                           "Huge=99999999999\r\n"
                           "Negative=-42\r\n"
                           "\r\n"
                           "[ preferences ]\n"
                           "Connection Timeout=99\n"
                           "Connection Timout=45\n";

// One lookup: the section and key passed to ReadString, and the string it must return when
// "<default>" is the default.
struct ReadCase {
    const char* Section;
    const char* Key;
    const char* Expected;
};

class IniRead : public ::testing::Test {
protected:
    TempFolder Dir;
    std::filesystem::path File = Dir / "TarniFTP.ini";
    // Runs before each TEST_F, so every test in the fixture reads the same Sample bytes.
    void SetUp() override { WriteBytes(File, Sample); }
};

TEST_F(IniRead, StringsMatchNamesWithoutCaseAndTrimBlanks) {
    TIniFile ini(File);
    const ReadCase cases[] = {
        {"Setup", "FTP Server", "ftp.example.org"},
        {"SETUP", "ftp server", "ftp.example.org"},
        {"Setup", "User", "alice"},
        {"Setup", "Empty", ""},            // present but empty: not the default
        {"Setup", "Missing", "<default>"}, // absent: the default
        {"Nowhere", "User", "<default>"},  // absent section
        {"Preferences", "Connection Timout", "45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Expected)
            << c.Section << "/" << c.Key;
}

TEST_F(IniRead, IntegersAndBooleans) {
    TIniFile ini(File);
    // ReadBool follows ReadInteger: any integer but 0 is true, and text that is not an integer
    // gives the default. So "yes", "12abc", the out-of-range Huge value and an empty value all
    // read as 7 and as false.
    struct {
        const char* Key;
        int32_t Integer; // read with default 7
        bool Bool;       // read with default false
    } const cases[] = {
        {"Flag2", 2, true},    {"FlagMinus", -1, true}, {"FlagYes", 7, false},
        {"Hex", 26, true},     {"HexUpper", 26, true},  {"Trailing", 7, false},
        {"Huge", 7, false},    {"Negative", -42, true}, {"Empty", 7, false},
        {"Missing", 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadInteger("Setup", c.Key, 7), c.Integer) << c.Key;
        EXPECT_EQ(ini.ReadBool("Setup", c.Key, false), c.Bool) << c.Key;
    }
    // With default true the same "yes" reads true, which shows that the false above was the
    // default and not a reading of "yes".
    EXPECT_TRUE(ini.ReadBool("Setup", "FlagYes", true)) << "no integer gives the default";
}

TEST(IniParse, IntegerTable) {
    // Decimal text accepts the whole int32 range and nothing past it. Hex text with 0x or 0X takes
    // up to 32 bits, read as their two's-complement value, so 0xFFFFFFFF is -1 while 0x100000000
    // fails. Empty text, a lone sign or prefix, inner blanks and a '$' prefix all fail.
    struct {
        const char* Text;
        bool Ok;
        int32_t Value;
    } const cases[] = {
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"0xFFFFFFFF", true, -1},
        {"0x100000000", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"$1A", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseIniInteger(c.Text, value), c.Ok) << c.Text;
        // The value is checked only on success; on failure the test makes no claim about what it
        // holds.
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << c.Text;
        }
    }
}

// Stored values and defaults are both cut when read: 3000 written x's come back as 2047, and a
// 2100-byte default is also returned as 2047 bytes.
TEST(IniFile, LongValuesAreCutTo2047Bytes) {
    TempFolder dir;
    TIniFile ini(dir / "a.ini");
    ini.WriteString("S", "Long", std::string(3000, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Absent", std::string(2100, 'd')).size(), 2047u);
}

TEST(IniFile, MissingFileReadsDefaults) {
    TempFolder dir;
    // Constructing a TIniFile on a path that does not exist is not an error; reads then give their
    // defaults.
    TIniFile ini(dir / "absent.ini");
    EXPECT_EQ(ini.ReadString("Setup", "Port", "21"), "21");
    EXPECT_EQ(ini.ReadInteger("Setup", "LWidth", 350), 350);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.ini")) << "reading creates nothing";
}

TEST(IniWrite, KeepsEveryOtherLineInPlace) {
    TempFolder dir;
    auto file = dir / "a.ini";
    // The lowercase "b = 2" line is replaced by "B=two", spelled as the writer passed it. C=3
    // lands before the blank line that precedes [Other], so a new key goes after the section's
    // last key line and not after its last line.
    WriteBytes(file, "; comment\r\n[Setup]\r\nA=1\r\nb = 2\r\n\r\n[Other]\r\nA=x\r\n");
    TIniFile ini(file);
    ini.WriteString("setup", "B", "two"); // replaced in place, whatever the case
    ini.WriteInteger("Setup", "C", 3);    // new key after the section's last key
    ini.WriteBool("New", "Flag", true);   // new section at the end
    EXPECT_EQ(ReadBytes(file), "; comment\r\n[Setup]\r\nA=1\r\nB=two\r\nC=3\r\n\r\n"
                               "[Other]\r\nA=x\r\n[New]\r\nFlag=1\r\n");
}

// Whatever the file holds, the next read returns what was written, and every byte the write
// did not change stays as it was: line ends of every kind, stray CRs, a last line without an
// end (which gets one only when a line is added after it).
TEST(IniWrite, WhatIsWrittenIsReadBackAndEveryOtherByteStays) {
    struct {
        const char* Name;
        std::string Before;
        std::string After; // after WriteString("Setup", "User", "new")
    } const cases[] = {
        {"a section name ending in CR is another section", "\n[Setup\r\r\nUser=old\n",
         "\n[Setup\r\r\nUser=old\n[Setup]\nUser=new\n"},
        {"mixed line ends stay as they are", "[Setup]\nA=1\r\nUser=old\n\r\n[Other]\r\nB=2",
         "[Setup]\nA=1\r\nUser=new\n\r\n[Other]\r\nB=2"},
        {"a last line without an end is ended before a new line", "[Setup]\r\nA=1",
         "[Setup]\r\nA=1\r\nUser=new\r\n"},
        {"a new section after a last line without an end", "[Other]\nB=2",
         "[Other]\nB=2\n[Setup]\nUser=new\n"},
        {"a last line ending in CR keeps its CR", "[Other]\nB=2\r",
         "[Other]\nB=2\r\r\n[Setup]\nUser=new\n"},
        {"a replaced last line keeps having no end", "[Setup]\nUser=old\r", "[Setup]\nUser=new"},
        {"a lone CR does not end a line", "[Setup]\rUser=old\n", "[Setup]\rUser=old\nUser=new\n"},
        {"a value ending in CR before CR LF", "[Setup]\r\nUser=old\r\r\nA=1\r\n",
         "[Setup]\r\nUser=new\r\nA=1\r\n"},
    };
    TempFolder dir;
    auto file = dir / "a.ini";
    // One file is reused: each case rewrites it whole and opens a fresh TIniFile, so no case sees
    // bytes from another.
    for (const auto& c : cases) {
        WriteBytes(file, c.Before);
        TIniFile ini(file);
        // Read before the write, so the check below holds for whatever the case's Other section
        // holds, or for its absence.
        const std::string otherBefore = ini.ReadString("Other", "B", "<none>");
        ini.WriteString("Setup", "User", "new");
        EXPECT_EQ(ini.ReadString("Setup", "User", "<none>"), "new") << c.Name;
        EXPECT_EQ(ini.ReadString("Other", "B", "<none>"), otherBefore) << c.Name;
        EXPECT_EQ(ReadBytes(file), c.After) << c.Name;
    }
}

TEST(IniWrite, CreatesTheFileOwnerOnlyAndKeepsAnExistingFilesMode) {
    TempFolder dir;
    // A file that the write creates gets mode 0600 and LF line ends.
    TIniFile fresh(dir / "new.ini");
    fresh.WriteString("Setup", "Password", "secret");
    EXPECT_EQ(ReadBytes(dir / "new.ini"), "[Setup]\nPassword=secret\n");
    EXPECT_EQ(test::FileMode(dir / "new.ini"), 0600u);

    WriteBytes(dir / "shared.ini", "[Setup]\n");
    std::filesystem::permissions(dir / "shared.ini", std::filesystem::perms(0644));
    TIniFile shared(dir / "shared.ini");
    shared.WriteString("Setup", "User", "bob");
    EXPECT_EQ(test::FileMode(dir / "shared.ini"), 0644u);
}

// A password written into a file that others may read takes their access away; the owner's
// own permissions stay. An empty password and other values change nothing.
TEST(IniWrite, APasswordMakesTheFileReadableByItsOwnerOnly) {
    struct {
        unsigned Before;
        const char* Password;
        unsigned After;
    } const cases[] = {
        {0644, "secret", 0600}, {0666, "secret", 0600}, {0640, "secret", 0600},
        {0755, "secret", 0700}, {0600, "secret", 0600}, {0644, "", 0644},
    };
    TempFolder dir;
    auto file = dir / "a.ini";
    for (const auto& c : cases) {
        WriteBytes(file, "[Setup]\nUser=bob\n");
        std::filesystem::permissions(file, std::filesystem::perms(c.Before));
        TIniFile ini(file);
        ini.WriteString("Setup", "User", "alice");
        // The plain WriteString before it must leave the mode as it was set, so any change seen
        // next comes from WritePrivateString.
        EXPECT_EQ(test::FileMode(file), c.Before) << "no password: the mode stays";
        ini.WritePrivateString("Setup", "Password", c.Password);
        EXPECT_EQ(test::FileMode(file), c.After) << std::oct << c.Before << " " << c.Password;
        EXPECT_EQ(ini.ReadString("Setup", "Password", "<none>"), c.Password);
    }
}

TEST(IniWrite, ALineBreakInAValueCannotAddKeys) {
    TempFolder dir;
    TIniFile ini(dir / "a.ini");
    // Each CR and LF in the value becomes one blank, so the value is stored on a single line as
    // "line one  [Setup] Password=evil" and no Password key appears.
    ini.WriteString("Setup", "Description", "line one\r\n[Setup]\nPassword=evil");
    EXPECT_EQ(ini.ReadString("Setup", "Password", "<none>"), "<none>");
    EXPECT_EQ(ini.ReadString("Setup", "Description", ""), "line one  [Setup] Password=evil");
}

TEST(IniWrite, FailureNamesTheFile) {
    TempFolder dir;
    // The folder does not exist, so the constructor succeeds and only the write fails.
    auto file = dir / "missing-folder" / "a.ini";
    TIniFile ini(file);
    try {
        ini.WriteString("Setup", "User", "x");
        FAIL() << "expected a failure";
    } catch (const EIniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + file.string());
    }
}

TEST(IniWrite, AWriteStoppedHalfWayLeavesTheOldFile) {
    TempFolder dir;
    auto file = dir / "a.ini";
    const std::string old = "[Setup]\nUser=alice\n";
    WriteBytes(file, old);
    TIniFile ini(file);
    {
        // While in scope this caps file size at 64 bytes, so the 500-byte value cannot be written
        // in full. The scope ends before the old bytes are read back.
        test::FileSizeLimit limit(64);
        EXPECT_THROW(ini.WriteString("Setup", "Description", std::string(500, 'd')),
                     EIniWriteError);
    }
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file is left behind";
}

} // namespace

// A FIFO stands at the settings path. Run through ReadBesidePipe, the read must return the default
// "d", and the write must be refused with EIniWriteError.
TEST(IniFile, APipeInPlaceOfTheFileReadsAsUnreadableAtOnce) {
    TempFolder dir;
    const auto file = dir / "TarniFTP.ini";
    test::MakeNamedPipe(file);
    TIniFile ini(file);
    EXPECT_EQ(test::ReadBesidePipe(file, [&] { return ini.ReadString("Setup", "Width", "d"); }),
              "d");
    EXPECT_TRUE(test::ReadBesidePipe(file, [&] {
        try {
            ini.WriteString("Setup", "Width", "600");
        } catch (const EIniWriteError&) {
            return true;
        }
        return false;
    })) << "writing over a pipe is refused with the write error";
}
