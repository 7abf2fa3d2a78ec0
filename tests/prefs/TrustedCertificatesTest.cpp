// The file of certificates the user trusts always: one line per server, found by host and port
// however the host was written, replaced whole and kept from other users' eyes.

#include "prefs/TrustedCertificates.h"
#include "prefs/FileErrors.h"
#include "prefs/ProgramPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

const std::string A(95, 'A'); // fingerprints are 32 pairs with colons between; the form is opaque
const std::string B(95, 'B');

} // namespace

// Names and IPv6 text are turned to lower case. An IPv6 address gets one pair of brackets whether
// or not it came with them, while IPv4 addresses and names stay bare. So "2001:DB8::7" on port 990
// becomes "[2001:db8::7]:990".
TEST(TrustedCertificates, TheServerKeyIsTheHostAsConnectedToAndThePort) {
    const struct {
        const char* Host;
        int Port;
        const char* Key;
    } cases[] = {
        {"ftp.example.org", 21, "ftp.example.org:21"},
        {"FTP.Example.ORG", 990, "ftp.example.org:990"},
        {"127.0.0.1", 2121, "127.0.0.1:2121"},
        {"::1", 21, "[::1]:21"},
        {"[::1]", 21, "[::1]:21"},
        {"2001:DB8::7", 990, "[2001:db8::7]:990"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrustedServerKey(c.Host, c.Port), c.Key) << c.Host;
}

TEST(TrustedCertificates, TrustIsKeptPerServerInAnOwnerOnlyFile) {
    TempFolder dir;
    // TrustedCertificatesPath adds the fixed file name to the folder it is given.
    const auto file = TrustedCertificatesPath(dir.path());
    EXPECT_EQ(file, dir / "TrustedCertificates.txt");
    const TTrustedCertificates trusted(file);
    // Find on a file that does not exist yet returns nullopt instead of throwing.
    EXPECT_EQ(trusted.Find("ftp.example.org:21"), std::nullopt) << "no file yet";

    // The first Trust creates the file with mode 0600.
    trusted.Trust("ftp.example.org:21", A);
    trusted.Trust("[::1]:990", B);
    EXPECT_EQ(test::FileMode(file), 0600u);
    EXPECT_EQ(trusted.Find("ftp.example.org:21"), A);
    EXPECT_EQ(trusted.Find("FTP.EXAMPLE.ORG:21"), A) << "host names ignore letter case";
    EXPECT_EQ(trusted.Find("[::1]:990"), B);
    EXPECT_EQ(trusted.Find("ftp.example.org:990"), std::nullopt) << "another port, another server";
    const std::string text = ReadBytes(file);
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "the file says what it holds";
    // After the leading comment line, each entry is a "key fingerprint" line ending in LF, in the
    // order the servers were trusted.
    EXPECT_NE(text.find("\nftp.example.org:21 " + A + "\n[::1]:990 " + B + "\n"), text.npos);
}

TEST(TrustedCertificates, ANewFingerprintReplacesTheOldAndEveryOtherLineStays) {
    TempFolder dir;
    const auto file = dir / "TrustedCertificates.txt";
    // Edited by hand: a comment, CR LF ends, blanks, the same server twice, a stray line.
    WriteBytes(file, "# mine\r\nFTP.example.org:21   " + B + "\r\nother:21 " + B +
                         "\nnot a line of ours at all\nftp.example.org:21 " + B + "\n");
    // 0644 lets the test see Trust narrow the mode.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    const TTrustedCertificates trusted(file);
    EXPECT_EQ(trusted.Find("ftp.example.org:21"), B);

    // The hand-written "FTP.example.org:21   " line matches despite its letter case and extra
    // blanks. It is rewritten in lower case with one blank, the new fingerprint and an LF end. The
    // comment line keeps its CR LF, the later duplicate is dropped, and the unparsed line stays.
    trusted.Trust("ftp.example.org:21", A);
    EXPECT_EQ(ReadBytes(file), "# mine\r\nftp.example.org:21 " + A + "\nother:21 " + B +
                                   "\nnot a line of ours at all\n")
        << "the first line of the server takes the new fingerprint, the later one goes";
    EXPECT_EQ(test::FileMode(file), 0600u) << "a file others could read is made owner-only";
    EXPECT_EQ(trusted.Find("ftp.example.org:21"), A);
}

TEST(TrustedCertificates, AFileThatCannotBeReadIsNeverReplaced) {
    TempFolder dir;
    const auto file = dir / "TrustedCertificates.txt";
    // A directory at the file's path makes reading fail. Find returns nullopt, and Trust throws
    // EFOpenError without writing over the directory.
    std::filesystem::create_directory(file);
    const TTrustedCertificates trusted(file);
    EXPECT_EQ(trusted.Find("h:21"), std::nullopt);
    EXPECT_THROW(trusted.Trust("h:21", A), EFOpenError);
    EXPECT_TRUE(std::filesystem::is_directory(file));

    // A folder that cannot take the file: the failure names it.
    const TTrustedCertificates nowhere(dir / "missing" / "TrustedCertificates.txt");
    try {
        nowhere.Trust("h:21", A);
        FAIL() << "expected a failure";
    } catch (const EFCreateError& e) {
        // EFCreateError here and not EFOpenError: an absent file reads as empty, so the failure
        // comes only when the file cannot be created.
        EXPECT_NE(std::string(e.what()).find("missing/TrustedCertificates.txt"), std::string::npos)
            << e.what();
    }
}
