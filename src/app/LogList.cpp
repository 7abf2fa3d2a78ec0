#include "LogList.h"

#include "AccessibleFactory.h"
#include "AccessiblePart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

namespace lumatrove {

namespace {

void NotifyRow(QListWidget* list, QAccessible::Event kind, int row) {
    QAccessibleEvent event(list, kind);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// One line of the log as assistive technologies see it: a list item named by its text.
class TLogLineAccessible : public TAccessiblePart<QListWidget> {
public:
    TLogLineAccessible(QListWidget* list, int row) : TAccessiblePart(list), Row(row) {}

    bool isValid() const override { return List && Row < List->count(); }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? List->item(Row)->text() : QString();
    }
    QRect rect() const override {
        if (!isValid() || List->isHidden())
            return {};
        const QRect r = List->visualItemRect(List->item(Row));
        return {List->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selected = List->item(Row)->isSelected();
        s.focused = List->hasFocus() && List->currentRow() == Row;
        s.invisible = !List->isVisible();
        return s;
    }

    const int Row;
};

class TLogListAccessible : public QAccessibleWidget {
public:
    explicit TLogListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~TLogListAccessible() override {
        for (const QAccessible::Id id : std::as_const(Lines))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Lines are selected as in other lists: a range with Shift, one more with Ctrl.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = true;
        s.extSelectable = true;
        return s;
    }
    int childCount() const override { return List()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= List()->count())
            return nullptr;
        return KeptPart(Lines, index, [&] { return new TLogLineAccessible(List(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::ListItem)
            return -1;
        const auto* line = static_cast<const TLogLineAccessible*>(child);
        return line->List == List() && line->isValid() ? line->Row : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QListWidgetItem* item =
            List()->itemAt(List()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item ? child(List()->row(item)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return List()->hasFocus() ? child(List()->currentRow()) : nullptr;
    }

private:
    QListWidget* List() const { return static_cast<QListWidget*>(widget()); }

    // Row to the line's registered interface, made when first asked for. Rows never move.
    mutable QHash<int, QAccessible::Id> Lines;
};

} // namespace

TLogList::TLogList(QWidget* parent) : QListWidget(parent) {
    UseAccessibleInterface<TLogList, TLogListAccessible>(this);
    // Several lines can be selected, to be copied together.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* copy = new QAction("Copy", this);
    copy->setObjectName("LogCopyAction");
    connect(copy, &QAction::triggered, this, &TLogList::CopySelected);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TLogList::CopySelected() {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : std::as_const(rows))
        lines.push_back(item(row)->text());
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join('\n'));
}

void TLogList::keyPressEvent(QKeyEvent* event) {
    // The list's own Ctrl+C copies the current line alone.
    if (event == QKeySequence::Copy) {
        CopySelected();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The list view's own versions ask for the line's place in the laid-out view before they tell
// assistive technologies, which lays every line out again: a cost that grows with the log. The
// log has one column, no hidden rows and no sorting, so a line's row is its place.
void TLogList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (QAccessible::isActive()) {
        if (const QModelIndex row = selected.indexes().value(0); row.isValid())
            NotifyRow(this, QAccessible::SelectionAdd, row.row());
        if (const QModelIndex row = deselected.indexes().value(0); row.isValid())
            NotifyRow(this, QAccessible::SelectionRemove, row.row());
    }
    // Repainting the lines whose selection changed needs their places too; a new line is
    // painted with the rest of its burst.
    if (!SelectingNewest)
        QAbstractItemView::selectionChanged(selected, deselected);
}

void TLogList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (QAccessible::isActive() && current.isValid() && hasFocus())
        NotifyRow(this, QAccessible::Focus, current.row());
    // The view's own handling scrolls to the new current line and repaints it, each of which
    // lays out every line first. Log lines are not edited, so nothing else is lost.
    if (!SelectingNewest)
        QAbstractItemView::currentChanged(current, previous);
}

void TLogList::SelectNewest(QListWidgetItem* item) {
    SelectingNewest = true;
    // The new line alone, whatever lines the user had selected.
    setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    SelectingNewest = false;
    if (!BurstPending) {
        BurstPending = true;
        QTimer::singleShot(0, this, [this] {
            BurstPending = false;
            if (!isVisible()) {
                ScrollOnShow = true;
                return;
            }
            scrollToBottom();
            viewport()->update();
        });
    }
}

void TLogList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    if (ScrollOnShow) {
        ScrollOnShow = false;
        scrollToBottom();
    }
}

void InstallLogListAccessibility() {
    InstallAccessibleFactory<MakeAccessible<TLogList, TLogListAccessible>>();
}

} // namespace lumatrove
