// The window against vsftpd demanding TLS with session reuse on every data connection, the
// way most servers met in the field are set up: explicit and implicit TLS from the connection
// bar, the refill, and a queue run both ways over encrypted data connections the server
// connects back to (active mode, the window's default).

#include "ScriptedConnect.h"
#include "ServerWindow.h"
#include "Window.h"
#include "support/RandomBytes.h"
#include "support/VsftpdServer.h"

#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::VsftpdServer;
using lumatrove::test::Window;

TEST(WindowSession, VsftpdRequiringTlsAndSessionReuseConnectsListsAndRunsTheQueue) {
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* Scheme;
        bool Implicit;
    };
    for (const Case c : {Case{"ftpes://", false}, Case{"ftps://", true}}) {
        SCOPED_TRACE(c.Scheme);
        VsftpdServer::Options options;
        options.ImplicitTls = c.Implicit;
        VsftpdServer server(options);
        const std::string remote = test::RandomBytes(400000, 5);
        test::WriteBytes(server.Uploads() / "remote.bin", remote);
        Window w;
        w.Prompts->TrustAnswers = {TTrustAnswer::Once};
        test::ConnectTo(w, server, std::string(c.Scheme) + "127.0.0.1");
        ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
        ASSERT_TRUE(w.Form->IsSessionConnected());
        ASSERT_EQ(w.Prompts->Certificates.size(), 1u);
        EXPECT_EQ(w.Prompts->Certificates.front().Certificate.Fingerprint, server.Fingerprint());
        EXPECT_TRUE(w.Form->EncryptionPanel->isVisible());

        // The refill of the upload folder, then a run that sends a file there and fetches one.
        const auto found = w.Form->FTPView->findItems(VsftpdServer::UploadFolder, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        w.Form->FTPView->setCurrentItem(found.front());
        emit w.Form->FTPView->itemDoubleClicked(found.front(), 0);
        ASSERT_TRUE(w.Settle());
        std::vector<std::string> names;
        for (int i = 0; i < w.Form->FTPView->topLevelItemCount(); ++i)
            names.push_back(w.Form->FTPView->topLevelItem(i)->text(0).toStdString());
        EXPECT_NE(std::find(names.begin(), names.end(), "remote.bin"), names.end());

        const std::string local = w.Work.path().string() + "/";
        const std::string folder = std::string("/") + VsftpdServer::UploadFolder + "/";
        const std::string up = test::RandomBytes(350000, 11);
        test::WriteBytes(w.Work / "up.bin", up);
        for (int round = 0; round < 3; ++round) {
            w.Form->AppendQueueRow(
                MakeQueueEntry("PUT", "up.bin", "342 KB", local, folder, "127.0.0.1"));
            w.Form->AppendQueueRow(
                MakeQueueEntry("GET", "remote.bin", "391 KB", folder, local, "127.0.0.1"));
        }
        test::RunQueue(*w.Form);
        EXPECT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
        EXPECT_TRUE(test::ReadBytes(server.Uploads() / "up.bin") == up);
        EXPECT_TRUE(test::ReadBytes(w.Work / "remote.bin") == remote);
        EXPECT_EQ(w.Prompts->Certificates.size(), 1u) << "data connections ask nothing";
    }
}
