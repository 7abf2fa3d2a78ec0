// Direct commands: make and rename remote entries, view a remote file, send a typed command,
// make a local folder.

#include "AppRules.h"
#include "MainFrm.h"
#include "net/FileErrors.h"
#include "prefs/Prompts.h"
#include "queue/TransferPUTGET.h"

#include <QDir>
#include <QTreeWidget>
#include <cerrno>
#include <sys/stat.h>

namespace lumatrove {

namespace {
std::string NameOf(const QTreeWidgetItem* item) {
    return item->data(0, Qt::UserRole + 1).toByteArray().toStdString();
}
} // namespace

void TMainForm::MakeRemoteFolder() {
    if (!FTPClient.IsConnected() || !SessionFree())
        return;
    std::string name = "New FTP Folder";
    if (!AppPrompts().Query("New FTP Folder", "New FTP folder name:", name))
        return;
    FTPClient.MakeRemoteDir(name);
    FTPClient.ChangeRemoteDir(name);
    DisplayFTP();
}

void TMainForm::RenameRemoteEntry() {
    if (!FTPClient.IsConnected() || !SessionFree())
        return;
    const auto rows = SelectedRemoteRows();
    if (rows.empty())
        return;
    // Only the lowest selected entry; Cancel renames it to its own name.
    const std::string oldName = NameOf(rows.back());
    std::string newName = oldName;
    AppPrompts().Query("Rename File", "Enter new file name:", newName);
    FTPClient.RenameRemote(RemotePath() + oldName, RemotePath() + newName);
    DisplayFTP();
}

void TMainForm::ViewRemoteFile() {
    if (!FTPClient.IsConnected() || !SessionFree())
        return;
    const std::string folder = WithTrailingSlash(QDir::tempPath().toStdString());
    const auto rows = SelectedRemoteRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if ((*it)->text(1) == "0")
            return; // a folder (or an empty file): the command stops here
        const std::string name = NameOf(*it);
        CheckSafeLocalName(name);
        FTPClient.Download(RemotePath() + name, folder + name, true, false);
        AppPrompts().OpenFile(folder + name, true);
    }
}

void TMainForm::SendFtpCommand() {
    if (!FTPClient.IsConnected() || !SessionFree())
        return;
    std::string line;
    if (!AppPrompts().Query("FTP Command", "FTP Command:", line))
        return;
    FTPClient.SendRawCommand(line);
    DisplayFTP();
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
