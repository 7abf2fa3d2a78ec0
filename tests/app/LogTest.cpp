/*
 * Checks the session log file through TSessionLogFile::LineAdded and through LogTextLines.
 * LineAdded is handed the whole log so far on each call, together with whether logging is on and
 * the file name. LogTextLines splits one log entry into its text lines.
 */
#include "app/SessionLogFile.h"
#include "net/FileErrors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;

namespace {
// Each line gets a CRLF, the last one too, so an empty vector gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}
} // namespace

TEST(SessionLogFile, AlwaysHoldsExactlyTheLogAlsoWhenTheSettingsChange) {
    TempFolder dir;
    TSessionLogFile file;
    std::vector<std::string> lines;
    const auto a = (dir / "a.log").string(), b = (dir / "b.log").string();
    test::WriteBytes(dir / "a.log", "an earlier run\r\n");
    for (int i = 0; i < 300; ++i) {
        lines.push_back("line " + std::to_string(i));
        const bool on = i < 100 || i >= 150;
        const std::string& name = i < 200 ? a : b;
        file.LineAdded(lines, on, name);
        if (on) {
            ASSERT_EQ(ReadBytes(name), Joined(lines)) << i;
        }
    }
    EXPECT_EQ(ReadBytes(a), Joined(std::vector<std::string>(lines.begin(), lines.begin() + 200)));
}

TEST(SessionLogFile, AFileThatCannotBeCreatedFailsEveryLine) {
    TempFolder dir;
    TSessionLogFile file;
    std::vector<std::string> lines{"one"};
    // Neither an empty name nor a name in a folder that does not exist can be created. rfind at
    // position 0 checks that the message starts with the given text.
    for (const std::string& name : {std::string(), (dir / "missing" / "x.log").string()}) {
        try {
            file.LineAdded(lines, true, name);
            FAIL() << name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
        }
    }
    // With logging off no file is opened, so even an empty name throws nothing.
    file.LineAdded(lines, false, "");
}

TEST(SessionLogFile, AnEntryIsSplitIntoItsTextLines) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Connected.", {"Connected."}},
        {"", {""}},
        {"550 No such file\r\n", {"550 No such file"}},
        {"220-one\r\n220-two\r\n220 three\r\n", {"220-one", "220-two", "220 three"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(LogTextLines(text), lines) << text;
}

TEST(SessionLogFile, SeveralLinesAddedAtOnceAreAllAppended) {
    TempFolder dir;
    TSessionLogFile file;
    const auto name = (dir / "a.log").string();
    std::vector<std::string> lines{"one"};
    file.LineAdded(lines, true, name);
    lines.insert(lines.end(), {"two", "three", "four"});
    file.LineAdded(lines, true, name);
    lines.push_back("five");
    file.LineAdded(lines, true, name);
    EXPECT_EQ(ReadBytes(name), Joined(lines));
}
