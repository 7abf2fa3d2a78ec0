// FTP over TLS through the real window: the connection bar's schemes and the Preferences'
// default choose the encryption, an unverified certificate is asked about once before anything
// else is sent, trusted certificates are kept, and the status bar shows the lock while the
// connection is encrypted. These run with the window's session tests, under ThreadSanitizer
// too.

#include "ScriptedConnect.h"
#include "ServerWindow.h"
#include "Window.h"
#include "support/LoopbackServer.h"
#include "support/PyFtpServer.h"
#include "support/RandomBytes.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using namespace lumatrove;
using lumatrove::test::PyFtpServer;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

using Tls = PyFtpServer::Tls;

// The trust store lives in the program folder; the tests check that it is absent, that its mode is
// 0600, or that a folder stands in its place.
std::filesystem::path TrustFile(const Window& w) {
    return w.Program / "TrustedCertificates.txt";
}

std::string ServerKey(const PyFtpServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

// A row counts only when its text starts with the prefix (rfind at position 0) and its colour is
// exactly the one given; every log row is scanned.
bool Logged(const TMainForm& form, const std::string& prefix, const QColor& colour) {
    for (const auto& row : test::LogRows(form))
        if (row.Text.rfind(prefix, 0) == 0 && row.Colour == colour)
            return true;
    return false;
}

// The lock is the encryption panel in the status bar, so being visible means the connection is
// shown as encrypted.
bool LockShown(const TMainForm& form) {
    return form.EncryptionPanel->isVisible();
}

// A failing ASSERT here returns only from this helper; the calling test carries on, though gtest
// still marks it failed.
void Disconnect(Window& w) {
    w.Form->DisconnectAction->trigger();
    ASSERT_TRUE(w.Settle());
    ASSERT_FALSE(w.Form->IsSessionConnected());
}

} // namespace

TEST(WindowSession, ExplicitTlsFromTheBarAsksOnceThenListsAndTransfersUnderTheLock) {
    PyFtpServer server("127.0.0.1", Tls::Required);
    const std::string remote = test::RandomBytes(300000, 7);
    test::WriteBytes(server.Root() / "remote.bin", remote);
    Window w;
    // Once trusts the certificate for this connection only, so no trust file may appear.
    w.Prompts->TrustAnswers = {TTrustAnswer::Once};
    test::ConnectTo(w, server, "ftpes://127.0.0.1");
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    ASSERT_TRUE(w.Form->IsSessionConnected());

    // Exactly one question, and it must name this server's key and the fingerprint it presents.
    ASSERT_EQ(w.Prompts->Certificates.size(), 1u);
    const TCertificateQuestion& question = w.Prompts->Certificates.front();
    EXPECT_EQ(question.Server, ServerKey(server));
    EXPECT_EQ(question.Certificate.Fingerprint, server.Fingerprint());
    EXPECT_NE(question.Certificate.Subject.find("localhost"), std::string::npos);
    // The certificate cannot be verified, so the question carries a non-empty reason.
    EXPECT_FALSE(question.Certificate.Problem.empty());
    // Nothing was trusted for this key before, so the question is not about a changed certificate.
    EXPECT_FALSE(question.Changed());
    EXPECT_FALSE(std::filesystem::exists(TrustFile(w))) << "this time only keeps nothing";

    ASSERT_EQ(w.Form->FTPView->topLevelItemCount(), 1);
    EXPECT_EQ(w.Form->FTPView->topLevelItem(0)->text(0).toStdString(), "remote.bin");
    // The prefix stops at "TLSv1." so that any TLS 1.x version the two sides agree on passes.
    EXPECT_TRUE(Logged(*w.Form, "Encrypted: TLSv1.", logcolor::Green));
    EXPECT_TRUE(LockShown(*w.Form));
    const std::string tip = w.Form->EncryptionPanel->toolTip().toStdString();
    EXPECT_EQ(tip.rfind("Encrypted: TLSv1.", 0), 0u) << tip;
    EXPECT_NE(tip.find("File transfers and listings are encrypted too."), std::string::npos);

    // A queue run over encrypted data connections, both ways.
    const std::string local = w.Work.path().string() + "/";
    const std::string up = test::RandomBytes(250000, 13);
    test::WriteBytes(w.Work / "up.bin", up);
    // The size captions are the byte counts in KB, rounded up: 250000 / 1024 is about 244.1, so
    // 245; 300000 / 1024 is about 292.97, so 293.
    w.Form->AppendQueueRow(MakeQueueEntry("PUT", "up.bin", "245 KB", local, "/", "127.0.0.1"));
    w.Form->AppendQueueRow(MakeQueueEntry("GET", "remote.bin", "293 KB", "/", local, "127.0.0.1"));
    test::RunQueue(*w.Form);
    EXPECT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    EXPECT_TRUE(test::ReadBytes(server.Root() / "up.bin") == up);
    EXPECT_TRUE(test::ReadBytes(w.Work / "remote.bin") == remote);
    // The encrypted data connections reuse the trust already given and ask no second question.
    EXPECT_EQ(w.Prompts->Certificates.size(), 1u) << "the data connections ask nothing";
    EXPECT_TRUE(LockShown(*w.Form));

    Disconnect(w);
    EXPECT_FALSE(LockShown(*w.Form));
    EXPECT_TRUE(w.Form->EncryptionPanel->toolTip().isEmpty());
    // The server's command log shows the order on the wire: AUTH TLS before USER, and PROT P
    // somewhere, which puts the data channel under TLS.
    const Lines wire = server.Commands();
    ASSERT_GE(wire.size(), 4u);
    EXPECT_EQ(wire[0], "AUTH TLS");
    EXPECT_EQ(wire[1], "USER tester");
    EXPECT_NE(std::find(wire.begin(), wire.end(), "PROT P"), wire.end());
}

