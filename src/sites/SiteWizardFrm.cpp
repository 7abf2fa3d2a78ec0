/*
 * Builds a five-page wizard that collects a profile name, a server and its encryption, logon
 * credentials and start folders, then writes them as a new profile through the TSiteStore it was
 * given. Pages are added in order, so their ids run 0 to 4, and validateCurrentPage keys its
 * checks on those ids. The first three pages each require a non-empty field, and leaving the last
 * page runs Finish, which refuses a name the store already has. A side list shows every page's
 * title and bolds the current one on each currentIdChanged. Finish returning false keeps the
 * wizard open on its last page.
 */
#include "SiteWizardFrm.h"

#include "prefs/DialogFlags.h"
#include "prefs/FormFields.h"
#include "prefs/Prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizardPage>
#include <algorithm>

namespace lumatrove {

namespace {

// A page's title goes to the route map; only the first page shows it in the header band
// (a page with a title gets the band), so the others keep theirs as a property.
QWizardPage* Page(const char* title, std::initializer_list<const char*> texts) {
    // The page is created without a parent; addPage in the constructor hands it to the wizard,
    // which then owns it.
    auto* page = new QWizardPage;
    page->setProperty("routeTitle", title);
    auto* layout = new QVBoxLayout(page);
    // Each text becomes its own word-wrapped label, stacked in order above whatever the caller
    // later adds to the page's layout.
    for (const char* text : texts) {
        auto* label = new QLabel(text, page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return page;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    return form::LineEdit(parent, name);
}

} // namespace

TSiteWizardForm::TSiteWizardForm(QWidget* parent, std::filesystem::path sitesFolder)
    : QWizard(parent, DialogFlags), Store(std::move(sitesFolder)) {
    setObjectName("SiteWizardForm");
    setWindowTitle("Site Wizard");
    setWizardStyle(QWizard::ClassicStyle);
    // Keeps the Back button in view on the first page, where QWizard leaves it disabled.
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setButtonText(QWizard::BackButton, "< &Back");
    setButtonText(QWizard::NextButton, "&Next >");
    setButtonText(QWizard::FinishButton, "&Finish");
    setButtonText(QWizard::CancelButton, "Cancel");

    auto* welcome = Page("Welcome to the FTP Site Wizard", {"Please enter the profile name."});
    welcome->setTitle(welcome->property("routeTitle").toString());
    welcome->setSubTitle("This wizard will guide through the process of FTP site creation.");
    // Page has already filled the layout with its labels, so each field added with addWidget lands
    // below them.
    ProfileEdit = Edit(welcome, "ProfileEdit");
    ProfileEdit->setAccessibleName("Profile name");
    welcome->layout()->addWidget(ProfileEdit);
    addPage(welcome);

    auto* server = Page("Server Details",
                        {"Please enter the address of the FTP server. It can be a host name, "
                         "for example ftp.example.org, or an IP address, for example "
                         "192.0.2.10."});
    FTPServerEdit = Edit(server, "FTPServerEdit");
    FTPServerEdit->setAccessibleName("FTP server");
    server->layout()->addWidget(FTPServerEdit);
    auto* encryptionLabel =
        new QLabel("Please choose how the connection to the server is encrypted.", server);
    encryptionLabel->setWordWrap(true);
    server->layout()->addWidget(encryptionLabel);
    EncryptionList = form::EncryptionList(server, "EncryptionList");
    EncryptionList->setAccessibleName("Encryption");
    encryptionLabel->setBuddy(EncryptionList);
    server->layout()->addWidget(EncryptionList);
    addPage(server);

    auto* logon = Page("Logon Credentials",
                       {"Most of the FTP Server require user name and password.  Please enter it "
                        "below.  You can obtain username and password from the server "
                        "administrator.",
                        "Username and password are usually case sensitive."});
    auto* credentials = new QGroupBox("Username && Password", logon);
    auto* c = new QFormLayout(credentials);
    UserEdit = Edit(credentials, "UserEdit");
    PasswordEdit = Edit(credentials, "PasswordEdit"); // shown as typed
    c->addRow("Username:", UserEdit);
    c->addRow("Password:", PasswordEdit);
    logon->layout()->addWidget(credentials);
    addPage(logon);

    auto* folders = Page("Starting Directories",
                         {"When connecting to this FTP site, we can preset local and remote "
                          "paths upon connection."});
    auto* group = new QGroupBox("Local and Remote Folders", folders);
    auto* f = new QFormLayout(group);
    auto* localRow = new QHBoxLayout;
    LocalDir = Edit(group, "LocalDir");
    auto* browse = new QToolButton(group);
    browse->setObjectName("BrowseButton");
    browse->setText("...");
    browse->setToolTip("Browse for folder...");
    browse->setAccessibleName("Browse for folder...");
    localRow->addWidget(LocalDir);
    localRow->addWidget(browse);
    // A label beside a row of controls names its field only as the field's buddy.
    auto* localLabel = new QLabel("Local Directory:", group);
    f->addRow(localLabel, localRow);
    localLabel->setBuddy(LocalDir);
    RemoteDir = Edit(group, "RemoteDir");
    // Starts as "/" so that Finish substitutes the default remote folder only when the user has
    // cleared this field.
    RemoteDir->setText("/");
    f->addRow("Remote Directory:", RemoteDir);
    folders->layout()->addWidget(group);
    addPage(folders);

    addPage(Page("Finish",
                 {"You have completed the FTP site wizard process.  Simply click finish to connect "
                  "to your FTP site!",
                  "The site information is automatically stored in the site manager.  To create "
                  "additional FTP sites, you can either run this wizard or enter the information "
                  "into the site manager directly."}));

    // The route map: every page's title, the current one marked; it cannot be clicked.
    RouteMap = new QListWidget(this);
    RouteMap->setObjectName("RouteMap");
    RouteMap->setFocusPolicy(Qt::NoFocus);
    RouteMap->setSelectionMode(QAbstractItemView::NoSelection);
    // Items are added in pageIds order, so item i belongs to the page at position i; the bolding
    // lambda below relies on that pairing.
    for (int id : pageIds())
        RouteMap->addItem(page(id)->property("routeTitle").toString());
    // A page name longer than the map is wrapped, not cut: the wizard stays as narrow as the
    // main window.
    RouteMap->setWordWrap(true);
    RouteMap->setTextElideMode(Qt::ElideNone);
    // A fixed width keeps the map from growing with long titles; the word wrap above takes up the
    // overflow.
    RouteMap->setFixedWidth(180);
    setSideWidget(RouteMap);
    // Every item is rebolded on each page change, and only the item whose position maps to the new
    // id ends up bold, so going Back moves the mark as well.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        for (int i = 0; i < RouteMap->count(); ++i) {
            QFont font = RouteMap->item(i)->font();
            font.setBold(pageIds().value(i) == id);
            RouteMap->item(i)->setFont(font);
        }
    });
    connect(browse, &QToolButton::clicked, this, [this] {
        // folder goes in holding the current text and is written back only when BrowseFolder
        // returns true, so a cancelled browse leaves the field unchanged.
        std::string folder = LocalDir->text().toStdString();
        if (AppPrompts().BrowseFolder("Select directory", folder))
            LocalDir->setText(QString::fromStdString(folder));
    });
    // The size is at least 560 by 360 and at most DialogMaxWidth wide; for example, a hint of 500
    // by 400 becomes 560 by 400 before the width bound is applied.
    setFixedSize(sizeHint().expandedTo(QSize(560, 360)).boundedTo(QSize(DialogMaxWidth, 10000)));
    setWindowFlags(DialogFlags); // the wizard's styles set flags of their own
    // Focus starts in the profile name, the only field on the first page.
    ProfileEdit->setFocus();
}

