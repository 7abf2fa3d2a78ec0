// Whole folders through the session thread and the queue, against real servers: a tree is
// walked, queued the way the window queues it, downloaded, uploaded elsewhere, downloaded
// again and compared byte for byte with the original; then deleted. pyftpdlib has machine
// listings, vsftpd name listings only; each runs passive and active.

#include "SessionClient.h"
#include "ftp/Session.h"
#include "queue/FolderEntries.h"
#include "session/SessionThread.h"
#include "support/PyFtpServer.h"
#include "support/TempFolder.h"
#include "support/VsftpdServer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumatrove;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using test::Client;

// Three levels, an empty folder, a file of no bytes, text by extension, names with blanks and
// Latin-1 bytes, and a link back up the tree that a walk must not go round.
void MakeTree(const fs::path& top) {
    fs::create_directories(top / "dir one" / "level two" / "level three");
    fs::create_directory(top / "empty");
    test::WriteBytes(top / "a file.txt", "line one\r\nline two\r\n");
    test::WriteBytes(top / "zero.bin", "");
    test::WriteBytes(top / "caf\xe9", std::string(70000, '\xe9'));
    test::WriteBytes(top / "dir one" / "x y", "12345");
    test::WriteBytes(top / "dir one" / "level two" / "level three" / "deep.bin",
                     std::string("\0\r\n\x80", 4));
    fs::create_directory_symlink("../..", top / "dir one" / "level two" / "loop");
}

// Each path below `top` with its kind and bytes; links are left out (a transfer carries
// what they lead to, or nothing for a link to a folder).
std::map<std::string, std::string> TreeOf(const fs::path& top) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = fs::relative(it->path(), top).string();
        if (it->is_symlink())
            continue;
        tree[path] = it->is_directory() ? "<folder>" : test::ReadBytes(it->path());
    }
    return tree;
}

struct Server {
    std::string Name;
    int Port;
    std::string User, Password;
    fs::path Root;         // the server's files on disk
    std::string RemoteTop; // where the tree lies on the server, and the uploads go
};

void RoundTrip(const Server& server) {
    for (bool passive : {true, false}) {
        SCOPED_TRACE(server.Name + (passive ? " passive" : " active"));
        Client c;
        c.Connect(server.Port, server.User, server.Password, passive);
        MakeTree(server.Root / "tree");
        const std::string top = server.RemoteTop;
        const std::string local = c.Local.path().string() + "/";
        fs::create_directories(c.Local / "one");
        fs::create_directories(c.Local / "two");

        const TWalkResult walked = c.Walk(top + "tree", true);
        const auto loops = std::count_if(walked.Items.begin(), walked.Items.end(), [](auto& item) {
            return item.Path.find("loop") != std::string::npos;
        });
        EXPECT_EQ(loops, 1) << "the loop is listed once and not entered";
        c.Run(TransferEntries("GET", {"tree", top, local + "one/", "h", ","}, walked.Items));
        const auto original = TreeOf(server.Root / "tree");
        EXPECT_EQ(TreeOf(c.Local / "one" / "tree"), original);

        c.Run(TransferEntries("PUT", {"tree", local + "one/", top + "up/", "h", ","},
                              c.Walk(local + "one/tree", false).Items));
        c.Run(TransferEntries("GET", {"tree", top + "up/", local + "two/", "h", ","},
                              c.Walk(top + "up/tree", true).Items));
        EXPECT_EQ(TreeOf(c.Local / "two" / "tree"), original);

        c.Run(DeletionEntries({"tree", top + "up/", "---", "h", ","},
                              c.Walk(top + "up/tree", true).Items));
        EXPECT_TRUE(fs::is_empty(server.Root / "up"));
        // The original's loop survives its walks: nothing was deleted through it.
        EXPECT_TRUE(fs::is_symlink(server.Root / "tree" / "dir one" / "level two" / "loop"));
        fs::remove_all(server.Root / "tree");
        fs::remove_all(server.Root / "up");
    }
}

} // namespace

TEST(FolderTree, DownloadUploadDownloadAndDeleteAgainstPyftpdlib) {
    test::PyFtpServer server;
    RoundTrip({"pyftpdlib", server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password,
               server.Root(), "/"});
}

