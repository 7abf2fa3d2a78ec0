#include "ftp/Errors.h"
#include "ftp/Session.h"
#include "support/PyFtpServer.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace lumatrove;

TEST(RealServer, LoginAndPathCommands) {
    test::PyFtpServer server;
    test::WriteBytes(server.Root() / "a.txt", std::string(1234, 'a'));

    TNetFTP ftp;
    std::vector<std::string> statuses;
    ftp.OnStatus = [&](TNetComponent*, TNetStatus, const std::string& text) {
        statuses.push_back(text);
    };
    ftp.Username = test::PyFtpServer::User;
    ftp.Password = test::PyFtpServer::Password;
    ftp.UseMLIS = true;
    ftp.ClientInfo.SetClientName("TarniFTP");
    ftp.ClientInfo.SetClientVersion("1.0");
    ftp.OpenSession("localhost", server.Port());
    EXPECT_EQ(statuses.back(), "Connection established");
    EXPECT_TRUE(ftp.MachineListingActive);
    EXPECT_TRUE(ftp.HasFeature("MDTM"));

    EXPECT_EQ(ftp.GetRemoteDir(), "/");
    ftp.MakeRemoteDir("sub dir");
    ftp.ChangeRemoteDir("sub dir");
    EXPECT_EQ(ftp.GetRemoteDir(), "/sub dir");
    ftp.ChangeRemoteDirUp();
    EXPECT_EQ(ftp.GetRemoteSize("a.txt"), 1234);
    EXPECT_EQ(ftp.GetRemoteSize("missing.txt"), -1);
    EXPECT_EQ(ftp.GetRemoteSize("sub dir"), -1) << "a folder has no size";
    const double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
    EXPECT_NEAR(ftp.GetRemoteModTime("a.txt", true), now, 0.01);
    ftp.RenameRemote("a.txt", "b.txt");
    EXPECT_TRUE(std::filesystem::exists(server.Root() / "b.txt"));
    ftp.DeleteRemoteFile("b.txt");
    EXPECT_FALSE(std::filesystem::exists(server.Root() / "b.txt"));
    ftp.RemoveRemoteDir("sub dir");
    EXPECT_FALSE(std::filesystem::exists(server.Root() / "sub dir"));
    EXPECT_THROW(ftp.RemoveRemoteDir("sub dir"), ENetReplyRFCError);
    EXPECT_EQ(ftp.SendNoop(), 200);
    ftp.CloseSession();
    EXPECT_FALSE(ftp.IsConnected());
}
