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
    Entry = 0;
    Fraction = 0;
    ShowBar();
}

void TRunProgressView::EntryStarted(uint64_t id) {
    RestoreRow();
    Entry = id;
    Fraction = 0;
    if (auto* row = Row(id))
        EntryText = row->text(Column);
    ShowBar();
}

void TRunProgressView::Progress(uint64_t id, const TTransferSample& sample) {
    if (!Running || id != Entry)
        return;
    if (auto* row = Row(id)) {
        row->setText(Column, QString::fromStdString(ProgressText(sample)));
        // The column widens to the progress text, never narrows, so that it does not jitter.
        const QAbstractItemView* view = &Queue; // the tree view's own width rule, public here
        Queue.setColumnWidth(Column,
                             std::max(Queue.columnWidth(Column), view->sizeHintForColumn(Column)));
    }
    Fraction =
        sample.Total > 0 ? static_cast<double>(sample.Done) / static_cast<double>(sample.Total) : 0;
    ShowBar();
}

void TRunProgressView::EntryDone(uint64_t id) {
    if (!Running)
        return;
    if (id == Entry) {
        Entry = 0;
        Fraction = 0;
    }
    ++Done;
    ShowBar();
}

void TRunProgressView::Ended() {
    RestoreRow();
    Running = false;
    Entry = 0;
    Bar.hide();
}

QTreeWidgetItem* TRunProgressView::Row(uint64_t id) const {
    // The running entry is the head, unless the user moved rows above it.
    for (int i = 0; i < Queue.topLevelItemCount(); ++i)
        if (roles::QueueId(Queue.topLevelItem(i)) == id)
            return Queue.topLevelItem(i);
    return nullptr;
}

void TRunProgressView::RestoreRow() {
    if (Entry == 0)
        return;
    if (auto* row = Row(Entry))
        row->setText(Column, EntryText);
    EntryText.clear();
}

void TRunProgressView::ShowBar() {
    if (!Running)
        return;
    // Rows added while the run goes join it; the entry running is one of the rows left.
    const int total = Done + Queue.topLevelItemCount();
    Bar.setRange(0, std::max(total, 1) * StepsPerEntry);
    Bar.setValue(Done * StepsPerEntry +
                 static_cast<int>(std::min(Fraction, 1.0) * (StepsPerEntry - 1)));
    Bar.setFormat(QString("%1 of %2 files").arg(Done).arg(total));
    Bar.setTextVisible(true);
    Bar.show();
}

} // namespace lumatrove
