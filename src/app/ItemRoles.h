#pragma once
// What the window's lists keep with a row beside the texts they show. One table, so that no
// two lists' rows mean different things by the same number.

#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

namespace lumatrove::roles {

// A remote row: the server's bytes of the name, kept beside the decoded text shown.
constexpr int NameBytes = Qt::UserRole + 1;
// A log line: the colour it is drawn in.
constexpr int Colour = Qt::UserRole + 2;
// A queue row: its entry's identity in the queue model, which holds the entry's bytes.
// (UserRole + 3 and + 4 are no longer used.)
constexpr int Id = Qt::UserRole + 5;
// A remote row: the size the server gave, -1 for none.
constexpr int Size = Qt::UserRole + 6;
// Any list's cell: the text a header click compares, where it is not the text shown.
constexpr int SortText = Qt::UserRole + 7;

// The server's bytes of a remote row's name.
inline std::string RemoteName(const QTreeWidgetItem* item) {
    return item->data(0, NameBytes).toByteArray().toStdString();
}

// The size the server gave for a remote row, -1 for none.
inline int64_t RemoteSize(const QTreeWidgetItem* item) {
    const QVariant size = item->data(0, Size);
    return size.isValid() ? size.toLongLong() : -1;
}

// The text a header click compares in `column`.
inline QString ComparedText(const QTreeWidgetItem* item, int column) {
    const QVariant text = item->data(column, SortText);
    return text.isValid() ? text.toString() : item->text(column);
}

// A queue row's identity.
inline uint64_t QueueId(const QTreeWidgetItem* item) {
    return item->data(0, Id).toULongLong();
}

} // namespace lumatrove::roles
