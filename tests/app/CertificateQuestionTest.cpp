// The real certificate question: what it shows, what each of its answers means, and that it
// leaves the main window usable and goes when the session stops waiting for it.

#include "Window.h"
#include "app/QtPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;

namespace {

// The fingerprint is 95 copies of 'C'. An empty trustedBefore is the default, and the later check
// passes 95 copies of 'D' to get the Certificate Changed question instead.
TCertificateQuestion Question(std::string trustedBefore = {}) {
    TNetCertificate certificate;
    certificate.Subject = "CN=ftp.example.org";
    certificate.Issuer = "CN=Example Test CA";
    certificate.ValidFrom = "Jan  2 03:04:05 2026 GMT";
    certificate.ValidUntil = "Jan  2 03:04:05 2027 GMT";
    certificate.Fingerprint = std::string(95, 'C');
    certificate.Problem = "self-signed certificate";
    return {"ftp.example.org:21", certificate, std::move(trustedBefore)};
}

QMessageBox* OpenQuestion() {
    // Only a visible top-level widget with this object name counts, so a question that has closed
    // but not yet been deleted is not found.
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "CertificateQuestion" && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    return nullptr;
}

// Runs `act` on the certificate question once it shows.
void WhenAsked(std::function<void(QMessageBox*)> act) {
    // The act must run while TrustCertificate is waiting for an answer, so it comes from a timer
    // that checks every 10 ms until the box is visible.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = OpenQuestion()) {
            // Stopping the timer before act keeps a second tick from acting on the same box.
            // deleteLater frees the parentless timer once control returns to the event loop.
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start(10);
}

QAbstractButton* Button(QMessageBox* box, const char* text) {
    // Button texts are matched exactly, mnemonic ampersands included; if nothing matches, the
    // result is nullptr.
    for (auto* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST(CertificateQuestion, ShowsTheCertificateAndEachAnswerMeansWhatItSays) {
    Window w;
    QtPrompts prompts;
    const struct {
        const char* What;
        std::function<void(QMessageBox*, QtPrompts&)> Act;
        TTrustAnswer Expected;
    } cases[] = {
        {"always", [](QMessageBox* b, QtPrompts&) { Button(b, "Trust &always")->click(); },
         TTrustAnswer::Always},
        {"this time",
         [](QMessageBox* b, QtPrompts&) { Button(b, "Trust this &time only")->click(); },
         TTrustAnswer::Once},
        {"not", [](QMessageBox* b, QtPrompts&) { Button(b, "Do &not trust")->click(); },
         TTrustAnswer::No},
        {"closed", [](QMessageBox* b, QtPrompts&) { b->close(); }, TTrustAnswer::No},
        {"withdrawn", [](QMessageBox*, QtPrompts& p) { p.WithdrawCertificateQuestion(); },
         TTrustAnswer::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string caption, text;
        bool windowUsable = false;
        WhenAsked([&](QMessageBox* box) {
            caption = box->windowTitle().toStdString();
            text = box->text().toStdString();
            // Captured while the question is open. No application-modal widget and an enabled main
            // form mean the rest of the window still takes input.
            windowUsable = QApplication::activeModalWidget() == nullptr && w.Form->isEnabled();
            c.Act(box, prompts);
        });
        // The answer is read only after act has run inside the wait; closing the box and
        // withdrawing the question both count as No.
        EXPECT_EQ(prompts.TrustCertificate(Question()), c.Expected);
        EXPECT_EQ(OpenQuestion(), nullptr) << "the question is gone";
        EXPECT_EQ(caption, "Unverified Certificate");
        for (const char* shown :
             {"could not be verified", "Server: ftp.example.org:21", "Subject: CN=ftp.example.org",
              "Issuer: CN=Example Test CA", "Valid from: Jan  2 03:04:05 2026 GMT",
              "Valid until: Jan  2 03:04:05 2027 GMT", "Reason: self-signed certificate"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown;
        EXPECT_NE(text.find("SHA-256 fingerprint: " + std::string(95, 'C')), std::string::npos);
        EXPECT_TRUE(windowUsable) << "Disconnect and the window's close box stay within reach";
    }
    prompts.WithdrawCertificateQuestion(); // with none open: nothing happens

    // A certificate other than the one trusted before warns.
    std::string caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenAsked([&](QMessageBox* box) {
        caption = box->windowTitle().toStdString();
        text = box->text().toStdString();
        icon = box->icon();
        box->close();
    });
    EXPECT_EQ(prompts.TrustCertificate(Question(std::string(95, 'D'))), TTrustAnswer::No);
    EXPECT_EQ(caption, "Certificate Changed");
    EXPECT_EQ(icon, QMessageBox::Warning);
    // rfind starting at position 0 can match only at 0, so this checks that the text starts with
    // the sentence.
    EXPECT_EQ(text.rfind("The certificate of this server has changed since you trusted it.", 0),
              0u);
    EXPECT_NE(text.find("Fingerprint trusted before: " + std::string(95, 'D')), std::string::npos);
}
