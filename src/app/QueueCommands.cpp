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
    for (int i = Queue->topLevelItemCount() - 1; i >= 0; --i)
        if (Queue->topLevelItem(i)->isSelected())
            delete Queue->takeTopLevelItem(i);
}

namespace {
int RowOf(const QTreeWidget* queue, uint64_t id) {
    for (int i = 0; i < queue->topLevelItemCount(); ++i)
        if (roles::QueueId(queue->topLevelItem(i)) == id)
            return i;
    return -1;
}
} // namespace

// The queue changes under a question: a run removes its head while the window waits for the
// answer. So these commands note the entries' identities first and, after each answer, act
// on those entries where they are now, and on none that has gone.

void TMainForm::ClearEntireQueue() {
    if (Queue->topLevelItemCount() == 0)
        return;
    std::vector<uint64_t> ids;
    for (int i = 0; i < Queue->topLevelItemCount(); ++i)
        ids.push_back(roles::QueueId(Queue->topLevelItem(i)));
    if (AppPrompts().Message("Confirm", "Are you sure you want to clear the queue content?",
                             TMsgIcon::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return;
    for (uint64_t id : ids)
        RemoveQueueRow(id);
}

void TMainForm::ChangeDestinationPath() {
    std::vector<uint64_t> ids;
    for (int i = Queue->topLevelItemCount() - 1; i >= 0; --i)
        if (Queue->topLevelItem(i)->isSelected())
            ids.push_back(roles::QueueId(Queue->topLevelItem(i)));
    for (uint64_t id : ids) {
        int row = RowOf(Queue, id);
        if (row < 0)
            continue;
        QueueEntry entry = QueueRows()[static_cast<size_t>(row)];
        std::string answer(entry.Column(ColDestination));
        if (!AppPrompts().Query("New Destination Path", "Destination path:", answer))
            continue;
        const std::string method(entry.Column(ColMethod));
        row = RowOf(Queue, id);
        if (row < 0 || (method != "GET" && method != "PUT"))
            continue;
        entry.SubItems.resize(std::max<size_t>(entry.SubItems.size(), ColCount));
        // Local folders and remote folders both end with "/" on this system.
        entry.SubItems[ColDestination] = WithTrailingSlash(answer);
        const bool selected = Queue->topLevelItem(row)->isSelected();
        delete Queue->takeTopLevelItem(row);
        auto* replaced = MakeQueueItem(entry, id);
        Queue->insertTopLevelItem(row, replaced);
        replaced->setSelected(selected);
    }
}

void TMainForm::EnableTransferControls(bool enabled) {
    TransferAction->setEnabled(enabled);
    TransferMenuItem->setEnabled(enabled);
    TransferPopupItem->setEnabled(enabled);
}

void TMainForm::TransferButtonClick() {
    if (RunActive() || Queue->topLevelItemCount() == 0)
        return; // one run at a time; an empty queue changes nothing
    EnableTransferControls(false);
    // The run may write file after file into the folder the local list shows.
    LocalRefresh->Hold();
    Session->RunQueue(ProgramPaths.SettingsFile(), ProgramPaths.ExtensionList(),
                      [this](std::exception_ptr) { RunEnded(); });
}

void TMainForm::RunEnded() {
    // The run's own refresh has already been asked for on the session's side.
    EnableTransferControls(IsSessionConnected());
    LocalRefresh->Release();
}

} // namespace lumatrove
