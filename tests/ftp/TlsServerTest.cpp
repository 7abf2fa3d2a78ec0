// FTP over TLS against vsftpd, a server that demands TLS for the login and for every data
// connection, and takes a data connection only when it resumes the control connection's TLS
// session: many transfers in a row, both ways, in both modes, over TLS 1.2 and TLS 1.3.

#include "ftp/Session.h"
#include "support/FullDisk.h"
#include "support/PyFtpServer.h"
#include "support/RandomBytes.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

using namespace lumatrove;

namespace {

// Logs in on `server` as its anonymous user with TLS required, the test certificate taken by
// its fingerprint, and goes to the upload folder.
void OpenIn(TNetFTP& ftp, const test::VsftpdServer& server, const std::string& host, bool passive,
            TNetUseTLS tls = TNetUseTLS::utUseRequireTLS) {
    // A server that finds fault with how a data connection ended answers 426 and nothing
    // more: the session then waits for a reply in vain, for seconds here, not minutes.
    ftp.ReadTimeout = 10000;
    ftp.DataIdleTimeout = 10000;
    ftp.Username = test::VsftpdServer::User;
    ftp.Password = test::VsftpdServer::Password;
    ftp.Passive = passive;
    ftp.UseTLS = tls;
    ftp.OnCertificate = [&server](const TNetCertificate& certificate) {
        return certificate.Fingerprint == server.Fingerprint();
    };
    ftp.OpenSession(host, server.Port());
    ftp.ChangeRemoteDir(test::VsftpdServer::UploadFolder);
}

std::vector<std::string> Listing(TNetFTP& ftp) {
    std::vector<std::string> names;
    ftp.ListDirectory(&names);
    std::sort(names.begin(), names.end());
    return names;
}

// How many of `commands` start with `prefix`.
long Counted(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::count_if(commands.begin(), commands.end(),
                         [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Skipped, with the reason, where vsftpd cannot run.
class VsftpdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = test::VsftpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }
};

class VsftpdTlsOnce : public VsftpdTest {};

struct TlsCase {
    const char* Name;
    bool Tls12Only; // the server stops at TLS 1.2
    bool Passive;
    const char* Version; // what the handshake must settle on
};

void PrintTo(const TlsCase& c, std::ostream* out) {
    *out << c.Name;
}

class VsftpdTls : public VsftpdTest, public ::testing::WithParamInterface<TlsCase> {};

} // namespace

// A listing, ten uploads and ten downloads in a row, one upload over a file already there:
// every data connection resumes the session (the server refuses one that does not), and every
// file arrives whole on the other side, the empty one and the large one included.
TEST_P(VsftpdTls, ListsThenUploadsAndDownloadsInARow) {
    const TlsCase& c = GetParam();
    test::VsftpdServer::Options options;
    options.Tls12Only = c.Tls12Only;
    test::VsftpdServer server(options);
    test::TempFolder local;
    test::WriteBytes(server.Uploads() / "present.bin", test::RandomBytes(1000, 99));

    TNetFTP ftp;
    OpenIn(ftp, server, "127.0.0.1", c.Passive);
    EXPECT_TRUE(ftp.DataEncrypted());
    EXPECT_NE(ftp.TLSDescription().find(c.Version), std::string::npos) << ftp.TLSDescription();
    EXPECT_EQ(Listing(ftp), std::vector<std::string>{"present.bin"});

    std::vector<std::string> sent;
    std::vector<std::string> expected{"present.bin"};
    for (unsigned i = 0; i < 10; ++i) {
        const size_t size = i == 3 ? 0 : i == 7 ? 5 * 1024 * 1024 + 3 : 150000 + 61231 * i;
        const std::string name = "file-" + std::to_string(i) + ".bin";
        sent.push_back(test::RandomBytes(size, i));
        test::WriteBytes(local / name, sent.back());
        ftp.Upload(local / name);
        expected.push_back(name);
    }
    // Over the first file: the server lets the anonymous user replace it.
    sent[0] = test::RandomBytes(180001, 100);
    test::WriteBytes(local / "file-0.bin", sent[0]);
    ftp.Upload(local / "file-0.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(ftp), expected);

    for (unsigned i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "file-" + std::to_string(i) + ".bin";
        EXPECT_EQ(test::ReadBytes(server.Uploads() / name), sent[i]) << "as uploaded";
        ftp.Download(name, local / ("back-" + name), false, false);
        EXPECT_EQ(test::ReadBytes(local / ("back-" + name)), sent[i]) << "as downloaded";
    }
    ftp.CloseSession();

    const auto commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "AUTH TLS");
    EXPECT_EQ(Counted(commands, "PBSZ 0"), 1);
    EXPECT_EQ(Counted(commands, "PROT P"), 1);
    EXPECT_EQ(Counted(commands, "STOR "), 11);
    EXPECT_EQ(Counted(commands, "RETR "), 10);
    // One data connection for each listing and each transfer, all of the mode asked for.
    EXPECT_EQ(Counted(commands, c.Passive ? "PASV" : "PORT "), 2 + 11 + 10);
    EXPECT_EQ(Counted(commands, c.Passive ? "PORT " : "PASV"), 0);
}

// A download that fails on our side ends its data connection without close_notify: the
// transfers after it still resume the session, which the server still holds.
TEST_P(VsftpdTls, AFailedDownloadLeavesTheNextTransfersTheirResumption) {
    const TlsCase& c = GetParam();
    test::VsftpdServer::Options options;
    options.Tls12Only = c.Tls12Only;
    test::VsftpdServer server(options);
    test::TempFolder local;
    const std::string bytes = test::RandomBytes(3 * 1024 * 1024, 21);
    test::WriteBytes(server.Uploads() / "big.bin", bytes);

    TNetFTP ftp;
    OpenIn(ftp, server, "127.0.0.1", c.Passive);
    test::TFullDisk full;
    EXPECT_THROW(ftp.ReceiveOverData("RETR big.bin", full, false), std::system_error);
    ftp.Download("big.bin", local / "big.bin", false, false);
    EXPECT_EQ(test::ReadBytes(local / "big.bin"), bytes);
    ftp.Upload(local / "big.bin", "again.bin");
    EXPECT_EQ(test::ReadBytes(server.Uploads() / "again.bin"), bytes);
    ftp.CloseSession();
}

INSTANTIATE_TEST_SUITE_P(Modes, VsftpdTls,
                         ::testing::Values(TlsCase{"Tls12Passive", true, true, "TLSv1.2"},
                                           TlsCase{"Tls12Active", true, false, "TLSv1.2"},
                                           TlsCase{"Tls13Passive", false, true, "TLSv1.3"},
                                           TlsCase{"Tls13Active", false, false, "TLSv1.3"}),
                         [](const ::testing::TestParamInfo<TlsCase>& info) {
                             return std::string(info.param.Name);
                         });

// Implicit TLS: the handshake before the greeting on the port given, no AUTH TLS, and data
// connections protected as with explicit TLS.
TEST_F(VsftpdTlsOnce, ImplicitTlsOnItsOwnPort) {
    test::VsftpdServer::Options options;
    options.ImplicitTls = true;
    test::VsftpdServer server(options);
    test::TempFolder local;
    const std::string bytes = test::RandomBytes(333333, 5);
    test::WriteBytes(local / "up.bin", bytes);

    TNetFTP ftp;
    OpenIn(ftp, server, "127.0.0.1", true, TNetUseTLS::utUseImplicitTLS);
    EXPECT_TRUE(ftp.Encrypted());
    EXPECT_TRUE(ftp.DataEncrypted());
    EXPECT_NE(ftp.TLSDescription().find("TLSv1.3"), std::string::npos) << ftp.TLSDescription();
    ftp.Upload(local / "up.bin");
    EXPECT_EQ(Listing(ftp), std::vector<std::string>{"up.bin"});
    ftp.Download("up.bin", local / "down.bin", false, false);
    EXPECT_EQ(test::ReadBytes(local / "down.bin"), bytes);
    ftp.CloseSession();

    const auto commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "USER anonymous");
    EXPECT_EQ(Counted(commands, "AUTH"), 0);
    EXPECT_EQ(Counted(commands, "PROT P"), 1);
}