// Always stores the key and fingerprint, a later connection to the same server asks nothing, and a
// stored fingerprint that no longer matches leads to a new question.
TEST(WindowSession, ACertificateTrustedAlwaysIsKeptAndAChangedOneIsAskedAboutAgain) {
    PyFtpServer first("127.0.0.1", Tls::Required);
    Window w;
    w.Prompts->TrustAnswers = {TTrustAnswer::Always};
    test::ConnectTo(w, first, "ftpes://127.0.0.1");
    ASSERT_TRUE(w.Form->IsSessionConnected());
    ASSERT_EQ(w.Prompts->Certificates.size(), 1u);
    // Only the owner may read or write the trust file.
    EXPECT_EQ(test::FileMode(TrustFile(w)), 0600u);
    // Each stored line is the server key, one space, the fingerprint and a newline.
    const std::string stored = ServerKey(first) + " " + first.Fingerprint() + "\n";
    EXPECT_NE(test::ReadBytes(TrustFile(w)).find(stored), std::string::npos);
    Disconnect(w);

    // The same server presents the same certificate, so the question count stays at one.
    test::ConnectTo(w, first, "ftpes://127.0.0.1");
    EXPECT_TRUE(w.Form->IsSessionConnected());
    EXPECT_EQ(w.Prompts->Certificates.size(), 1u) << "a trusted certificate is not asked about";
    EXPECT_TRUE(LockShown(*w.Form));
    Disconnect(w);

    // A server whose stored certificate is not the one it shows now.
    PyFtpServer second("127.0.0.1", Tls::Required);
    ASSERT_NE(second.Fingerprint(), first.Fingerprint());
    // The appended line pairs the second server's key with the first server's fingerprint, so the
    // second server looks as if its certificate had changed.
    std::ofstream(TrustFile(w), std::ios::app)
        << ServerKey(second) << " " << first.Fingerprint() << "\n";
    w.Prompts->TrustAnswers = {TTrustAnswer::Always};
    test::ConnectTo(w, second, "ftpes://127.0.0.1");
    ASSERT_EQ(w.Prompts->Certificates.size(), 2u);
    const TCertificateQuestion& changed = w.Prompts->Certificates.back();
    EXPECT_TRUE(changed.Changed());
    // The question carries both the fingerprint trusted before and the one presented now.
    EXPECT_EQ(changed.TrustedBefore, first.Fingerprint());
    EXPECT_EQ(changed.Certificate.Fingerprint, second.Fingerprint());
    EXPECT_EQ(CertificateQuestionText(changed).rfind(
                  "The certificate of this server has changed since you trusted it.", 0),
              0u);
    EXPECT_TRUE(w.Form->IsSessionConnected());
    // Answering Always replaces the stale line for the second server, leaves the first server's
    // line, and removes every pairing of the second key with the old fingerprint.
    const std::string file = test::ReadBytes(TrustFile(w));
    EXPECT_NE(file.find(stored), std::string::npos) << "the first server's line stays";
    EXPECT_NE(file.find(ServerKey(second) + " " + second.Fingerprint() + "\n"), std::string::npos);
    EXPECT_EQ(file.find(ServerKey(second) + " " + first.Fingerprint()), std::string::npos);
}

