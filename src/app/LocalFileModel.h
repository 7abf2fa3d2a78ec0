#pragma once
// The local list's model: the file system as the toolkit reads it, with sizes written by the
// same rule as the remote list's and set to the right. Its order is the toolkit's own (a click
// on "Size" still sorts by the byte count).

#include <QFileSystemModel>

namespace lumatrove {

class TLocalFileModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace lumatrove
