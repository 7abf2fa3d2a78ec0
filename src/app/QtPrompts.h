/*
 * Qt dialogs behind the program's prompts. Only the certificate question is shown without
 * modality, and OpenQuestion and Withdrawn let WithdrawCertificateQuestion end it while
 * TrustCertificate waits in its own event loop.
 */
#pragma once
// The prompts as real dialogs.

#include "prefs/Prompts.h"

#include <QPointer>

class QMessageBox;

namespace lumatrove {

class QtPrompts : public Prompts {
public:
    TMsgAnswer Message(const std::string& caption, const std::string& text, TMsgIcon icon,
                       TMsgButtons buttons) override;
    bool Query(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool BrowseFolder(const std::string& title, std::string& folder) override;
    void OpenFile(const std::string& path, bool asText) override;
    bool OpenHelp(const std::string& path) override;
    void ErrorBox(const std::string& text) override;
    TTrustAnswer TrustCertificate(const TCertificateQuestion& question) override;
    void WithdrawCertificateQuestion() override;

private:
    QPointer<QMessageBox> OpenQuestion; // the certificate question while it is shown
    // Set by a withdrawal; the waiting TrustCertificate then answers No, whichever button closed
    // the box.
    bool Withdrawn = false;
};

} // namespace lumatrove
