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
// A queue row: its image index, its texts' bytes exactly as stored, its identity.
constexpr int ImageIndex = Qt::UserRole + 3;
constexpr int Bytes = Qt::UserRole + 4;
constexpr int Id = Qt::UserRole + 5;

// The server's bytes of a remote row's name.
inline std::string RemoteName(const QTreeWidgetItem* item) {
    return item->data(0, NameBytes).toByteArray().toStdString();
}

// A queue row's identity.
inline uint64_t QueueId(const QTreeWidgetItem* item) {
    return item->data(0, Id).toULongLong();
}

} // namespace lumatrove::roles
