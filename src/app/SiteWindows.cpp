// Opening the Site Manager and the Site Wizard, and what they may do with the main window.

#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "sites/SiteManagerFrm.h"
#include "sites/SiteWizardFrm.h"

#include <QLineEdit>

namespace lumatrove {

namespace {
// Adapts the main form to TSiteHost, so a site form reaches the window only through these calls;
// it holds a reference, so it must not outlive the form.
class TWindowSiteHost : public TSiteHost {
public:
    explicit TWindowSiteHost(TMainForm& form) : Form(form) {}
    bool IsConnected() override { return Form.IsSessionConnected(); }
    // The port arrives as text and is put into the edit as it is, unchecked.
    void FillConnectionBar(const std::string& host, const std::string& port,
                           const std::string& user, const std::string& password) override {
        Form.HostName->setText(QString::fromStdString(host));
        Form.PortEdit->setText(QString::fromStdString(port));
        Form.UserEdit->setText(QString::fromStdString(user));
        Form.PasswordEdit->setText(QString::fromStdString(password));
    }
    void SetLocalRoot(const std::string& folder) override { Form.SetLocalRoot(folder); }
    void Connect(TEncryption encryption) override { Form.ConnectAndWait(encryption); }
    void ChangeRemoteFolder(const std::string& folder) override { Form.ChangeRemoteFolder(folder); }

private:
    TMainForm& Form;
};
} // namespace

// Derived from the files folder through TSiteStore, so the manager and the wizard open the same
// place.
std::filesystem::path TProgramPaths::SitesFolder() const {
    return TSiteStore::SitesFolder(FilesFolder());
}

void TMainForm::OpenSiteManager() {
    // The host lives on the stack while exec() blocks on the modal manager, so the reference the
    // manager keeps stays valid until it closes.
    TWindowSiteHost host(*this);
    TSiteManagerForm manager(this, ProgramPaths.SitesFolder(), host);
    manager.exec();
}

void TMainForm::OpenSiteWizard() {
    // The wizard gets no host: it can write to the sites folder but cannot fill the connection bar
    // or connect.
    TSiteWizardForm wizard(this, ProgramPaths.SitesFolder());
    wizard.exec();
}

} // namespace lumatrove
