#pragma once
// The queue run's progress in the window: the running entries' "Progress" cells (one, or one
// per connection of a run with several), and the status bar's progress bar for the whole
// run, shown while a run goes and hidden when it ends.

#include "queue/TransferProgress.h"

#include <QString>

#include <cstdint>
#include <map>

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
    // The entry `id` stopped without being done: its row shows its own text again.
    void EntryStopped(uint64_t id) { RestoreRow(id); }
    void Ended();

private:
    QTreeWidgetItem* Row(uint64_t id) const;
    // The row's own text comes back once its transfer is no longer running.
    void RestoreRow(uint64_t id);
    // `leaving`: rows still shown that are done.
    void ShowBar(int leaving = 0);

    struct TRunning {
        QString Text;        // its "Progress" cell before the run wrote there
        double Fraction = 0; // how much of it is in place, when its size is known
    };

    QTreeWidget& Queue;
    QProgressBar& Bar;
    bool Running = false;
    int Done = 0;
    std::map<uint64_t, TRunning> Entries; // the running entries
};

} // namespace lumatrove
