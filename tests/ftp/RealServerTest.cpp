#include "ftp/Errors.h"
#include "ftp/Session.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"
#include "support/RandomBytes.h"
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <ctime>

using namespace lumatrove;
using test::RandomBytes;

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

namespace {

struct RealSession {
    test::PyFtpServer Server;
    test::TempFolder Local;
    TNetFTP Ftp;
    explicit RealSession(bool passive) {
        Ftp.Username = test::PyFtpServer::User;
        Ftp.Password = test::PyFtpServer::Password;
        Ftp.Passive = passive;
        Ftp.OpenSession("127.0.0.1", Server.Port());
    }
};

} // namespace

class RealTransfer : public ::testing::TestWithParam<bool> {};

TEST_P(RealTransfer, UploadThenDownloadIsByteIdentical) {
    RealSession s(GetParam());
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::pair<const char*, std::string> files[] = {
        {"empty.bin", ""}, {"all bytes.bin", all}, {"random.bin", RandomBytes(3 << 20, 7)}};
    for (const auto& [name, bytes] : files) {
        test::WriteBytes(s.Local / name, bytes);
        s.Ftp.Upload(s.Local / name);
        EXPECT_EQ(test::ReadBytes(s.Server.Root() / name), bytes) << name;
        s.Ftp.Download(name, s.Local / (std::string(name) + ".back"), false, false);
        EXPECT_EQ(test::ReadBytes(s.Local / (std::string(name) + ".back")), bytes) << name;
        EXPECT_EQ(s.Ftp.GetRemoteSize(name), static_cast<int64_t>(bytes.size()));
    }
}

TEST_P(RealTransfer, ResumeOverwriteAndRefusal) {
    RealSession s(GetParam());
    const std::string bytes = RandomBytes(200000, 3);
    test::WriteBytes(s.Server.Root() / "big.bin", bytes);

    test::WriteBytes(s.Local / "big.bin", bytes.substr(0, 1000));
    s.Ftp.Download("big.bin", s.Local / "big.bin", false, true);
    EXPECT_EQ(test::ReadBytes(s.Local / "big.bin"), bytes) << "appended after byte 1000";

    test::WriteBytes(s.Local / "big.bin", "something else entirely");
    s.Ftp.Download("big.bin", s.Local / "big.bin", true, false);
    EXPECT_EQ(test::ReadBytes(s.Local / "big.bin"), bytes);

    EXPECT_THROW(s.Ftp.Download("big.bin", s.Local / "big.bin", false, false),
                 ENetFTPFileAlreadyExists);
    EXPECT_THROW(s.Ftp.Download("missing.bin", s.Local / "missing.bin", false, false),
                 ENetReplyRFCError);
    EXPECT_EQ(s.Ftp.SendNoop(), 200) << "still in step";
}

TEST_P(RealTransfer, TextTravelsWithNetworkLineEndsAndBinaryAsItIs) {
    RealSession s(GetParam());
    std::string lines;
    for (int i = 0; lines.size() < 300000; ++i)
        lines += "line " + std::to_string(i) + (i % 7 == 0 ? "\n\n" : "\n");
    // The server keeps text in its own form, LF: a CR of the file reaches its disk only when
    // the client sent it as CR followed by the network's CR LF.
    const std::string withCr = "dos line\r\nunix line\n";
    s.Ftp.SetTransferType(TNetFtpTransferType::ftASCII);
    int64_t announced = -1;
    s.Ftp.OnWorkBegin = [&](TNetComponent*, TWorkMode mode, int64_t size) {
        if (mode == TWorkMode::wmWrite)
            announced = size;
    };
    for (const auto& [name, bytes] : {std::pair{"lines.txt", lines}, std::pair{"cr.txt", withCr}}) {
        test::WriteBytes(s.Local / name, bytes);
        s.Ftp.Upload(s.Local / name);
        EXPECT_TRUE(test::ReadBytes(s.Server.Root() / name) == bytes) << name;
        EXPECT_EQ(announced,
                  static_cast<int64_t>(bytes.size() + std::count(bytes.begin(), bytes.end(), '\n')))
            << "the size announced is that of the network form";
    }
    s.Ftp.Download("lines.txt", s.Local / "back.txt", false, false);
    EXPECT_TRUE(test::ReadBytes(s.Local / "back.txt") == lines)
        << "CR LF from the server became LF";

    // A text download is never resumed: the local size counts the file form, not the server's.
    test::WriteBytes(s.Local / "back.txt", std::string(1000, 'x'));
    s.Ftp.Download("lines.txt", s.Local / "back.txt", false, true);
    EXPECT_TRUE(test::ReadBytes(s.Local / "back.txt") == lines) << "fetched whole";

    s.Ftp.SetTransferType(TNetFtpTransferType::ftBinary);
    const std::string binary = "a\r\nb\nc\r" + RandomBytes(100000, 5);
    test::WriteBytes(s.Local / "b.bin", binary);
    s.Ftp.Upload(s.Local / "b.bin");
    EXPECT_EQ(test::ReadBytes(s.Server.Root() / "b.bin"), binary);
    s.Ftp.Download("b.bin", s.Local / "b.back", false, false);
    EXPECT_EQ(test::ReadBytes(s.Local / "b.back"), binary);
}

