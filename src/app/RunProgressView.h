#pragma once
// The queue run's progress in the window: the running entry's "Progress" cell, and the status
// bar's progress bar for the whole run, shown while a run goes and hidden when it ends.

#include "queue/TransferProgress.h"

#include <QString>

#include <cstdint>

class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumatrove {

class TRunProgressView {
public:
    // The column of the queue that shows the running entry's progress.
    static constexpr int Column = 6;

    TRunProgressView(QTreeWidget& queue, QProgressBar& bar) : Queue(queue), Bar(bar) {}

    void Started();
    void EntryStarted(uint64_t id);
    void Progress(uint64_t id, const TTransferSample& sample);
    // The entry `id` is done; its row leaves the queue next.
    void EntryDone(uint64_t id);
    void Ended();

private:
    QTreeWidgetItem* Row(uint64_t id) const;
    // The row's own text comes back once its transfer is no longer running.
    void RestoreRow();
    void ShowBar();

    QTreeWidget& Queue;
    QProgressBar& Bar;
    bool Running = false;
    int Done = 0;
    uint64_t Entry = 0;  // the running entry; 0 for none
    QString EntryText;   // its "Progress" cell before the run wrote there
    double Fraction = 0; // how much of the running entry is in place, when its size is known
};

} // namespace lumatrove
