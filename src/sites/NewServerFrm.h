#pragma once
// The New Server dialog: creates a profile or edits one, for the Site Manager.

#include "SiteProfile.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace lumatrove {

class TSiteManagerForm;

class TNewServerForm : public QDialog {
    Q_OBJECT
public:
    // Without a name: a new profile; with one: that profile, edited.
    TNewServerForm(QWidget* parent, const TSiteStore& store, TSiteManagerForm& manager,
                   std::optional<std::string> editedName);

    void FormShow();
    // "Missing" after a failed check (shown and marked), otherwise empty.
    std::string VerifyFields();
    void OkClick();

    QTabWidget* Pages;
    QLineEdit* ProfileEdit;
    QPlainTextEdit* DescriptionMemo;
    QLineEdit* FTPServerEdit;
    QLineEdit* PortEdit;
    QComboBox* EncryptionList;
    QCheckBox* AnonymousCheckbox;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* EmailEdit;
    QLineEdit* RemoteDir;
    QLineEdit* LocalDir;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetLogonFields(bool anonymous, bool emptyNamed);
    void Fail(int page, std::initializer_list<QLineEdit*> fields, const char* message);
    void SpinPort(int step);

    const TSiteStore& Store;
    TSiteManagerForm& Manager;
    std::optional<std::string> EditedName;
    QLabel* UserLabel;
    QLabel* PasswordLabel;
    bool Shown = false;
};

} // namespace lumatrove