// Over the IPv6 loopback: the extended commands name the data connections, EPSV when passive
// and EPRT when active, never PASV or PORT.
TEST_F(VsftpdTlsOnce, IPv6ExtendedDataCommandsInBothModes) {
    if (!test::PyFtpServer::IPv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    test::VsftpdServer::Options options;
    options.Address = "::1";
    test::VsftpdServer server(options);
    test::TempFolder local;
    struct Case {
        bool Passive;
        const char* Host;
    };
    for (const Case& c : {Case{true, "::1"}, Case{false, "[::1]"}}) {
        SCOPED_TRACE(c.Host);
        const std::string bytes = test::RandomBytes(250000 + c.Passive, 7);
        test::WriteBytes(local / "up.bin", bytes);
        TNetFTP ftp;
        OpenIn(ftp, server, c.Host, c.Passive);
        ftp.Upload(local / "up.bin");
        EXPECT_EQ(Listing(ftp), std::vector<std::string>{"up.bin"});
        ftp.Download("up.bin", local / "down.bin", true, false);
        EXPECT_EQ(test::ReadBytes(local / "down.bin"), bytes);
        ftp.CloseSession();
    }
    const auto commands = server.Commands();
    EXPECT_EQ(Counted(commands, "EPSV"), 3) << "one for each passive data connection";
    EXPECT_EQ(Counted(commands, "EPRT |2|::1|"), 3) << "one for each active data connection";
    EXPECT_EQ(Counted(commands, "PASV"), 0);
    EXPECT_EQ(Counted(commands, "PORT "), 0);
}
