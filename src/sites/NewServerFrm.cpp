/*
 * Builds the New Server dialog's three tabs and its OK/Cancel strip, and fills them on first show,
 * either blank or from the edited profile. On OK it checks the required fields and marks a missing
 * one in yellow on its tab. A valid profile is then written through the store, and the Site
 * Manager reloads its list. Both the Anonymous checkbox and bringing the Logon page to the front
 * call SetLogonFields, which switches between the user/password pair and the e-mail field.
 */
#include "NewServerFrm.h"

#include "SiteManagerFrm.h"
#include "prefs/FormFields.h"
#include "prefs/PreferencesRules.h"
#include "prefs/Prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumatrove {

namespace {
QLineEdit* Edit(QWidget* parent, const char* name) {
    return form::LineEdit(parent, name);
}
using form::Text;
void Set(QLineEdit* edit, const std::string& text) {
    form::SetText(edit, text);
}
// Fail puts this style sheet on each missing field, and the textEdited handlers at the end of the
// constructor remove it; textEdited fires only for the user's own edits, so text set by code keeps
// the mark.
const char* Yellow = "QLineEdit { background: yellow; }";
} // namespace

TNewServerForm::TNewServerForm(QWidget* parent, const TSiteStore& store, TSiteManagerForm& manager,
                               std::optional<std::string> editedName)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), Store(store), Manager(manager),
      EditedName(std::move(editedName)) {
    setObjectName("NewServerForm");
    setWindowTitle("");
    setFixedSize(380, 300);
    auto* layout = new QVBoxLayout(this);
    // Tab order matters: General is page 0, Logon Credentials page 1 and Paths page 2, the page
    // numbers VerifyFields passes to Fail.
    Pages = new QTabWidget(this);
    Pages->setObjectName("PageControl1");
    layout->addWidget(Pages);

    auto* general = new QWidget;
    auto* g = new QFormLayout(general);
    ProfileEdit = Edit(general, "ProfileEdit");
    DescriptionMemo = new QPlainTextEdit(general);
    DescriptionMemo->setObjectName("DescriptionMemo");
    DescriptionMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addRow("Profile:", ProfileEdit);
    g->addRow("Description:", DescriptionMemo);
    Pages->addTab(general, "General Information");

    auto* logon = new QWidget;
    auto* l = new QFormLayout(logon);
    FTPServerEdit = Edit(logon, "FTPServerEdit");
    l->addRow("FTP Server:", FTPServerEdit);
    auto* portRow = new QHBoxLayout;
    PortEdit = form::DigitsOnly(Edit(logon, "PortEdit"));
    auto* up = new QToolButton(logon);
    up->setObjectName("PortSpinButtonTop");
    up->setArrowType(Qt::UpArrow);
    up->setAccessibleName("Port up");
    auto* down = new QToolButton(logon);
    down->setObjectName("PortSpinButtonBottom");
    down->setArrowType(Qt::DownArrow);
    down->setAccessibleName("Port down");
    portRow->addWidget(PortEdit);
    portRow->addWidget(up);
    portRow->addWidget(down);
    // A label beside a row of controls names its field only as the field's buddy.
    auto* portLabel = new QLabel("Port:", logon);
    l->addRow(portLabel, portRow);
    portLabel->setBuddy(PortEdit);
    EncryptionList = form::EncryptionList(logon, "EncryptionList");
    l->addRow("Encryption:", EncryptionList);
    AnonymousCheckbox = new QCheckBox("Anonymous Login", logon);
    AnonymousCheckbox->setObjectName("AnonymousCheckbox");
    l->addRow(AnonymousCheckbox);
    UserEdit = Edit(logon, "UserEdit");
    PasswordEdit = Edit(logon, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    EmailEdit = Edit(logon, "EmailEdit");
    // The two labels are members so SetLogonFields can grey them out together with their fields.
    UserLabel = new QLabel("User name:", logon);
    UserLabel->setBuddy(UserEdit);
    PasswordLabel = new QLabel("Password:", logon);
    PasswordLabel->setBuddy(PasswordEdit);
    l->addRow(UserLabel, UserEdit);
    l->addRow(PasswordLabel, PasswordEdit);
    l->addRow("E-Mail Address:", EmailEdit);
    Pages->addTab(logon, "Logon Credentials");

    auto* paths = new QWidget;
    auto* p = new QFormLayout(paths);
    RemoteDir = Edit(paths, "RemoteDir");
    p->addRow("Starting FTP Directory:", RemoteDir);
    auto* localRow = new QHBoxLayout;
    LocalDir = Edit(paths, "LocalDir");
    auto* browse = new QToolButton(paths);
    browse->setObjectName("BrowseButton");
    browse->setText("...");
    browse->setToolTip("Browse for folder");
    browse->setAccessibleName("Browse for folder");
    localRow->addWidget(LocalDir);
    localRow->addWidget(browse);
    auto* localLabel = new QLabel("Starting Local Directory:", paths);
    p->addRow(localLabel, localRow);
    localLabel->setBuddy(LocalDir);
    Pages->addTab(paths, "Paths");

    const auto strip = form::OkCancelStrip(this);
    auto* ok = strip.Ok;
    auto* cancel = strip.Cancel;
    layout->addLayout(strip.Layout);

    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click only enables or disables the logon fields and never clears them, unlike bringing the
    // Logon page forward with Anonymous checked.
    connect(AnonymousCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { SetLogonFields(on, false); });
    // Whenever the user brings the page to the front, by mouse or keyboard; a failed check
    // turns pages with this signal held back.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        // The page is matched by its tab text, so renaming that tab would stop this handler from
        // acting; with Anonymous checked, turning to the page also clears the user name and
        // password.
        if (Pages->tabText(page) == "Logon Credentials")
            SetLogonFields(AnonymousCheckbox->isChecked(), AnonymousCheckbox->isChecked());
    });
    connect(up, &QToolButton::clicked, this, [this] { Guarded([this] { SpinPort(1); }); });
    connect(down, &QToolButton::clicked, this, [this] { Guarded([this] { SpinPort(-1); }); });
    connect(browse, &QToolButton::clicked, this, [this] {
        // The browser starts from the typed folder and writes back only when the prompt reports a
        // choice.
        std::string folder = Text(LocalDir);
        if (AppPrompts().BrowseFolder("Select directory", folder))
            Set(LocalDir, folder);
    });
    // Editing a marked field takes its mark away again.
    for (auto* edit : {ProfileEdit, FTPServerEdit, UserEdit, PasswordEdit, EmailEdit})
        connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setStyleSheet({}); });
}

void TNewServerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show fills the form, so showing the dialog again keeps what the user typed.
    if (!Shown) {
        Shown = true;
        Guarded([this] { FormShow(); });
    }
}

// Every field is reset first, so a new profile starts blank, with plain FTP and the General page
// in front; an edited profile is then read with the NewServerEdit reader, whose defaults give an
// absent port "21" and an absent remote folder "/".
void TNewServerForm::FormShow() {
    for (auto* edit : {ProfileEdit, FTPServerEdit, PortEdit, UserEdit, PasswordEdit, EmailEdit,
                       RemoteDir, LocalDir})
        edit->clear();
    DescriptionMemo->clear();
    AnonymousCheckbox->setChecked(false);
    form::ShowEncryption(EncryptionList, TEncryption::Plain);
    Pages->setCurrentIndex(0);
    if (!EditedName)
        return;
    const SiteProfile profile = Store.Read(*EditedName, TProfileReader::NewServerEdit);
    Set(ProfileEdit, profile.Profile);
    DescriptionMemo->setPlainText(QString::fromStdString(profile.Description));
    Set(FTPServerEdit, profile.FTPServer);
    Set(PortEdit, profile.Port);
    form::ShowEncryption(EncryptionList, profile.Encryption);
    // setChecked does not emit clicked, so the logon fields' enabled state is left alone here; the
    // Logon page's currentChanged handler applies it, and for an anonymous profile it also clears
    // the loaded user name and password.
    AnonymousCheckbox->setChecked(profile.Anonymous);
    Set(UserEdit, profile.User);
    Set(PasswordEdit, profile.Password);
    Set(EmailEdit, profile.Email);
    Set(RemoteDir, profile.RemoteDir);
    Set(LocalDir, profile.LocalDir);
}