TEST_P(RealTransfer, NameListings) {
    RealSession s(GetParam());
    std::vector<std::string> names{"stale"};
    s.Ftp.ListDirectory(&names);
    EXPECT_TRUE(names.empty()) << "an empty folder lists nothing";

    const std::string high = "r\xC3\xA9sum\xC3\xA9 file.txt"; // UTF-8 bytes above 0x7F
    for (const std::string& name : {std::string("with blanks.txt"), high, std::string(".hidden")})
        test::WriteBytes(s.Server.Root() / name, "x");
    std::filesystem::create_directory(s.Server.Root() / "folder");
    s.Ftp.ListDirectory(&names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "folder", high, "with blanks.txt"}));
    EXPECT_EQ(s.Ftp.GetRemoteSize(high), 1) << "back in binary after the listing";
}

INSTANTIATE_TEST_SUITE_P(Modes, RealTransfer, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

// Over IPv6 the data connections are asked for with EPSV and EPRT, which can name such an
// address; the host may be written with or without brackets.
TEST(RealServer, IPv6ListsAndTransfersWithExtendedDataCommands) {
    if (!test::PyFtpServer::IPv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    struct Case {
        bool Passive;
        const char* Host;
        const char* DataCommand;
    };
    for (const Case& c : {Case{true, "::1", "EPSV"}, Case{false, "[::1]", "EPRT |2|"}}) {
        SCOPED_TRACE(c.Host);
        test::PyFtpServer server("::1");
        test::TempFolder local;
        TNetFTP ftp;
        ftp.Username = test::PyFtpServer::User;
        ftp.Password = test::PyFtpServer::Password;
        ftp.Passive = c.Passive;
        ftp.OpenSession(c.Host, server.Port());
        const std::string bytes = RandomBytes(300000, 11);
        test::WriteBytes(local / "up.bin", bytes);
        ftp.Upload(local / "up.bin");
        std::vector<std::string> names;
        ftp.ListDirectory(&names);
        EXPECT_EQ(names, std::vector<std::string>{"up.bin"});
        ftp.Download("up.bin", local / "down.bin", false, false);
        EXPECT_EQ(test::ReadBytes(local / "down.bin"), bytes);
        ftp.CloseSession();

        int extended = 0;
        for (const auto& line : server.Commands()) {
            extended += line.rfind(c.DataCommand, 0) == 0;
            EXPECT_NE(line.substr(0, 4), c.Passive ? "PASV" : "PORT") << line;
        }
        EXPECT_EQ(extended, 3) << "one for each data connection";
    }
}

// Explicit TLS on a server that demands it for the login and every data connection: the
// certificate the system cannot vouch for is shown once and taken, and listings, uploads and
// downloads in both modes arrive whole, also with a round trip on the control connection.
// The password never crosses before AUTH TLS.
TEST(RealServer, ExplicitTlsListsAndTransfersInBothModes) {
    struct Case {
        bool Passive;
        int OneWayMs; // the control connection's delay each way
    };
    for (const Case c : {Case{true, 0}, Case{false, 0}, Case{true, 10}}) {
        const bool passive = c.Passive;
        SCOPED_TRACE((passive ? "passive, " : "active, ") + std::to_string(c.OneWayMs) + " ms");
        test::PyFtpServer server("127.0.0.1", test::PyFtpServer::Tls::Required);
        std::optional<test::DelayRelay> relay;
        if (c.OneWayMs > 0)
            relay.emplace("127.0.0.1", server.Port(), std::chrono::milliseconds(c.OneWayMs));
        test::TempFolder local;
        TNetFTP ftp;
        ftp.Username = test::PyFtpServer::User;
        ftp.Password = test::PyFtpServer::Password;
        ftp.Passive = passive;
        ftp.UseTLS = TNetUseTLS::utUseRequireTLS;
        int shown = 0;
        ftp.OnCertificate = [&](const TNetCertificate& certificate) {
            ++shown;
            EXPECT_EQ(certificate.Fingerprint, server.Fingerprint());
            EXPECT_NE(certificate.Subject.find("localhost"), std::string::npos);
            EXPECT_FALSE(certificate.Problem.empty());
            return true;
        };
        ftp.OpenSession("127.0.0.1", relay ? relay->Port() : server.Port());
        EXPECT_TRUE(ftp.Encrypted());
        EXPECT_TRUE(ftp.DataEncrypted());
        EXPECT_NE(ftp.TLSDescription().find("TLSv1."), std::string::npos);
        for (int round = 0; round < 3; ++round) {
            const std::string bytes = RandomBytes(200000 + round, round);
            test::WriteBytes(local / "up.bin", bytes);
            ftp.Upload(local / "up.bin");
            std::vector<std::string> names;
            ftp.ListDirectory(&names);
            EXPECT_EQ(names, std::vector<std::string>{"up.bin"});
            ftp.Download("up.bin", local / "down.bin", true, false);
            EXPECT_EQ(test::ReadBytes(local / "down.bin"), bytes);
        }
        ftp.CloseSession();
        EXPECT_EQ(shown, 1);
        const auto commands = server.Commands();
        ASSERT_GE(commands.size(), 4u);
        EXPECT_EQ(commands[0], "AUTH TLS");
        EXPECT_EQ(commands[1], "USER tester");
    }
}

// Host names as a network's resolver gives them (with-test-hosts.sh): a name with only an
// IPv6 address connects and uses EPSV and EPRT; a name with both, whose IPv4 address refuses,
// goes on to its IPv6 address within the one connect.
TEST(RealServer, HostNamesResolveToIPv6AndEachAddressIsTried) {
    if (!std::getenv("LUMATROVE_TEST_HOSTS"))
        GTEST_SKIP() << "needs the test host names (with-test-hosts.sh, as root)";
    if (!test::PyFtpServer::IPv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    struct Case {
        const char* Host;
        bool Passive;
        const char* DataCommand;
    };
    for (const Case& c :
         {Case{"lumatrove-v6only", true, "EPSV"}, Case{"lumatrove-v6only", false, "EPRT |2|::1|"},
          Case{"lumatrove-both", true, "EPSV"}}) {
        SCOPED_TRACE(std::string(c.Host) + (c.Passive ? " passive" : " active"));
        test::PyFtpServer server("::1"); // nothing listens on 127.0.0.1 at this port
        test::TempFolder local;
        TNetFTP ftp;
        ftp.Username = test::PyFtpServer::User;
        ftp.Password = test::PyFtpServer::Password;
        ftp.Passive = c.Passive;
        ftp.ConnectTimeout = 20000;
        ftp.OpenSession(c.Host, server.Port());
        test::WriteBytes(local / "up.bin", "over IPv6");
        ftp.Upload(local / "up.bin");
        ftp.Download("up.bin", local / "down.bin", false, false);
        EXPECT_EQ(test::ReadBytes(local / "down.bin"), "over IPv6");
        ftp.CloseSession();
        const auto commands = server.Commands();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [&](auto& line) { return line.rfind(c.DataCommand, 0) == 0; }),
                  2);
    }
}
