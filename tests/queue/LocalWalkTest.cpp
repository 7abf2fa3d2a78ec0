// The local folder walk (links, a loop, things no transfer carries) and local folder creation
// that never leaves the chosen folder.

#include "queue/LocalWalk.h"
#include "net/Errors.h"
#include "queue/LocalFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumatrove;
namespace fs = std::filesystem;

namespace {
using Items = std::vector<TWalkItem>;
constexpr auto F = TWalkItemType::File;
constexpr auto D = TWalkItemType::Folder;
} // namespace

// The walk lists a folder's files before its folders, and each folder is followed by its contents.
TEST(LocalWalk, LinksAreFollowedOnceAndLoopsNotAtAll) {
    test::TempFolder top, outside;
    fs::create_directories(top / "sub" / "deep");
    fs::create_directory(top / "empty");
    test::WriteBytes(top / "b.txt", "bb");
    test::WriteBytes(top / "a\xe9", "a");
    test::WriteBytes(top / "sub" / "deep" / "f", "");
    test::WriteBytes(outside / "o.txt", "ooo");
    // The link points back to the top from inside sub. It is listed as a linked folder but never
    // entered, so the walk cannot go round forever.
    fs::create_directory_symlink("..", top / "sub" / "loop");
    fs::create_directory_symlink("sub", top / "alink"); // walked as "sub", where it is
    // Two links reach the same outside folder. Only the first, "outside", is entered; "outside2"
    // is listed with nothing beneath it.
    fs::create_directory_symlink(outside.path(), top / "outside");
    fs::create_directory_symlink(outside.path(), top / "outside2");
    // A link to a file is listed as a file with its target's size, two bytes, and the link flag
    // set.
    fs::create_symlink("b.txt", top / "file link");
    // The dangling link and the pipe below produce warnings rather than items.
    fs::create_symlink("nowhere", top / "dangling");
    ASSERT_EQ(::mkfifo((top / "fifo").c_str(), 0600), 0);

    std::vector<TWalkProgress> progress;
    TWalkOptions options;
    options.OnProgress = [&](const TWalkProgress& p) { progress.push_back(p); };
    const TWalkResult walked = WalkLocalFolder(top.path(), options);
    EXPECT_EQ(walked.Items, (Items{{"a\xe9", F, 1},
                                   {"b.txt", F, 2},
                                   {"file link", F, 2, true},
                                   {"alink", D, -1, true},
                                   {"empty", D},
                                   {"outside", D, -1, true},
                                   {"outside/o.txt", F, 3},
                                   {"outside2", D, -1, true},
                                   {"sub", D},
                                   {"sub/deep", D},
                                   {"sub/deep/f", F, 0},
                                   {"sub/loop", D, -1, true}}));
    ASSERT_EQ(walked.Warnings.size(), 2u); // the dangling link and the pipe
    ASSERT_FALSE(progress.empty());
    // The last report is {7, 5}. The list holds seven folder items and five file items.
    EXPECT_EQ(progress.back(), (TWalkProgress{7, 5}));

    // A depth of one cannot reach sub/deep/f, so the walk throws instead of returning a shortened
    // list.
    options.MaxDepth = 1;
    EXPECT_THROW(WalkLocalFolder(top.path(), options), EWalkTooDeep);
    // The depth is put back so that only the cancel check can make this walk throw.
    options.MaxDepth = 64;
    // A cancel check that is true from the start ends the walk with EWalkCancelled, not with a
    // partial result.
    options.Cancelled = [] { return true; };
    EXPECT_THROW(WalkLocalFolder(top.path(), options), EWalkCancelled);
}

TEST(LocalFolders, MadeOnlyInsideTheChosenFolder) {
    test::TempFolder chosen, outside;
    fs::create_directory(chosen / "inside");
    test::WriteBytes(chosen / "file", "");
    fs::create_directory_symlink("inside", chosen / "in link");
    fs::create_directory_symlink(outside.path(), chosen / "out link");
    struct Case {
        std::string Relative;
        bool Made;
    };
    // Paths are refused when they are empty or absolute, hold a "." or ".." part, hold an empty
    // part, end in a slash, contain a newline, or pass through a link that leaves the chosen
    // folder or through a file. A link that stays inside is accepted.
    const Case cases[] = {
        {"a/b c/d\xe9", true}, {"inside/x", true}, {"in link/y", true},   {"", false},
        {"/tmp/x", false},     {"p/../q", false},  {"./p", false},        {"p//q", false},
        {"p/", false},         {"p/q\nr", false},  {"out link/z", false}, {"file/z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Relative);
        if (c.Made) {
            const fs::path made = MakeLocalFolders(chosen.path(), c.Relative);
            EXPECT_EQ(made, chosen.path() / c.Relative);
            EXPECT_TRUE(fs::is_directory(made));
        } else {
            EXPECT_THROW(MakeLocalFolders(chosen.path(), c.Relative), ENetException);
        }
    }
    // Even the refused "out link/z" must create nothing in the folder the link reaches.
    EXPECT_TRUE(fs::is_empty(outside.path()));
    // Four refused cases start with "p". So every check runs before any folder is made.
    EXPECT_FALSE(fs::exists(chosen / "p")) << "nothing is made for a refused path";
    // The folder made through "in link" is found under the folder the link points to.
    EXPECT_TRUE(fs::is_directory(chosen / "inside" / "y"));
}
