// The queue's list: a report list whose rows leave at the head as the queue runs, at a cost per
// row that stays the same while an accessibility bridge (a screen reader) is listening.
#pragma once

#include <QTreeWidget>

namespace lumatrove {

// Assistive technologies see it as a table of rows under the column headers; each cell keeps
// its interface while its row stays in the list, and removing a row frees only that row's.
class TQueueList : public QTreeWidget {
public:
    explicit TQueueList(QWidget* parent = nullptr);
    ~TQueueList() override;
};

} // namespace lumatrove
