/*
 * Checks the extension-list file format. Loading splits on CR LF, a lone CR and a lone LF alike,
 * and keeps a blank line as an empty entry. Saving ends every entry, the last included, with CR
 * LF, so a save then a load gives the same list back. An empty file loads as no entries, and a
 * missing file raises EFOpenError.
 */
#include "prefs/ExtensionList.h"
#include "prefs/FileErrors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::TempFolder;

TEST(ExtensionList, ReadsEveryLineEndAndWritesCrLf) {
    TempFolder dir;
    auto file = dir / ExtensionListFileName;
    // The blank between the LF after htm and the following CR LF becomes the empty entry, and txt
    // has no line end at all.
    test::WriteBytes(file, "bat\r\nC\rhtm\n\r\ntxt");
    const std::vector<std::string> expected{"bat", "C", "htm", "", "txt"};
    EXPECT_EQ(LoadExtensionList(file), expected);

    SaveExtensionList(file, expected);
    EXPECT_EQ(test::ReadBytes(file), "bat\r\nC\r\nhtm\r\n\r\ntxt\r\n");
    EXPECT_EQ(LoadExtensionList(file), expected);
}

TEST(ExtensionList, EmptyFileIsAnEmptyList) {
    TempFolder dir;
    test::WriteBytes(dir / "e.sav", "");
    EXPECT_TRUE(LoadExtensionList(dir / "e.sav").empty());
}

TEST(ExtensionList, MissingFileFailsWithTheSystemsReason) {
    TempFolder dir;
    auto file = dir / ExtensionListFileName;
    try {
        LoadExtensionList(file);
        FAIL() << "expected a failure";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + file.string() + "\". No such file or directory");
    }
}
