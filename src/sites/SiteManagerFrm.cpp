/*
 * Builds the Site Manager dialog: a toolbar and a right-click menu whose matching actions share
 * one handler each, a single-selection list of profiles, and a Close button. The list is filled on
 * first show and rebuilt after each deletion or saved New Server dialog, and selection changes
 * drive SetControls. Connecting reads the selected profile and hands it to the main window through
 * TSiteHost in a fixed order before the dialog closes.
 */
#include "SiteManagerFrm.h"

#include "NewServerFrm.h"
#include "prefs/DialogFlags.h"
#include "prefs/Prompts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumatrove {

TSiteManagerForm::TSiteManagerForm(QWidget* parent, std::filesystem::path sitesFolder,
                                   TSiteHost& host)
    : QDialog(parent, DialogFlags), Store(std::move(sitesFolder)), Host(host) {
    setObjectName("SiteManagerForm");
    setWindowTitle("Site Manager");
    setFixedSize(560, 300);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    // Adds a toolbar action with a standard icon, using the hint as its tooltip and as its
    // button's accessible name.
    auto action = [&](QStyle::StandardPixmap icon, const char* hint, const char* name) {
        auto* a = bar->addAction(style()->standardIcon(icon), hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        bar->widgetForAction(a)->setAccessibleName(hint);
        return a;
    };
    ConnectAction = action(QStyle::SP_DialogYesButton, "Connect", "ConnectButton");
    bar->addSeparator();
    AddAction = action(QStyle::SP_FileDialogNewFolder, "Add Server", "AddButton");
    DeleteAction = action(QStyle::SP_TrashIcon, "Delete Server", "DeleteButton");
    bar->addSeparator();
    PropertiesAction = action(QStyle::SP_FileDialogInfoView, "Properties", "PropertiesButton");
    layout->addWidget(bar);

    SitesView = new QTreeWidget(this);
    SitesView->setObjectName("SitesView");
    SitesView->setAccessibleName("Sites");
    SitesView->setHeaderLabels({"Site", "FTP Server", "User", "Description", "Encryption"});
    const int widths[] = {100, 100, 100, 139, 100};
    for (int i = 0; i < 5; ++i)
        SitesView->setColumnWidth(i, widths[i]);
    SitesView->setRootIsDecorated(false);
    SitesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection the loops below find at most one selected row.
    SitesView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(SitesView, 1);

    auto* menu = new QMenu(this);
    ConnectItem = menu->addAction("Connect");
    ConnectItem->setObjectName("Connect1");
    menu->addSeparator();
    // Adding is always available: neither this item nor AddAction is in SetControls' list.
    auto* addItem = menu->addAction("Add new server");
    DeleteItem = menu->addAction("Delete Server");
    DeleteItem->setObjectName("DeleteServer1");
    menu->addSeparator();
    PropertiesItem = menu->addAction("Properties");
    PropertiesItem->setObjectName("Properties1");
    SitesView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SitesView, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
        menu->popup(SitesView->viewport()->mapToGlobal(at));
    });

    auto* strip = new QHBoxLayout;
    strip->addStretch();
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("CloseButton");
    strip->addWidget(close);
    layout->addLayout(strip);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    connect(SitesView, &QTreeWidget::itemSelectionChanged, this, [this] { SetControls(); });
    // Each toolbar action and its menu item run the same handler inside Guarded.
    for (auto* a : {ConnectAction, ConnectItem})
        connect(a, &QAction::triggered, this,
                [this] { Guarded([this] { ConnectButtonClick(); }); });
    for (auto* a : {DeleteAction, DeleteItem})
        connect(a, &QAction::triggered, this, [this] { Guarded([this] { DeleteServerClick(); }); });
    for (auto* a : {AddAction, addItem})
        connect(a, &QAction::triggered, this, [this] { Guarded([this] { AddServerClick(); }); });
    for (auto* a : {PropertiesAction, PropertiesItem})
        connect(a, &QAction::triggered, this, [this] { Guarded([this] { PropertiesClick(); }); });
}

void TSiteManagerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Shown) {
        Shown = true;
        Guarded([this] {
            PopulateFTPServers();
            SetControls();
        });
    }
}

