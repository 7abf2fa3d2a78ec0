// The queue list shows the queue model's entries in their order; the queue's commands edit the
// model, and the list follows it.

#include "ItemRoles.h"
#include "MainFrm.h"
#include "QueueMirror.h"

#include <QMetaObject>
#include <QTreeWidget>
#include <algorithm>
#include <thread>

namespace lumatrove {

void TMainForm::BindQueue() {
    QueueView = std::make_unique<TQueueMirror>(*Queue, *QueueModel);
    // A change made here is shown at once. One made by the run is shown on this thread in its
    // turn among the run's other calls, so that a finished entry's row stays until its last
    // progress has been shown. What crosses over is plain values, one call per entry.
    QueueModel->SetObserver(
        [this, windowThread = std::this_thread::get_id()](const TQueueChange& change) {
            if (std::this_thread::get_id() == windowThread) {
                QueueView->Refresh();
                return;
            }
            auto post = [this, kind = change.Kind](uint64_t id) {
                QMetaObject::invokeMethod(
                    this,
                    [this, kind, id] {
                        QueueView->Show({kind, {id}});
                    },
                    Qt::QueuedConnection);
            };
            if (change.Ids.empty())
                post(0);
            for (uint64_t id : change.Ids)
                post(id);
        });
}

std::vector<QueueEntry> TMainForm::QueueRows() const {
    return QueueModel->Entries();
}

void TMainForm::SetQueueRows(const std::vector<QueueEntry>& rows) {
    QueueModel->Replace(rows);
}

void TMainForm::AppendQueueRow(const QueueEntry& entry) {
    QueueModel->Add(entry);
}

void TMainForm::AppendQueueRows(const std::vector<QueueEntry>& entries) {
    QueueModel->AddAll(entries);
}

std::vector<uint64_t> TMainForm::SelectedQueueIds() const {
    std::vector<uint64_t> ids;
    for (int i = 0; i < Queue->topLevelItemCount(); ++i)
        if (Queue->topLevelItem(i)->isSelected())
            ids.push_back(roles::QueueId(Queue->topLevelItem(i)));
    return ids;
}

void TMainForm::MoveSelectedRows(int step) {
    const std::vector<uint64_t> selected = SelectedQueueIds();
    // Painting waits for the whole move. A row that moved is no longer selected; the others
    // keep their selection.
    Queue->setUpdatesEnabled(false);
    const std::vector<uint64_t> moved = QueueModel->Move(selected, step);
    for (int i = 0; i < Queue->topLevelItemCount(); ++i) {
        auto* item = Queue->topLevelItem(i);
        const uint64_t id = roles::QueueId(item);
        item->setSelected(std::count(selected.begin(), selected.end(), id) > 0 &&
                          std::count(moved.begin(), moved.end(), id) == 0);
    }
    Queue->setUpdatesEnabled(true);
}

} // namespace lumatrove
