// The remote folder walk and folder creation against real servers: pyftpdlib, which has
// machine listings, and vsftpd, which has name listings only. One tree, three levels deep,
// with an empty folder, a file of no bytes, names with blanks and Latin-1 bytes, and a link
// back to the walked folder; and a deletion's walk of a tree holding a link to a folder
// outside it.

#include "ftp/DeletionOrder.h"
#include "ftp/Errors.h"
#include "ftp/RemoteFolders.h"
#include "ftp/RemoteWalk.h"
#include "ftp/Session.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumatrove;

namespace {

namespace fs = std::filesystem;
using Items = std::vector<TWalkItem>;
constexpr auto F = TWalkItemType::File;
constexpr auto D = TWalkItemType::Folder;

void MakeTree(const fs::path& top) {
    fs::create_directories(top / "dir one" / "level two" / "level three");
    fs::create_directory(top / "empty");
    test::WriteBytes(top / "a file.txt", "abc");
    test::WriteBytes(top / "empty.bin", "");
    test::WriteBytes(top / "caf\xe9", "x");
    test::WriteBytes(top / "dir one" / "x", "12345");
    test::WriteBytes(top / "dir one" / "level two" / "level three" / "deep.txt", "d");
    fs::create_directory_symlink("../..", top / "dir one" / "level two" / "loop");
}

// The walk of MakeTree's folder; sizes where the server tells them.
Items Expected(bool sizes) {
    const auto size = [&](int64_t n) { return sizes ? n : -1; };
    return {{"a file.txt", F, size(3)},
            {"caf\xe9", F, size(1)},
            {"empty.bin", F, size(0)},
            {"dir one", D},
            {"dir one/x", F, size(5)},
            {"dir one/level two", D},
            {"dir one/level two/level three", D},
            {"dir one/level two/level three/deep.txt", F, size(1)},
            {"dir one/level two/loop", D, -1, true},
            {"empty", D}};
}

void Open(TNetFTP& ftp, const test::PyFtpServer& server) {
    ftp.ReadTimeout = 10000;
    ftp.Passive = true;
    ftp.Username = test::PyFtpServer::User;
    ftp.Password = test::PyFtpServer::Password;
    ftp.OpenSession("127.0.0.1", server.Port());
}

void Open(TNetFTP& ftp, const test::VsftpdServer& server) {
    ftp.ReadTimeout = 10000;
    ftp.DataIdleTimeout = 10000;
    ftp.Passive = true;
    ftp.Username = test::VsftpdServer::User;
    ftp.Password = test::VsftpdServer::Password;
    ftp.UseTLS = TNetUseTLS::utUseRequireTLS;
    ftp.OnCertificate = [&server](const TNetCertificate& certificate) {
        return certificate.Fingerprint == server.Fingerprint();
    };
    ftp.OpenSession("127.0.0.1", server.Port());
}

class VsftpdWalk : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = test::VsftpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }
};

} // namespace

TEST(RemoteWalkServer, MachineListingsWalkTheTreeOnceAndItsDeletionStepsEmptyIt) {
    test::PyFtpServer server;
    MakeTree(server.Root() / "top");
    TNetFTP ftp;
    Open(ftp, server);
    ASSERT_TRUE(ftp.HasFeature("MLST")); // which stands for MLSD too
    ftp.ChangeRemoteDir("/top/empty");
    const TWalkResult walked = WalkRemoteFolder(ftp, "/top");
    EXPECT_EQ(walked.Items, Expected(true));
    EXPECT_TRUE(walked.Warnings.empty());
    EXPECT_EQ(ftp.GetRemoteDir(), "/top/empty");
    const auto commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MLSD /top/dir one/level two"), 1);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& line) { return line.rfind("NLST", 0) == 0; }),
              0);

    // The walk as the user asked to delete it: the link goes, never the folder it leads to,
    // and each folder is empty by the time its RMD comes.
    ftp.ChangeRemoteDir("/");
    for (const auto& step : DeletionSteps("/top", walked.Items)) {
        SCOPED_TRACE(step.Path);
        if (step.Kind == TDeleteKind::File)
            ftp.DeleteRemoteFile(step.Path);
        else
            ftp.RemoveRemoteDir(step.Path);
    }
    EXPECT_TRUE(fs::is_empty(server.Root()));
}

TEST(RemoteWalkServer, WithoutMachineListingsALoopShowsOnlyByItsDepth) {
    // This server's PWD names a folder by the path it was entered by, not where it really
    // is, so the loop is followed until the depth bound stops the walk.
    test::PyFtpServer server;
    MakeTree(server.Root() / "top");
    TNetFTP ftp;
    Open(ftp, server);
    TWalkOptions options;
    options.MachineListings = false;
    options.MaxDepth = 6;
    try {
        WalkRemoteFolder(ftp, "/top", options);
        ADD_FAILURE() << "the walk went round the loop for ever";
    } catch (const EWalkTooDeep& e) {
        EXPECT_STREQ(e.what(),
                     "The folder \"/top/dir one/level two/loop/dir one/level two/loop/dir "
                     "one\" lies more than 6 levels deep; the folder walk was stopped.");
    }
    EXPECT_EQ(ftp.GetRemoteDir(), "/");
    EXPECT_EQ(ftp.TransferType(), TNetFtpTransferType::ftBinary);
}

