// Direct commands: make and rename remote entries, view a remote file, send a typed command,
// make a local folder.

#include "AppRules.h"
#include "ItemRoles.h"
#include "MainFrm.h"
#include "net/FileErrors.h"
#include "prefs/Prompts.h"

#include <QDir>
#include <QTreeWidget>
#include <cerrno>
#include <sys/stat.h>

namespace lumatrove {

void TMainForm::MakeRemoteFolder() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    std::string name = "New FTP Folder";
    if (!AppPrompts().Query("New FTP Folder", "New FTP folder name:", name))
        return;
    Session->MakeFolder(name, Ended());
}

void TMainForm::RenameRemoteEntry() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    const auto rows = SelectedRemoteRows();
    if (rows.empty())
        return;
    // Only the lowest selected entry; Cancel renames it to its own name.
    const std::string oldName = roles::RemoteName(rows.back());
    std::string newName = oldName;
    AppPrompts().Query("Rename File", "Enter new file name:", newName);
    Session->Rename(RemotePath() + oldName, RemotePath() + newName, Ended());
}

void TMainForm::ViewRemoteFile() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    // From the lowest selected entry upwards, up to the first folder (or empty file).
    std::vector<TViewFile> files;
    const auto rows = SelectedRemoteRows();
    for (auto it = rows.rbegin(); it != rows.rend() && roles::RemoteSize(*it) > 0; ++it)
        files.push_back({RemotePath() + roles::RemoteName(*it), roles::RemoteName(*it)});
    if (files.empty())
        return;
    Session->View(std::move(files), WithTrailingSlash(QDir::tempPath().toStdString()), Ended());
}

void TMainForm::SendFtpCommand() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    std::string line;
    if (!AppPrompts().Query("FTP Command", "FTP Command:", line))
        return;
    Session->SendRaw(line, Ended());
}

void TMainForm::MakeLocalFolder() {
    std::string name = "New Folder";
    if (!AppPrompts().Query("New Local Folder", "New local folder name:", name))
        return;
    const std::string path = WithTrailingSlash(LocalFolder()) + name;
    if (::mkdir(path.c_str(), 0777) != 0)
        throw EFileError("Cannot create folder \"" + path + "\". " + SystemReason(errno));
}

} // namespace lumatrove
