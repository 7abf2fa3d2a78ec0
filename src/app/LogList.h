// The log list: an append-only list of coloured lines whose cost per line stays the same however
// long the log grows, also while an accessibility bridge (a screen reader) is listening.
#pragma once

#include <QListWidget>

namespace lumatrove {

class TLogList : public QListWidget {
public:
    explicit TLogList(QWidget* parent = nullptr);

    // Makes a line just added the selected one. The list scrolls to it and repaints once the
    // window next gets to it, so that a burst of lines is laid out once, not once per line.
    void SelectNewest(QListWidgetItem* item);
    // Puts the selected lines on the clipboard, in the log's order, one per line; the same as
    // Ctrl+C and the context menu's "Copy".
    void CopySelected();

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool SelectingNewest = false;
    bool BurstPending = false;
    bool ScrollOnShow = false;
};

// Makes assistive technologies see every TLogList through an interface whose lines keep their
// row for good (the log only grows), so adding a line never renumbers the earlier ones.
// Call once, before the first log list is shown.
void InstallLogListAccessibility();

} // namespace lumatrove
