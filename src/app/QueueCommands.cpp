// Commands that fill and edit the queue, and the start and end of a queue run.

#include "AppRules.h"
#include "ItemRoles.h"
#include "LocalRefresh.h"
#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "queue/FolderEntries.h"
#include "queue/SizeText.h"

#include <QAction>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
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

QString FoundText(const TWalkProgress& found) {
    return QString("Found %1 folders, %2 files").arg(found.Folders).arg(found.Files);
}

// The entries of a walked folder on top of what is queued already.
void Append(std::vector<QueueEntry>& entries, std::vector<QueueEntry> more) {
    entries.insert(entries.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
}
} // namespace

void TMainForm::QueueWalked(
    std::vector<TFolderWalkRequest> folders,
    std::function<std::vector<QueueEntry>(const std::vector<TFolderWalkResult>&)> entries) {
    WalkActive = true;
    StatusPanels[2]->setText(FoundText({}));
    auto ended = Ended();
    Session->WalkFolders(
        std::move(folders),
        [this](const TWalkProgress& found) { StatusPanels[2]->setText(FoundText(found)); },
        [this, ended, entries = std::move(entries)](std::vector<TFolderWalkResult> results,
                                                    std::exception_ptr failure) {
            WalkActive = false;
            for (const auto& result : results)
                for (const auto& warning : result.Walk.Warnings)
                    AddLogLine(warning, logcolor::Maroon);
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const EWalkCancelled& e) {
                    // The user's own choice: said in the log, not in a message box.
                    StatusPanels[2]->setText(QString::fromStdString(e.what()));
                    AddLogLine(e.what(), logcolor::Maroon);
                    failure = nullptr;
                } catch (...) {
                }
                ended(failure);
                return;
            }
            try {
                // A file may have gone since it was chosen: its size cannot be read.
                AppendQueueRows(entries(results));
            } catch (...) {
                failure = std::current_exception();
            }
            ended(failure);
        });
}

void TMainForm::CancelFolderWalk() {
    if (WalkActive)
        Session->CancelWalk();
}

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
    std::vector<std::filesystem::path> paths;
    std::vector<TFolderWalkRequest> walks;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        paths.push_back(LocalModel->filePath(*it).toStdString());
        if (std::filesystem::is_directory(paths.back()))
            walks.push_back({paths.back().string(), false});
    }
    const std::string remote = RemotePath();
    const std::string host = HostName->text().toStdString();
    // A folder brings what it holds; `walked` has one result per folder, in order.
    const auto entries = [=](const std::vector<TFolderWalkResult>& walked) {
        std::vector<QueueEntry> made;
        size_t next = 0;
        for (const auto& path : paths) {
            const std::string source = WithTrailingSlash(path.parent_path().string());
            if (next < walked.size() && std::filesystem::is_directory(path)) {
                Append(made,
                       TransferEntries(
                           "PUT", {path.filename().string(), source, remote, host, Separator()},
                           walked[next++].Walk.Items));
                continue;
            }
            const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
            made.push_back(MakeQueueEntry(
                "PUT", path.filename().string(),
                QueueSizeText(bytes, TSizeTextKind::Transfer, Separator()), source, remote, host));
        }
        return made;
    };
    if (walks.empty()) {
        AppendQueueRows(entries({}));
        return;
    }
    if (SessionFree())
        QueueWalked(std::move(walks), entries);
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
    QueueRemote(names, [=](const std::string& name, int64_t size, const TWalkResult* walked) {
        if (walked)
            return TransferEntries("GET", {name, remote, local, host, Separator()}, walked->Items);
        return std::vector<QueueEntry>{
            MakeQueueEntry("GET", name, QueueSizeText(size, TSizeTextKind::Transfer, Separator()),
                           remote, local, host)};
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
    QueueRemote(
        names,
        [=](const std::string& name, int64_t size, const TWalkResult* walked) {
            // A link to a folder is removed by itself; its target stays.
            if (walked && walked->TopIsLink)
                return std::vector<QueueEntry>{MakeQueueEntry(
                    "DEL", name, QueueSizeText(-1, TSizeTextKind::Deletion, Separator()), remote,
                    "---", host)};
            if (walked)
                return DeletionEntries({name, remote, "---", host, Separator()}, walked->Items);
            // A name whose size the server gave is a file; one it would not enter is queued as a
            // file all the same, and its refusal shows when the run reaches it.
            return std::vector<QueueEntry>{MakeQueueEntry(
                size >= 0 ? "DEL" : "DDEL", name,
                QueueSizeText(size, TSizeTextKind::Deletion, Separator()), remote, "---", host)};
        },
        true);
}

void TMainForm::QueueRemote(
    std::vector<std::string> names,
    std::function<std::vector<QueueEntry>(const std::string&, int64_t, const TWalkResult*)>
        entriesFor,
    bool deletion) {
    const std::string remote = RemotePath();
    auto ended = Ended();
    Session->Sizes(names, [=, this](std::vector<int64_t> sizes, std::exception_ptr failure) {
        // A folder answers SIZE with a refusal: those names are walked, when the server lets
        // us into them.
        std::vector<TFolderWalkRequest> walks;
        for (size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] < 0)
                walks.push_back({remote + names[i], true, true, deletion});
        const auto entries = [=](const std::vector<TFolderWalkResult>& walked) {
            std::vector<QueueEntry> made;
            size_t next = 0;
            for (size_t i = 0; i < sizes.size(); ++i) {
                const TWalkResult* walk = nullptr;
                if (sizes[i] < 0 && next < walked.size()) {
                    if (walked[next].IsFolder)
                        walk = &walked[next].Walk;
                    ++next;
                }
                Append(made, entriesFor(names[i], sizes[i], walk));
            }
            return made;
        };
        if (failure || walks.empty()) {
            AppendQueueRows(entries({}));
            ended(failure);
            return;
        }
        ended(nullptr);
        QueueWalked(std::move(walks), entries);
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