bool TSiteWizardForm::CheckField(const QLineEdit* field, const char* message) {
    // Only an empty text fails; a text made only of spaces passes.
    if (!field->text().isEmpty())
        return true;
    // The box is shown before false is returned, so the user learns why Next did nothing.
    AppPrompts().Message("Information", message, TMsgIcon::Information, TMsgButtons::Ok);
    return false;
}

bool TSiteWizardForm::validateCurrentPage() {
    switch (currentId()) {
    // Ids follow addPage order: 0 is the welcome page, 1 the server page and 2 the logon page;
    // page 3, the folders, has no required field and falls through to default.
    case 0:
        return CheckField(ProfileEdit, "Please enter profile name");
    case 1:
        return CheckField(FTPServerEdit, "Please enter FTP server information");
    case 2:
        return CheckField(UserEdit, "Please enter user name.");
    // Page 4 is the last page, so this runs when Finish is pressed. finished starts false, so
    // unless Finish returns true through the lambda, the wizard stays open.
    case 4: {
        bool finished = false;
        Guarded([&] { finished = Finish(); });
        return finished;
    }
    default:
        return true;
    }
}

bool TSiteWizardForm::Finish() {
    // Empty folder fields are filled before the write; if the duplicate check then keeps the
    // wizard open, the filled values stay visible.
    if (RemoteDir->text().isEmpty())
        RemoteDir->setText(DefaultRemoteDir);
    if (LocalDir->text().isEmpty())
        LocalDir->setText(DefaultLocalDir);
    const std::string name = ProfileEdit->text().toStdString();
    // The name goes to Exists exactly as typed, with no trimming.
    if (Store.Exists(name)) {
        AppPrompts().Message("Information",
                             "There is already a profile with the same name.\rPlease choose a "
                             "different profile name.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return false;
    }
    // The profile is written only after the name check passes. The fixed values here ("Created by
    // SiteWizard", "21", false and an empty string) fill keys the wizard has no page for, and the
    // encryption is whatever the combo box has chosen.
    Store.Write({name, "Created by SiteWizard", FTPServerEdit->text().toStdString(), "21", false,
                 UserEdit->text().toStdString(), PasswordEdit->text().toStdString(), "",
                 RemoteDir->text().toStdString(), LocalDir->text().toStdString(),
                 form::ChosenEncryption(EncryptionList)});
    return true;
}

} // namespace lumatrove
