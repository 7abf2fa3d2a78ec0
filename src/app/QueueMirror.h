#pragma once
// The queue's list as a view of the queue model: each row shows one entry and carries its
// identity; the model's order is the list's.

#include "queue/QueueModel.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class QTreeWidget;
class QTreeWidgetItem;

namespace lumatrove {

class TQueueMirror {
public:
    TQueueMirror(QTreeWidget& list, const TQueueModel& model) : List(list), Model(model) {}

    // Makes the list show the model as it is now. Rows that left the model leave the list, new
    // entries get new rows, changed texts are shown anew; a row that stays keeps its item, so
    // its selection and its "Progress" cell stay with it unless it has to move.
    void Refresh();
    // Shows a change the model announced, possibly after later ones: rows that left go; any
    // other change reads the model again.
    void Show(const TQueueChange& change);

private:
    void Fill(QTreeWidgetItem* item, const TQueuedEntry& row);
    // A failed entry's row: a red icon, and its error as the row's tooltip.
    static void ShowState(QTreeWidgetItem* item, const TQueuedEntry& row);
    QTreeWidgetItem* Row(uint64_t id) const;
    void RemoveRows(const std::function<bool(uint64_t id)>& leaves);

    QTreeWidget& List;
    const TQueueModel& Model;
    std::unordered_map<uint64_t, QueueEntry> Shown; // the texts each row shows
};

} // namespace lumatrove
