#pragma once
// The Site Wizard: creates a named-logon profile in five pages.

#include "SiteProfile.h"

#include <QWizard>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace lumatrove {

class TSiteWizardForm : public QWizard {
    Q_OBJECT
public:
    TSiteWizardForm(QWidget* parent, std::filesystem::path sitesFolder);

    bool validateCurrentPage() override;
    // Finish: the folder defaults, the duplicate check, the ten keys and the encryption. False
    // keeps the wizard open on its last page.
    bool Finish();

    QLineEdit* ProfileEdit;
    QLineEdit* FTPServerEdit;
    QComboBox* EncryptionList;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* LocalDir;
    QLineEdit* RemoteDir;

private:
    bool CheckField(const QLineEdit* field, const char* message);

    TSiteStore Store;
    QListWidget* RouteMap;
};

} // namespace lumatrove
