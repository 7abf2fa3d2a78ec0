// Commands that fill and edit the queue, and the start and end of a queue run.

#include "AppRules.h"
#include "ItemRoles.h"
#include "LocalRefresh.h"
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
} // namespace

std::vector<QTreeWidgetItem*> TMainForm::SelectedRemoteRows() const {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < FTPView->topLevelItemCount(); ++i)
        if (FTPView->topLevelItem(i)->isSelected())
            rows.push_back(FTPView->topLevelItem(i));
    return rows;
}

void TMainForm::UploadButtonClick() {
    if (!IsSessionConnected())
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
    if (!IsSessionConnected() || !SessionFree())
        return;
    const auto rows = SelectedRemoteRows();
    std::vector<std::string> names;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        names.push_back(roles::RemoteName(*it));
    // The texts as they stand now; the entries are made when the sizes have come.
    const std::string remote = RemotePath();
    const std::string local = WithTrailingSlash(LocalFolder());
    const std::string host = HostName->text().toStdString();
    auto ended = Ended();
    Session->Sizes(names, [=, this](std::vector<int64_t> sizes, std::exception_ptr failure) {
        for (size_t i = 0; i < sizes.size(); ++i)
            AppendQueueRow(MakeQueueEntry(
                "GET", names[i], QueueSizeText(sizes[i], TSizeTextKind::Transfer, Separator()),
                remote, local, host));
        ended(failure);
    });
}

void TMainForm::DeleteSelectedClick() {
    const auto rows = SelectedRemoteRows();
    if (rows.empty() || !SessionFree())
        return;
    std::vector<std::string> names;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        names.push_back(roles::RemoteName(*it));
    const std::string remote = RemotePath();
    const std::string host = HostName->text().toStdString();
    auto ended = Ended();
    Session->Sizes(names, [=, this](std::vector<int64_t> sizes, std::exception_ptr failure) {
        for (size_t i = 0; i < sizes.size(); ++i)
            // A folder answers SIZE with a refusal: that is how it is told from a file.
            AppendQueueRow(
                MakeQueueEntry(sizes[i] >= 0 ? "DEL" : "DDEL", names[i],
                               QueueSizeText(sizes[i], TSizeTextKind::Deletion, Separator()),
                               remote, "---", host));
        ended(failure);
    });
}

void TMainForm::MoveItemUp() {
    MoveSelectedRows(-1);
}
void TMainForm::MoveItemDown() {
    MoveSelectedRows(+1);
}

void TMainForm::RemoveFromQueue() {
    QueueModel->Remove(SelectedQueueIds());
}

// The queue changes under a question: a run removes its head while the window waits for the
// answer. So these commands note the entries' identities first and, after each answer, act
// on those entries where they are now, and on none that has gone.

void TMainForm::ClearEntireQueue() {
    const auto rows = QueueModel->Snapshot();
    if (rows.empty())
        return;
    std::vector<uint64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.Id);
    if (AppPrompts().Message("Confirm", "Are you sure you want to clear the queue content?",
                             TMsgIcon::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return;
    QueueModel->Remove(ids);
}

void TMainForm::ChangeDestinationPath() {
    std::vector<uint64_t> ids = SelectedQueueIds();
    std::reverse(ids.begin(), ids.end()); // asked from the bottom up
    for (uint64_t id : ids) {
        const auto row = QueueModel->Find(id);
        if (!row)
            continue;
        QueueEntry entry = row->Entry;
        std::string answer(entry.Column(ColDestination));
        if (!AppPrompts().Query("New Destination Path", "Destination path:", answer))
            continue;
        if (row->Method != TQueueMethod::Get && row->Method != TQueueMethod::Put)
            continue;
        entry.SubItems.resize(std::max<size_t>(entry.SubItems.size(), ColCount));
        // Local folders and remote folders both end with "/" on this system.
        entry.SubItems[ColDestination] = WithTrailingSlash(answer);
        QueueModel->Update(id, std::move(entry)); // nothing, when it has gone meanwhile
    }
}

void TMainForm::EnableTransferControls(bool enabled) {
    TransferAction->setEnabled(enabled);
    TransferMenuItem->setEnabled(enabled);
    TransferPopupItem->setEnabled(enabled);
}

void TMainForm::TransferButtonClick() {
    if (RunActive() || QueueModel->Size() == 0)
        return; // one run at a time; an empty queue changes nothing
    EnableTransferControls(false);
    // The run may write file after file into the folder the local list shows.
    LocalRefresh->Hold();
    Session->RunQueue(QueueModel, ProgramPaths.SettingsFile(), ProgramPaths.ExtensionList(),
                      [this](std::exception_ptr) { RunEnded(); });
}

void TMainForm::RunEnded() {
    // The run's own refresh has already been asked for on the session's side.
    EnableTransferControls(IsSessionConnected());
    LocalRefresh->Release();
}

} // namespace lumatrove