TEST(FolderTree, DownloadUploadDownloadAndDeleteAgainstVsftpd) {
    if (const std::string why = test::VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    test::VsftpdServer server({.Tls = false});
    RoundTrip({"vsftpd", server.Port(), test::VsftpdServer::User, test::VsftpdServer::Password,
               server.Uploads(), "/incoming/"});
}

TEST(FolderTree, HostileNamesInTheQueueWriteNothingOutsideTheDestination) {
    // Every name would reach a file that is there if it were joined as it stands.
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "src" / "sub");
    fs::create_directories(server.Root() / "up");
    test::WriteBytes(server.Root() / "evil", "evil");
    test::WriteBytes(server.Root() / "src" / "evil", "evil");
    Client c;
    c.Thread.SetPassive(true);
    c.Thread.Connect(
        {"127.0.0.1", server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password},
        c.Done());
    c.Wait();
    fs::create_directory(c.Local / "dest");
    test::WriteBytes(c.Local / "secret", "secret");
    const std::string dest = (c.Local / "dest").string() + "/";
    struct {
        const char* Method;
        std::string Caption;
    } const cases[] = {
        {"GET", "../evil"},   {"GET", "/evil"},          {"GET", "sub/../../evil"},
        {"GET", "sub//evil"}, {"GET", "sub/\x01/evil"},  {"GET", "../"},
        {"PUT", "../secret"}, {"PUT", "a/../../secret"}, {"PUT", "/secret"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Method + (" " + k.Caption));
        const bool get = std::string(k.Method) == "GET";
        const auto failures = c.RunAll({MakeQueueEntry(
            k.Method, k.Caption, "1 KB", get ? "/src/" : dest, get ? dest : "/up/", "h")});
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures.front().rfind("The name \"" + k.Caption + "\"", 0), 0u)
            << failures.front();
        c.Queue->Remove({c.Queue->Snapshot().front().Id});
        EXPECT_TRUE(fs::is_empty(c.Local / "dest"));
        EXPECT_TRUE(fs::is_empty(server.Root() / "up"));
        EXPECT_FALSE(fs::exists(server.Root() / "secret"));
        EXPECT_FALSE(fs::exists(c.Local / "evil"));
    }
    // Still connected and in step: a plain entry goes through.
    c.Run({MakeQueueEntry("GET", "evil", "1 KB", "/src/", dest, "h")});
    EXPECT_EQ(test::ReadBytes(c.Local / "dest" / "evil"), "evil");
}

TEST(FolderTree, ADeletionTakesLinksToFoldersButNothingInTheFoldersTheyLeadTo) {
    // pyftpdlib's machine listings call the link a folder; vsftpd's name listings do too.
    const auto deleteTree = [](const Server& server) {
        SCOPED_TRACE(server.Name);
        const fs::path root = server.Root;
        fs::create_directories(root / "tree" / "sub");
        fs::create_directory(root / "outside");
        test::WriteBytes(root / "tree" / "sub" / "f", "f");
        test::WriteBytes(root / "outside" / "keep", "k");
        fs::create_directory_symlink("../../outside", root / "tree" / "sub" / "out");
        fs::create_directory_symlink("outside", root / "link");
        // The server's user owns what it may delete (vsftpd's anonymous one owns `root`).
        struct stat owner {};
        ASSERT_EQ(::stat(root.c_str(), &owner), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(entry.path().c_str(), owner.st_uid, owner.st_gid), 0);
        Client c;
        c.Connect(server.Port, server.User, server.Password, true);
        const std::string top = server.RemoteTop;
        c.Run(DeletionEntries({"tree", top, "---", "h", ","},
                              c.Walk(top + "tree", true, true).Items));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
        EXPECT_EQ(test::ReadBytes(root / "outside" / "keep"), "k");

        // A link chosen itself is found in its parent's listing and not walked into.
        const TWalkResult link = c.Walk(top + "link", true, true);
        EXPECT_TRUE(link.TopIsLink);
        EXPECT_TRUE(link.Items.empty());
        EXPECT_FALSE(c.Walk(top + "outside", true, true).TopIsLink);
        c.Run({MakeQueueEntry("DEL", "link", "", top, "---", "h")});
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
        EXPECT_EQ(test::ReadBytes(root / "outside" / "keep"), "k");
    };
    {
        test::PyFtpServer server;
        deleteTree({"pyftpdlib", server.Port(), test::PyFtpServer::User,
                    test::PyFtpServer::Password, server.Root(), "/"});
    }
    if (test::VsftpdServer::Unavailable().empty()) {
        test::VsftpdServer server({.Tls = false});
        deleteTree({"vsftpd", server.Port(), test::VsftpdServer::User, test::VsftpdServer::Password,
                    server.Uploads(), "/incoming/"});
    }
}
