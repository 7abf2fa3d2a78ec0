// Commands that fill and edit the queue, and the start and end of a queue run.

#include "AppRules.h"
#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "queue/SizeText.h"

#include <QAction>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

namespace lumatrove {

namespace {
std::string Separator() {
    return QLocale::system().groupSeparator().toStdString();
}
std::string RemoteNameOf(const QTreeWidgetItem* item) {
    return item->data(0, Qt::UserRole + 1).toByteArray().toStdString();
}
} // namespace

std::vector<QTreeWidgetItem*> TMainForm::SelectedRemoteRows() const {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < FTPView->topLevelItemCount(); ++i)
        if (FTPView->topLevelItem(i)->isSelected())
            rows.push_back(FTPView->topLevelItem(i));
    return rows;
}

void TMainForm::UploadButtonClick() {
    if (!FTPClient.IsConnected())
        return;
    auto rows = LocalList->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Last to first: one command queues the rows in the reverse of their order on screen.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::filesystem::path path = LocalModel->filePath(*it).toStdString();
        const bool folder = std::filesystem::is_directory(path);
        const int64_t bytes = folder ? 0 : static_cast<int64_t>(std::filesystem::file_size(path));
        AppendQueueRow(MakeQueueEntry("PUT", path.filename().string(),
                                      QueueSizeText(bytes, TSizeTextKind::Transfer, Separator()),
                                      WithTrailingSlash(path.parent_path().string()), RemotePath(),
                                      HostName->text().toStdString()));
    }
}

void TMainForm::DownloadButtonClick() {
    std::error_code ec;
    if (!std::filesystem::is_directory(LocalFolder(), ec))
        return; // no real folder to receive files
    if (!FTPClient.IsConnected() || !SessionFree())
        return;
    const auto rows = SelectedRemoteRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::string name = RemoteNameOf(*it);
        const int64_t bytes = FTPClient.GetRemoteSize(name);
        AppendQueueRow(MakeQueueEntry(
            "GET", name, QueueSizeText(bytes, TSizeTextKind::Transfer, Separator()), RemotePath(),
            WithTrailingSlash(LocalFolder()), HostName->text().toStdString()));
    }
}

void TMainForm::DeleteSelectedClick() {
    const auto rows = SelectedRemoteRows();
    if (!rows.empty() && !SessionFree())
        return;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::string name = RemoteNameOf(*it);
        const int64_t bytes = FTPClient.GetRemoteSize(name);
        // A folder answers SIZE with a refusal: that is how it is told from a file.
        AppendQueueRow(MakeQueueEntry(bytes >= 0 ? "DEL" : "DDEL", name,
                                      QueueSizeText(bytes, TSizeTextKind::Deletion, Separator()),
                                      RemotePath(), "---", HostName->text().toStdString()));
    }
}

void TMainForm::MoveItemUp() {
    MoveSelectedRows(-1);
}
void TMainForm::MoveItemDown() {
    MoveSelectedRows(+1);
}

void TMainForm::RemoveFromQueue() {
    for (int i = Queue->topLevelItemCount() - 1; i >= 0; --i)
        if (Queue->topLevelItem(i)->isSelected())
            delete Queue->takeTopLevelItem(i);
}

void TMainForm::ClearEntireQueue() {
    if (Queue->topLevelItemCount() == 0)
        return;
    if (AppPrompts().Message("Confirm", "Are you sure you want to clear the queue content?",
                             TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes)
        Queue->clear();
}

void TMainForm::ChangeDestinationPath() {
    for (int i = Queue->topLevelItemCount() - 1; i >= 0; --i) {
        auto* item = Queue->topLevelItem(i);
        if (!item->isSelected())
            continue;
        auto rows = QueueRows();
        QueueEntry entry = rows[static_cast<size_t>(i)];
        std::string answer(entry.Column(ColDestination));
        if (!AppPrompts().Query("New Destination Path", "Destination path:", answer))
            continue;
        const std::string method(entry.Column(ColMethod));
        if (method != "GET" && method != "PUT")
            continue;
        entry.SubItems.resize(std::max<size_t>(entry.SubItems.size(), ColCount));
        // Local folders and remote folders both end with "/" on this system.
        entry.SubItems[ColDestination] = WithTrailingSlash(answer);
        const uint64_t id = item->data(0, Qt::UserRole + 5).toULongLong();
        const bool selected = item->isSelected();
        delete Queue->takeTopLevelItem(i);
        auto* replaced = MakeQueueItem(entry, id);
        Queue->insertTopLevelItem(i, replaced);
        replaced->setSelected(selected);
    }
}

void TMainForm::EnableTransferControls(bool enabled) {
    TransferAction->setEnabled(enabled);
    TransferMenuItem->setEnabled(enabled);
    TransferPopupItem->setEnabled(enabled);
}

void TMainForm::TransferButtonClick() {
    if (Worker || Queue->topLevelItemCount() == 0)
        return; // one run at a time; an empty queue changes nothing
    QueueRunActive = true;
    EnableTransferControls(false);
    Worker = std::make_unique<TTransferThread>(
        FTPClient, *TransferHost, ProgramPaths.SettingsFile(), ProgramPaths.ExtensionList());
    Worker->Start();
}

void TMainForm::RunEnded() {
    if (Worker) {
        Worker->Join();
        Worker.reset();
    }
    QueueRunActive = false;
    if (!Closing && FTPClient.IsConnected()) {
        try {
            DisplayFTP();
        } catch (const std::exception&) {
            // The refresh that ends a run fails quietly; the commands come back all the same.
        }
    }
    EnableTransferControls(FTPClient.IsConnected());
}

} // namespace lumatrove