// Anonymous disables the user and password fields and their labels and enables the e-mail field,
// and the reverse otherwise; emptyNamed also clears user and password, so (true, true) leaves both
// empty and disabled.
void TNewServerForm::SetLogonFields(bool anonymous, bool emptyNamed) {
    for (QWidget* w : {static_cast<QWidget*>(UserEdit), static_cast<QWidget*>(PasswordEdit),
                       static_cast<QWidget*>(UserLabel), static_cast<QWidget*>(PasswordLabel)})
        w->setEnabled(!anonymous);
    EmailEdit->setEnabled(anonymous);
    if (emptyNamed) {
        UserEdit->clear();
        PasswordEdit->clear();
    }
}

void TNewServerForm::Fail(int page, std::initializer_list<QLineEdit*> fields, const char* message) {
    {
        // With signals blocked while the page turns, the currentChanged handler cannot clear user
        // and password on an anonymous profile just because a check failed.
        const QSignalBlocker quiet(Pages);
        Pages->setCurrentIndex(page);
    }
    (*fields.begin())->setFocus();
    for (auto* field : fields)
        field->setStyleSheet(Yellow);
    AppPrompts().Message("Warning", message, TMsgIcon::Warning, TMsgButtons::Ok);
}

// Checks run in a fixed order and only the first failure is reported: profile name, then server,
// then e-mail for anonymous logins or user name otherwise; the password is marked along with the
// user name but never required on its own.
std::string TNewServerForm::VerifyFields() {
    if (ProfileEdit->text().isEmpty()) {
        Fail(0, {ProfileEdit}, "Please enter a profile name");
    } else if (FTPServerEdit->text().isEmpty()) {
        Fail(1, {FTPServerEdit}, "Please enter FTP server information.");
    } else if (AnonymousCheckbox->isChecked() && EmailEdit->text().isEmpty()) {
        Fail(1, {EmailEdit}, "If using anonymous authentication, please enter e-mail address.");
    } else if (!AnonymousCheckbox->isChecked() && UserEdit->text().isEmpty()) {
        Fail(1, {UserEdit, PasswordEdit}, "Please provide user name and password.  ");
    } else {
        return {};
    }
    return "Missing";
}

void TNewServerForm::OkClick() {
    if (VerifyFields() == "Missing")
        return;
    // Empty folders get their defaults in the fields themselves before saving.
    if (RemoteDir->text().isEmpty())
        RemoteDir->setText(DefaultRemoteDir);
    if (LocalDir->text().isEmpty())
        LocalDir->setText(DefaultLocalDir);
    const std::string name = Text(ProfileEdit);
    // Only a new profile is checked for a clash with an existing file.
    if (!EditedName && Store.Exists(name)) {
        AppPrompts().Message("Information",
                             "There is already a profile with the same name.\rPlease choose a "
                             "different profile name.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    const SiteProfile profile{name,
                              DescriptionMemo->toPlainText().toStdString(),
                              Text(FTPServerEdit),
                              Text(PortEdit),
                              AnonymousCheckbox->isChecked(),
                              Text(UserEdit),
                              Text(PasswordEdit),
                              Text(EmailEdit),
                              Text(RemoteDir),
                              Text(LocalDir),
                              form::ChosenEncryption(EncryptionList)};
    // A renamed profile is written under its new name before the old file goes, so a failed
    // write never loses the profile.
    if (EditedName)
        Store.Rename(*EditedName, profile);
    else
        Store.Write(profile);
    // The Site Manager's list is rebuilt before this dialog closes, so the new or renamed row
    // shows at once.
    Manager.PopulateFTPServers();
    accept();
}

// Passes the current port text and the step (+1 for up, -1 for down) to StepNumberText and shows
// its result.
void TNewServerForm::SpinPort(int step) {
    Set(PortEdit, StepNumberText(Text(PortEdit), step));
}

} // namespace lumatrove
