// The queue list shows the queue's rows in their order; each row keeps its texts' exact bytes
// and an identity that survives moving it.

#include "AppIcons.h"
#include "AppRules.h"
#include "ItemRoles.h"
#include "MainFrm.h"
#include "queue/SizeText.h"

#include <QTreeWidget>

namespace lumatrove {

namespace {
QString Stored(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
}

QueueEntry EntryOf(const QTreeWidgetItem* item) {
    QueueEntry entry;
    entry.ImageIndex = item->data(0, roles::ImageIndex).toInt();
    const QStringList texts = item->data(0, roles::Bytes).toStringList();
    for (qsizetype c = 0; c < texts.size(); ++c) {
        std::string bytes = QByteArray::fromBase64(texts[c].toLatin1()).toStdString();
        if (c == 0)
            entry.Caption = std::move(bytes);
        else
            entry.SubItems.push_back(std::move(bytes));
    }
    return entry;
}
} // namespace

QTreeWidgetItem* TMainForm::MakeQueueItem(const QueueEntry& entry, uint64_t id) {
    auto* item = new QTreeWidgetItem;
    QStringList stored{Stored(entry.Caption)};
    item->setText(0, DecodeName(entry.Caption));
    for (size_t c = 0; c < entry.SubItems.size(); ++c) {
        stored << Stored(entry.SubItems[c]);
        item->setText(static_cast<int>(c + 1), DecodeName(entry.SubItems[c]));
    }
    // The size as shown may say more than the stored text, which the queue file keeps; header
    // sorting still compares the stored text.
    const std::string size(entry.Column(ColSize));
    const std::string shown = QueueSizeShown(size, entry.Column(ColMethod));
    if (shown != size) {
        item->setText(1, DecodeName(shown));
        item->setData(1, roles::SortText, DecodeName(size));
    }
    if (!entry.SubItems.empty())
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, roles::Bytes, stored);
    item->setData(0, roles::ImageIndex, entry.ImageIndex);
    item->setData(0, roles::Id, QVariant::fromValue<qulonglong>(id));
    item->setIcon(0, QueueIcon(entry.ImageIndex));
    return item;
}

std::vector<QueueEntry> TMainForm::QueueRows() const {
    std::vector<QueueEntry> rows;
    for (int i = 0; i < Queue->topLevelItemCount(); ++i)
        rows.push_back(EntryOf(Queue->topLevelItem(i)));
    return rows;
}

void TMainForm::SetQueueRows(const std::vector<QueueEntry>& rows) {
    Queue->clear();
    for (const auto& row : rows)
        AppendQueueRow(row);
}

void TMainForm::AppendQueueRow(const QueueEntry& entry) {
    Queue->addTopLevelItem(MakeQueueItem(entry, NextQueueId++));
}

std::optional<TQueueHead> TMainForm::QueueHead() const {
    if (Queue->topLevelItemCount() == 0)
        return std::nullopt;
    const auto* head = Queue->topLevelItem(0);
    return TQueueHead{roles::QueueId(head), EntryOf(head)};
}

void TMainForm::RemoveQueueRow(uint64_t id) {
    for (int i = 0; i < Queue->topLevelItemCount(); ++i)
        if (roles::QueueId(Queue->topLevelItem(i)) == id) {
            delete Queue->takeTopLevelItem(i);
            return;
        }
}

void TMainForm::MoveSelectedRows(int step) {
    // A copy goes to the new place, then the row leaves its old place; the copy keeps the
    // row's identity but is neither selected nor current. Painting waits for both.
    Queue->setUpdatesEnabled(false);
    for (int i = Queue->topLevelItemCount() - 1; i >= 0; --i) {
        auto* item = Queue->topLevelItem(i);
        const int target = i + step;
        if (!item->isSelected() || target < 0 || target >= Queue->topLevelItemCount())
            continue;
        auto* copy = MakeQueueItem(EntryOf(item), roles::QueueId(item));
        Queue->insertTopLevelItem(step < 0 ? target : target + 1, copy);
        delete Queue->takeTopLevelItem(step < 0 ? i + 1 : i);
    }
    Queue->setUpdatesEnabled(true);
}

} // namespace lumatrove
