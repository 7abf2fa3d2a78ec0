// The local panel: folder combo, browse button and the file list.

#include "MainFrm.h"
#include "prefs/Prompts.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QTreeView>

namespace lumatrove {

std::string TMainForm::LocalFolder() const {
    return LocalModel->rootPath().toStdString();
}

// Keeps the model root, the list's root index and the combo in step; the combo gains the path at
// its top only when it is not yet listed.
void TMainForm::SetLocalRoot(const std::string& folder) {
    const QString path = QString::fromStdString(folder);
    LocalModel->setRootPath(path);
    LocalList->setRootIndex(LocalModel->index(path));
    if (LocalFolderCombo->findText(path) < 0)
        LocalFolderCombo->insertItem(0, path);
    LocalFolderCombo->setCurrentText(path);
}

// A folder becomes the new root, and a file goes to AppPrompts().OpenFile.
void TMainForm::LocalDoubleClick(const QModelIndex& index) {
    const QString path = LocalModel->filePath(index);
    if (LocalModel->isDir(index))
        SetLocalRoot(path.toStdString());
    else
        AppPrompts().OpenFile(path.toStdString(), false);
}

void TMainForm::BrowseLocalFolder() {
    std::string folder = LocalFolder();
    // The folder is changed only when the dialog reports a choice.
    if (AppPrompts().BrowseFolder("Select directory", folder))
        SetLocalRoot(folder);
}

} // namespace lumatrove
