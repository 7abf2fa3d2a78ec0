/*
 * Overrides only the size column's alignment and display text, writing file sizes with
 * ListSizeText and the system's group separator; folders, other roles and other columns fall back
 * to QFileSystemModel.
 */
#include "LocalFileModel.h"

#include "queue/SizeText.h"

#include <QLocale>

namespace lumatrove {

namespace {
constexpr int SizeColumn = 1;
}

QVariant TLocalFileModel::data(const QModelIndex& index, int role) const {
    if (index.column() != SizeColumn)
        return QFileSystemModel::data(index, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || isDir(index))
        return QFileSystemModel::data(index, role);
    const std::string separator = QLocale::system().groupSeparator().toStdString();
    return QString::fromStdString(ListSizeText(size(index), separator));
}

} // namespace lumatrove