void TSiteManagerForm::PopulateFTPServers() {
    SitesView->clear();
    for (const auto& file : Store.List()) {
        // Rows are read with the SiteManagerList reader, which skips keys the list does not show,
        // in List's case-insensitive file-name order; column 0 shows the Profile key, not the file
        // name.
        const SiteProfile profile = Store.ReadFile(file, TProfileReader::SiteManagerList);
        new QTreeWidgetItem(
            SitesView,
            {QString::fromStdString(profile.Profile), QString::fromStdString(profile.FTPServer),
             QString::fromStdString(profile.User), QString::fromStdString(profile.Description),
             EncryptionShortTexts[static_cast<size_t>(EncryptionNumber(profile.Encryption))]});
    }
    SitesView->clearSelection();
}

void TSiteManagerForm::SetControls() {
    // Rows from the last up: the first selected one enables, unselected ones before it
    // disable; without rows the controls keep their state.
    for (int i = SitesView->topLevelItemCount() - 1; i >= 0; --i) {
        const bool selected = SitesView->topLevelItem(i)->isSelected();
        for (auto* a : {ConnectAction, DeleteAction, PropertiesAction, ConnectItem, DeleteItem,
                        PropertiesItem})
            a->setEnabled(selected);
        if (selected)
            return;
    }
}

// Column 0 of the first selected row, or empty when none is; ConnectButtonClick reads the file
// "<name>.ftp" from it.
std::string TSiteManagerForm::SelectedName() const {
    for (int i = 0; i < SitesView->topLevelItemCount(); ++i)
        if (SitesView->topLevelItem(i)->isSelected())
            return SitesView->topLevelItem(i)->text(0).toStdString();
    return {};
}

void TSiteManagerForm::ConnectButtonClick() {
    if (SitesView->selectedItems().isEmpty()) {
        AppPrompts().Message("Information", "Please select server profile before connecting.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    if (Host.IsConnected()) {
        AppPrompts().Message("Error", "Already connected to server.", TMsgIcon::Error,
                             TMsgButtons::Ok);
        return;
    }
    const SiteProfile p = Store.Read(SelectedName(), TProfileReader::SiteManagerConnect);
    // An anonymous profile logs on as "anonymous", with its e-mail as the password.
    if (p.Anonymous)
        Host.FillConnectionBar(p.FTPServer, p.Port, "anonymous", p.Email);
    else
        Host.FillConnectionBar(p.FTPServer, p.Port, p.User, p.Password);
    // Order: connection bar, local root, connect with the profile's encryption, then the remote
    // folder, which is changed only when it is not "/".
    Host.SetLocalRoot(p.LocalDir);
    Host.Connect(p.Encryption);
    if (p.RemoteDir != "/")
        Host.ChangeRemoteFolder(p.RemoteDir);
    accept();
}

void TSiteManagerForm::DeleteServerClick() {
    if (SitesView->selectedItems().isEmpty()) {
        AppPrompts().Message("Information", "Please select server profile to delete.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    // Runs from the last row. Each confirmed deletion rebuilds the list, which clears the
    // selection and may shorten it. The bound check keeps later indices in range, and no further
    // row is found selected.
    for (int i = SitesView->topLevelItemCount() - 1; i >= 0; --i) {
        if (i >= SitesView->topLevelItemCount() || !SitesView->topLevelItem(i)->isSelected())
            continue;
        const std::string name = SitesView->topLevelItem(i)->text(0).toStdString();
        if (AppPrompts().Message("Confirm", "Are you sure you want to delete " + name + "?",
                                 TMsgIcon::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes)
            continue;
        Store.Delete(name);
        PopulateFTPServers();
    }
}

void TSiteManagerForm::AddServerClick() {
    // Modal; on OK the New Server dialog refreshes this list itself.
    TNewServerForm dialog(this, Store, *this, std::nullopt);
    dialog.exec();
}

void TSiteManagerForm::PropertiesClick() {
    // After a save the list is rebuilt without a selection, so the loop opens no second dialog.
    for (int i = 0; i < SitesView->topLevelItemCount(); ++i) {
        if (!SitesView->topLevelItem(i)->isSelected())
            continue;
        TNewServerForm dialog(this, Store, *this,
                              SitesView->topLevelItem(i)->text(0).toStdString());
        dialog.exec();
    }
}

} // namespace lumatrove