TEST_F(VsftpdWalk, NameListingsWalkTheTreeOnceAndLeaveTheSessionAsItWas) {
    test::VsftpdServer server;
    MakeTree(server.Uploads() / "top");
    TNetFTP ftp;
    Open(ftp, server);
    ASSERT_FALSE(ftp.HasFeature("MLSD") || ftp.HasFeature("MLST"));
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "one by one");
        TWalkOptions options;
        options.Pipelined = pipelined;
        const TWalkResult walked = WalkRemoteFolder(ftp, "/incoming/top", options);
        EXPECT_EQ(walked.Items, Expected(false));
        EXPECT_TRUE(walked.Warnings.empty());
        EXPECT_EQ(ftp.GetRemoteDir(), "/");
        EXPECT_EQ(ftp.TransferType(), TNetFtpTransferType::ftBinary);
    }
}

TEST(RemoteWalkServer, FoldersAreMadeWhereMissing) {
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "a" / "b");
    TNetFTP ftp;
    Open(ftp, server);
    ftp.ChangeRemoteDir("/a");
    EXPECT_EQ(MakeRemoteFolders(ftp, "/a/b/c d/e"), 2);
    EXPECT_EQ(MakeRemoteFolders(ftp, "b/c d/e"), 0);
    EXPECT_TRUE(fs::is_directory(server.Root() / "a" / "b" / "c d" / "e"));
    EXPECT_EQ(ftp.GetRemoteDir(), "/a");
    test::WriteBytes(server.Root() / "a" / "file", "");
    EXPECT_THROW(MakeRemoteFolders(ftp, "/a/file/f"), ENetReplyRFCError);
    EXPECT_EQ(ftp.GetRemoteDir(), "/a");
}

TEST_F(VsftpdWalk, FoldersAreMadeWhereMissing) {
    test::VsftpdServer server;
    TNetFTP ftp;
    Open(ftp, server);
    EXPECT_EQ(MakeRemoteFolders(ftp, "/incoming/n1/n2"), 2);
    EXPECT_EQ(MakeRemoteFolders(ftp, "/incoming/n1/n2/n3"), 1);
    EXPECT_TRUE(fs::is_directory(server.Uploads() / "n1" / "n2" / "n3"));
    EXPECT_EQ(ftp.GetRemoteDir(), "/");
}

namespace {

// Deletes `top` (below `root` on the server, `remote` on the wire) as the window's "Delete
// selected" does: a walk with the deletion's options, then its steps. A link in the tree
// leads to a folder beside it, which must keep its file.
template <class Server>
void DeleteTreeWithALinkOut(const Server& server, const fs::path& root, const std::string& remote,
                            TWalkOptions options) {
    fs::create_directories(root / "top" / "sub");
    fs::create_directory(root / "outside");
    test::WriteBytes(root / "top" / "a.txt", "a");
    test::WriteBytes(root / "top" / "sub" / "b.txt", "b");
    test::WriteBytes(root / "outside" / "keep.txt", "k");
    fs::create_directory_symlink("../../outside", root / "top" / "sub" / "to outside");
    // The server's user owns what it may delete (vsftpd's anonymous one owns `root`).
    struct stat owner {};
    ASSERT_EQ(::stat(root.c_str(), &owner), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), owner.st_uid, owner.st_gid), 0);
    TNetFTP ftp;
    Open(ftp, server);
    const std::string home = ftp.GetRemoteDir();
    options.FindLinks = true;
    const TWalkResult walked = WalkRemoteFolder(ftp, remote + "top", options);
    EXPECT_EQ(walked.Items, (Items{{"a.txt", F, walked.Items.at(0).Size},
                                   {"sub", D},
                                   {"sub/b.txt", F, walked.Items.at(2).Size},
                                   {"sub/to outside", D, -1, true}}));
    EXPECT_EQ(ftp.GetRemoteDir(), home);
    EXPECT_EQ(ftp.TransferType(), TNetFtpTransferType::ftBinary);
    for (const auto& step : DeletionSteps(remote + "top", walked.Items)) {
        SCOPED_TRACE(step.Path);
        if (step.Kind == TDeleteKind::File)
            ftp.DeleteRemoteFile(step.Path);
        else
            ftp.RemoveRemoteDir(step.Path);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "top")));
    EXPECT_TRUE(fs::is_regular_file(root / "outside" / "keep.txt"));
}

} // namespace

TEST(RemoteWalkServer, ADeletionRemovesALinkToAFolderOutsideTheTreeAndNothingItLeadsTo) {
    // pyftpdlib's machine listings call the link a folder and its PWD names the link's own
    // path; vsftpd has name listings only.
    struct Case {
        const char* Title;
        bool Vsftpd;
        bool MachineListings;
        bool Pipelined;
    };
    for (const Case& c : {Case{"pyftpdlib, machine listings", false, true, true},
                          Case{"pyftpdlib, name listings", false, false, true},
                          Case{"vsftpd, pipelined", true, false, true},
                          Case{"vsftpd, one by one", true, false, false}}) {
        SCOPED_TRACE(c.Title);
        TWalkOptions options;
        options.MachineListings = c.MachineListings;
        options.Pipelined = c.Pipelined;
        if (!c.Vsftpd) {
            test::PyFtpServer server;
            DeleteTreeWithALinkOut(server, server.Root(), "/", options);
        } else if (test::VsftpdServer::Unavailable().empty()) {
            test::VsftpdServer server;
            DeleteTreeWithALinkOut(server, server.Uploads(), "/incoming/", options);
        }
    }
}
