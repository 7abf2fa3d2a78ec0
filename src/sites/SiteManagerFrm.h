/*
 * Declares the Site Manager dialog, which owns the profile store for its sites folder and reaches
 * the main window only through TSiteHost; the New Server dialog calls its public
 * PopulateFTPServers.
 */
#pragma once
// The Site Manager: lists the stored profiles and connects, adds, edits or deletes them.

#include "SiteHost.h"
#include "SiteProfile.h"

#include <QDialog>

class QAction;
class QTreeWidget;

namespace lumatrove {

class TSiteManagerForm : public QDialog {
    Q_OBJECT
public:
    TSiteManagerForm(QWidget* parent, std::filesystem::path sitesFolder, TSiteHost& host);

    void PopulateFTPServers();
    void SetControls();
    void ConnectButtonClick();
    void DeleteServerClick();
    void AddServerClick();
    void PropertiesClick();

    QTreeWidget* SitesView;
    QAction* ConnectAction;
    QAction* AddAction;
    QAction* DeleteAction;
    QAction* PropertiesAction;
    QAction* ConnectItem;
    QAction* DeleteItem;
    QAction* PropertiesItem;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string SelectedName() const;

    // Built from the sites folder and passed by reference to each New Server dialog.
    TSiteStore Store;
    TSiteHost& Host;
    bool Shown = false;
};

} // namespace lumatrove
