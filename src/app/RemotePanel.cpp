// The remote list: refill, navigation, sorting, selection and copying.

#include "AppRules.h"
#include "ItemRoles.h"
#include "MainFrm.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

namespace lumatrove {

namespace {
void ReorderRows(QTreeWidget* list,
                 const std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)>& before) {
    std::vector<QTreeWidgetItem*> items;
    while (list->topLevelItemCount() > 0)
        items.push_back(list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), before);
    for (auto* item : items)
        list->addTopLevelItem(item);
}
} // namespace

std::string TMainForm::RemotePath() const {
    return RemotePathBytes;
}

void TMainForm::ShowRemotePath(const std::string& path) {
    // The text on screen is only for reading: a folder name that is not UTF-8 would not come
    // back from it as the bytes the server gave.
    RemotePathBytes = path;
    RemotePathBar->setText(DecodeName(path));
}

void TMainForm::DisplayFTP() {
    Session->Refresh(Ended());
}

void TMainForm::ShowRemoteRows(const std::vector<TRemoteRow>& rows,
                               const std::optional<std::string>& folder) {
    const QLocale locale = QLocale::system();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    FTPView->setUpdatesEnabled(false);
    for (const auto& row : rows) {
        const TRemoteSize size = RemoteSizeText(row.Size, locale);
        const TRemoteDate date = RemoteDateText(row.Modified, locale);
        auto* item = new QTreeWidgetItem({DecodeName(row.Name), size.Text, date.Text});
        item->setData(0, roles::NameBytes, QByteArray::fromStdString(row.Name));
        item->setData(0, roles::Size, QVariant::fromValue<qlonglong>(row.Size));
        item->setData(1, roles::SortText, size.SortText);
        item->setData(2, roles::SortText, date.SortText);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, size.IsFile ? fileIcon : folderIcon);
        FTPView->addTopLevelItem(item);
    }
    if (KeptSortedByName)
        SortByName();
    FTPView->setUpdatesEnabled(true);
    if (folder)
        ShowRemotePath(*folder == "/" ? *folder : *folder + "/");
}

void TMainForm::RemoteDoubleClick() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    std::vector<std::string> names;
    for (int i = 0; i < FTPView->topLevelItemCount(); ++i)
        if (FTPView->topLevelItem(i)->isSelected())
            names.push_back(roles::RemoteName(FTPView->topLevelItem(i)));
    Session->EnterFolders(std::move(names), Ended());
}

void TMainForm::DirectoryUp() {
    if (!IsSessionConnected() || !SessionFree())
        return;
    Session->DirectoryUp(Ended());
}

void TMainForm::RefreshClick() {
    if (SessionFree())
        DisplayFTP();
}

void TMainForm::SortByName() {
    ReorderRows(FTPView, [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return QString::localeAwareCompare(a->text(0), b->text(0)) < 0;
    });
}

void TMainForm::HeaderClicked(QTreeWidget* list, int column) {
    // The first click on either header puts the remote list in name order for good; later
    // clicks leave it alone unless they are on its own header.
    if (!KeptSortedByName) {
        KeptSortedByName = true;
        SortByName();
    }
    // Each list remembers its own last column: a second click on it sorts descending and
    // forgets the column.
    int& last = list == Queue ? QueueSortColumn : RemoteSortColumn;
    const bool descending = last == column;
    last = descending ? -1 : column;
    ReorderRows(list, [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order =
            CompareColumnTexts(roles::ComparedText(a, column), roles::ComparedText(b, column));
        return descending ? order > 0 : order < 0;
    });
    // The queue runs in the order the user now sees.
    if (list == Queue) {
        std::vector<uint64_t> order;
        for (int i = 0; i < Queue->topLevelItemCount(); ++i)
            order.push_back(roles::QueueId(Queue->topLevelItem(i)));
        QueueModel->Arrange(order);
    }
}

void TMainForm::SelectAll() {
    if (LocalList->hasFocus())
        LocalList->selectAll();
    else if (FTPView->hasFocus())
        FTPView->selectAll();
}

void TMainForm::CopyRows(QTreeWidget* list) {
    QString text;
    for (int c = 0; c < list->columnCount(); ++c)
        text += list->headerItem()->text(c) + "\t";
    text += "\r\n";
    const bool any = !list->selectedItems().isEmpty();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto* item = list->topLevelItem(i);
        if (any && !item->isSelected())
            continue;
        // The row's own texts: a queue row has none in the "Progress" column.
        text += item->text(0);
        for (int c = 1; c < std::min(item->columnCount(), list->columnCount()); ++c)
            text += "\t" + item->text(c);
        text += "\r\n";
    }
    QApplication::clipboard()->setText(text);
}

} // namespace lumatrove
