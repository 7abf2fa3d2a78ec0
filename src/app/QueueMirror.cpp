/*
 * Keeps a QTreeWidget in step with the queue model by comparing each row against a per-id copy of
 * the texts it last showed. Refresh takes a snapshot, drops rows whose ids left the model, then
 * walks the snapshot in order, reusing an item found further down the list or creating a new one.
 * It refills only the rows whose entry differs from Shown. Show handles announced changes:
 * removals delete rows directly, state changes redo only icon and tooltip, and any other change
 * falls back to Refresh.
 */
#include "QueueMirror.h"

#include "AppIcons.h"
#include "AppRules.h"
#include "ItemRoles.h"
#include "queue/SizeText.h"

#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>

namespace lumatrove {

void TQueueMirror::Fill(QTreeWidgetItem* item, const TQueuedEntry& row) {
    const QueueEntry& entry = row.Entry;
    // A row has as many columns as its entry has texts; texts an entry no longer has are
    // emptied.
    const auto before = Shown.find(row.Id);
    // This counts the texts filled last time, so columns the entry no longer has get cleared: with
    // 5 texts before and 3 now, the loop runs over c = 0..4 and empties columns 4 and 5.
    const size_t had = before == Shown.end() ? 0 : before->second.SubItems.size();
    item->setText(0, DecodeName(entry.Caption));
    for (size_t c = 0; c < std::max(entry.SubItems.size(), had); ++c)
        item->setText(static_cast<int>(c + 1),
                      c < entry.SubItems.size() ? DecodeName(entry.SubItems[c]) : QString());
    // The size as shown may say more than the stored text, which the queue file keeps; header
    // sorting still compares the stored text.
    const std::string size(entry.Column(ColSize));
    const std::string shown = QueueSizeShown(size, entry.Column(ColMethod));
    // When the shown size differs, column 1 gets the longer text and SortText keeps the stored
    // one; otherwise the role is cleared so a sort text from an earlier fill does not linger.
    if (shown != size) {
        item->setText(1, DecodeName(shown));
        item->setData(1, roles::SortText, DecodeName(size));
    } else {
        item->setData(1, roles::SortText, QVariant());
    }
    if (!entry.SubItems.empty())
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // The id stored here is what Row, RemoveRows and Refresh match rows by.
    item->setData(0, roles::Id, QVariant::fromValue<qulonglong>(row.Id));
    ShowState(item, row);
    // Recorded last, so Refresh skips this row until its entry changes.
    Shown[row.Id] = entry;
}

void TQueueMirror::ShowState(QTreeWidgetItem* item, const TQueuedEntry& row) {
    const bool failed = row.State == TQueueState::Failed;
    item->setIcon(0, failed ? FailedIcon() : QueueIcon(row.Entry.ImageIndex));
    const QString tip = failed ? DecodeName(row.Error).trimmed() : QString();
    for (int c = 0; c < item->columnCount(); ++c)
        item->setToolTip(c, tip);
}

// This is a linear scan of the top-level rows and returns nullptr when no row carries the id.
QTreeWidgetItem* TQueueMirror::Row(uint64_t id) const {
    for (int i = 0; i < List.topLevelItemCount(); ++i)
        if (roles::QueueId(List.topLevelItem(i)) == id)
            return List.topLevelItem(i);
    return nullptr;
}

void TQueueMirror::RemoveRows(const std::function<bool(uint64_t id)>& leaves) {
    // The loop walks from the end so that taking a row does not shift the indices still to be
    // checked.
    for (int i = List.topLevelItemCount() - 1; i >= 0; --i) {
        const uint64_t id = roles::QueueId(List.topLevelItem(i));
        if (leaves(id)) {
            // Forgetting the shown texts makes a row that later returns with this id get filled
            // afresh.
            Shown.erase(id);
            delete List.takeTopLevelItem(i);
        }
    }
}

void TQueueMirror::Show(const TQueueChange& change) {
    switch (change.Kind) {
    case TQueueChange::TKind::Removed:
        RemoveRows([&](uint64_t id) {
            return std::find(change.Ids.begin(), change.Ids.end(), id) != change.Ids.end();
        });
        break;
    case TQueueChange::TKind::State:
        for (uint64_t id : change.Ids) {
            QTreeWidgetItem* item = Row(id);
            const auto row = Model.Find(id);
            // A row missing from the list or the model is skipped; only its icon and tooltip
            // change, and its texts are not rechecked.
            if (item && row)
                ShowState(item, *row);
        }
        break;
    case TQueueChange::TKind::Changed:
        Refresh();
        break;
    }
}

void TQueueMirror::Refresh() {
    const std::vector<TQueuedEntry> rows = Model.Snapshot();
    std::unordered_set<uint64_t> wanted;
    for (const auto& row : rows)
        wanted.insert(row.Id);

    // The current painting state is restored afterwards, so a caller that had already turned
    // updates off keeps them off.
    const bool painting = List.updatesEnabled();
    List.setUpdatesEnabled(false);
    RemoveRows([&](uint64_t id) { return !wanted.contains(id); });
    // Every row left is wanted somewhere: each place takes its entry's row from further down,
    // or a new one.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int place = static_cast<int>(i);
        QTreeWidgetItem* item = List.topLevelItem(place);
        // For example, with the list at [A,B,C] and the snapshot at [B,A,C], place 0 holds A, so B
        // is taken from index 1 and put at 0; A and C then already sit at their places.
        if (!item || roles::QueueId(item) != rows[i].Id) {
            item = nullptr;
            for (int j = place + 1; j < List.topLevelItemCount(); ++j)
                if (roles::QueueId(List.topLevelItem(j)) == rows[i].Id) {
                    item = List.takeTopLevelItem(j);
                    break;
                }
            if (!item) {
                item = new QTreeWidgetItem;
                // A new item shows nothing yet, so any recorded texts for this id are dropped and
                // the check below fills it.
                Shown.erase(rows[i].Id);
            }
            List.insertTopLevelItem(place, item);
        }
        const auto shown = Shown.find(rows[i].Id);
        if (shown == Shown.end() || shown->second != rows[i].Entry)
            Fill(item, rows[i]);
    }
    List.setUpdatesEnabled(painting);
}

} // namespace lumatrove