// With a folder in the trust file's place the Always answer cannot be written; the connection
// still proceeds under trust for this session, and exactly one error reports the file.
TEST(WindowSession, ACertificateThatCannotBeKeptIsTrustedForTheConnectionAndTheUserIsTold) {
    PyFtpServer server("127.0.0.1", Tls::Required);
    Window w;
    std::filesystem::create_directory(TrustFile(w)); // a folder where the file would go
    w.Prompts->TrustAnswers = {TTrustAnswer::Always};
    test::ConnectTo(w, server, "ftpes://127.0.0.1");
    EXPECT_TRUE(w.Form->IsSessionConnected());
    ASSERT_EQ(w.Prompts->Errors().size(), 1u);
    EXPECT_EQ(w.Prompts->Errors().front().rfind("Cannot open file \"" + TrustFile(w).string(), 0),
              0u)
        << w.Prompts->Errors().front();
    EXPECT_TRUE(std::filesystem::is_directory(TrustFile(w)));
}

// However the question ends without trust, the connection closes with nothing sent after AUTH
// TLS, nothing is stored, and the bar connects again.
TEST(WindowSession, ACertificateRefusedOrLeftUnansweredClosesTheConnectionWithNothingSent) {
    // During runs from OnCertificate while the question is up; Withdrawn is the expected number of
    // questions taken down before they were answered, and Errors the expected error prompts.
    const struct {
        const char* What;
        std::function<void(Window&)> During; // what the user does while the question is up
        TTrustAnswer Answer;                 // the answer it gives, too late when cut short
        Lines Errors;
        int Withdrawn;
    } cases[] = {
        {"not trusted",
         {},
         TTrustAnswer::No,
         {"The server's certificate was not trusted; the connection was closed."},
         0},
        {"Disconnect",
         [](Window& w) { w.Form->DisconnectAction->trigger(); },
         TTrustAnswer::Always,
         {},
         1},
        {"the window closes", [](Window& w) { w.Form->close(); }, TTrustAnswer::Always, {}, 1},
    };
    // Each case gets a fresh server and window, so the command log, the prompts and the trust file
    // all start empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PyFtpServer server("127.0.0.1", Tls::Required);
        Window w;
        w.Prompts->TrustAnswers = {c.Answer};
        // The handler captures the window and the case by reference; both outlive it because they
        // stay in scope for the whole iteration.
        if (c.During)
            w.Prompts->OnCertificate = [&w, &c] { c.During(w); };
        test::ConnectTo(w, server, "ftpes://127.0.0.1");
        ASSERT_TRUE(w.Settle());
        EXPECT_EQ(w.Prompts->Certificates.size(), 1u);
        EXPECT_EQ(w.Prompts->Errors(), c.Errors);
        EXPECT_EQ(w.Prompts->Withdrawn, c.Withdrawn);
        EXPECT_FALSE(w.Form->IsSessionConnected());
        EXPECT_FALSE(LockShown(*w.Form));
        EXPECT_FALSE(std::filesystem::exists(TrustFile(w)));
        // The connection closed after AUTH TLS and the TLS handshake, before the login sent
        // anything.
        EXPECT_EQ(server.Commands(), Lines{"AUTH TLS"}) << "no USER, no PASS";
        EXPECT_TRUE(w.Form->ConnectAction->isEnabled());
    }
}

