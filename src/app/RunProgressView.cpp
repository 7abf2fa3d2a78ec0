#include "RunProgressView.h"

#include "ItemRoles.h"

#include <algorithm>

#include <QProgressBar>
#include <QTreeWidget>

namespace lumatrove {

namespace {
// The bar counts each entry in this many steps, so that a large file moves it too.
constexpr int StepsPerEntry = 1000;
} // namespace

void TRunProgressView::Started() {
    Running = true;
    Done = 0;
    Entries.clear();
    ShowBar();
}

void TRunProgressView::EntryStarted(uint64_t id) {
    RestoreRow(id); // carried on after a reconnect: started again
    TRunning& entry = Entries[id];
    if (auto* row = Row(id))
        entry.Text = row->text(Column);
    ShowBar();
}

void TRunProgressView::Progress(uint64_t id, const TTransferSample& sample) {
    const auto entry = Entries.find(id);
    if (!Running || entry == Entries.end())
        return;
    if (auto* row = Row(id)) {
        row->setText(Column, QString::fromStdString(ProgressText(sample)));
        // The column widens to the progress text, never narrows, so that it does not jitter.
        const QAbstractItemView* view = &Queue; // the tree view's own width rule, public here
        Queue.setColumnWidth(Column,
                             std::max(Queue.columnWidth(Column), view->sizeHintForColumn(Column)));
    }
    entry->second.Fraction =
        sample.Total > 0 ? static_cast<double>(sample.Done) / static_cast<double>(sample.Total) : 0;
    ShowBar();
}

void TRunProgressView::EntryDone(uint64_t id) {
    if (!Running)
        return;
    Entries.erase(id);
    ++Done;
    // Its row leaves the queue right after this: it is counted as done, not as left to do.
    ShowBar(Row(id) ? 1 : 0);
}

void TRunProgressView::Ended() {
    for (const auto& entry : Entries)
        if (auto* row = Row(entry.first))
            row->setText(Column, entry.second.Text);
    Entries.clear();
    Running = false;
    Bar.hide();
}

QTreeWidgetItem* TRunProgressView::Row(uint64_t id) const {
    // A running entry is near the head, unless the user moved rows above it.
    for (int i = 0; i < Queue.topLevelItemCount(); ++i)
        if (roles::QueueId(Queue.topLevelItem(i)) == id)
            return Queue.topLevelItem(i);
    return nullptr;
}

void TRunProgressView::RestoreRow(uint64_t id) {
    const auto entry = Entries.find(id);
    if (entry == Entries.end())
        return;
    if (auto* row = Row(id))
        row->setText(Column, entry->second.Text);
    Entries.erase(entry);
}

void TRunProgressView::ShowBar(int leaving) {
    if (!Running)
        return;
    // Rows added while the run goes join it; the entries running are among the rows left.
    const int total = Done + Queue.topLevelItemCount() - leaving;
    double moving = 0;
    for (const auto& entry : Entries)
        moving += std::min(entry.second.Fraction, 1.0);
    Bar.setRange(0, std::max(total, 1) * StepsPerEntry);
    Bar.setValue(std::min(total * StepsPerEntry,
                          Done * StepsPerEntry + static_cast<int>(moving * (StepsPerEntry - 1))));
    Bar.setFormat(QString("%1 of %2 files").arg(Done).arg(total));
    Bar.setTextVisible(true);
    Bar.show();
}

} // namespace lumatrove
