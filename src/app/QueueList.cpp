// The queue list shows the queue's rows in their order.

#include "AppIcons.h"
#include "MainFrm.h"

#include <QTreeWidget>

namespace lumatrove {

namespace {
constexpr int ImageIndexRole = Qt::UserRole + 3;
constexpr int BytesRole = Qt::UserRole + 4; // the texts' bytes, exactly as stored
} // namespace

std::vector<QueueEntry> TMainForm::QueueRows() const {
    std::vector<QueueEntry> rows;
    for (int i = 0; i < Queue->topLevelItemCount(); ++i) {
        const auto* item = Queue->topLevelItem(i);
        QueueEntry entry;
        entry.ImageIndex = item->data(0, ImageIndexRole).toInt();
        const QStringList texts = item->data(0, BytesRole).toStringList();
        const QList<QByteArray> bytes = [&] {
            QList<QByteArray> out;
            for (const auto& t : texts)
                out.push_back(QByteArray::fromBase64(t.toLatin1()));
            return out;
        }();
        entry.Caption = bytes.value(0).toStdString();
        for (qsizetype c = 1; c < bytes.size(); ++c)
            entry.SubItems.push_back(bytes[c].toStdString());
        rows.push_back(std::move(entry));
    }
    return rows;
}

void TMainForm::SetQueueRows(const std::vector<QueueEntry>& rows) {
    Queue->clear();
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(Queue);
        QStringList stored{QString::fromLatin1(QByteArray::fromStdString(row.Caption).toBase64())};
        item->setText(0, QString::fromLocal8Bit(row.Caption.c_str()));
        for (size_t c = 0; c < row.SubItems.size(); ++c) {
            stored << QString::fromLatin1(QByteArray::fromStdString(row.SubItems[c]).toBase64());
            item->setText(static_cast<int>(c + 1), QString::fromLocal8Bit(row.SubItems[c].c_str()));
        }
        item->setData(0, BytesRole, stored);
        item->setData(0, ImageIndexRole, row.ImageIndex);
        item->setIcon(0, QueueIcon(row.ImageIndex));
    }
}

} // namespace lumatrove