// Without a scheme the Preferences' choice counts: plain FTP unless the user chose otherwise.
TEST(WindowSession, AHostWithoutASchemeIsEncryptedAsThePreferencesSay) {
    // Settings becomes the window's ini file; Encryption=1 is the "if available" choice, and the
    // empty settings keep the default of plain FTP.
    const struct {
        const char* What;
        const char* Settings;
        const char* Host;
        Tls Server;
        bool Asked;
        bool Locked;
        std::optional<std::string> Logged; // a line the log shows, in maroon
        const char* FirstCommand;
    } cases[] = {
        {"the default is plain, though the server offers TLS", "", "127.0.0.1", Tls::Offered, false,
         false, std::nullopt, "USER tester"},
        {"if available, and it is", "[Preferences]\r\nEncryption=1\r\n", "127.0.0.1", Tls::Offered,
         true, true, std::nullopt, "AUTH TLS"},
        {"if available, and it is not", "[Preferences]\r\nEncryption=1\r\n", "ftp://127.0.0.1",
         Tls::None, false, false,
         "The server does not offer encryption; the connection is not encrypted.", "AUTH TLS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PyFtpServer server("127.0.0.1", c.Server);
        Window w(c.Settings);
        // Once answers any question that comes; when no question comes the answer is never used.
        w.Prompts->TrustAnswers = {TTrustAnswer::Once};
        test::ConnectTo(w, server, c.Host);
        ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
        EXPECT_TRUE(w.Form->IsSessionConnected());
        EXPECT_EQ(w.Prompts->Certificates.size(), c.Asked ? 1u : 0u);
        EXPECT_EQ(LockShown(*w.Form), c.Locked);
        // Only the case where the server does not offer TLS expects a log line, and it must be in
        // maroon.
        if (c.Logged) {
            EXPECT_TRUE(Logged(*w.Form, *c.Logged, logcolor::Maroon));
        }
        ASSERT_FALSE(server.Commands().empty());
        // The first command shows whether the client tried TLS at all: AUTH TLS when it did, USER
        // when it went straight to the login.
        EXPECT_EQ(server.Commands().front(), c.FirstCommand);
    }
}

// ftps:// speaks TLS from the first byte: the first thing the server receives is the start of a
// TLS handshake, not a wait for its greeting.
TEST(WindowSession, FtpsStartsTlsWithTheFirstByte) {
    // The peer's thread writes received; the test reads it only after the peer has been destroyed.
    std::string received;
    // Five bytes are a TLS record header: one byte of content type, two of version and two of
    // length.
    auto peer = std::make_unique<test::LoopbackServer>([&received](int fd) {
        char bytes[5];
        size_t got = 0;
        // recv may return fewer bytes than asked for, so reading goes on until five arrive, or
        // stops early with a shorter count when the connection closes or fails.
        while (got < sizeof bytes) {
            const ssize_t n = ::recv(fd, bytes + got, sizeof bytes - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        received.assign(bytes, got);
    });
    Window w;
    w.Form->HostName->setText("ftps://127.0.0.1");
    // The port comes from the loopback peer, which speaks no FTP and only records the first bytes
    // it receives.
    w.Form->PortEdit->setText(QString::number(peer->Port()));
    w.Form->UserEdit->setText("bob");
    w.Form->ConnectAction->trigger();
    ASSERT_TRUE(w.Settle());
    // Destroying the peer ends its thread, so received is no longer being written.
    peer.reset(); // the peer's thread has ended: what it received can be read
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0], '\x16') << "a TLS handshake record";
    EXPECT_EQ(received[1], '\x03');
    // The peer closes without finishing a handshake, so the connect fails with exactly one error
    // and no session stays connected.
    EXPECT_EQ(w.Prompts->Errors().size(), 1u) << "the peer closed without a handshake";
    EXPECT_FALSE(w.Form->IsSessionConnected());
}
