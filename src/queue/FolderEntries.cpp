/*
 * Turns the flat item list of a folder walk into queue rows. TransferEntries drops folder links,
 * then relies on walk order, where each folder is directly followed by what it holds, to find
 * folders with nothing below them and emit them as "name/" rows. DeletionEntries takes its order
 * from DeletionSteps and fills in file sizes from a map of full paths built from the same items.
 * Both build every row through MakeQueueEntry with the folder's shared source, destination, server
 * and separator.
 */
#include "FolderEntries.h"

#include "SizeText.h"
#include "ftp/DeletionOrder.h"

#include <map>

namespace lumatrove {

namespace {

// True only for a strict descendant: "a/b" is below "a", but "a" is not below itself and "ab/c" is
// not below "a", because the character right after the prefix must be a slash.
bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

std::vector<QueueEntry> TransferEntries(std::string_view method, const TFolderQueueing& folder,
                                        const std::vector<TWalkItem>& items) {
    std::vector<QueueEntry> entries;
    const auto add = [&](const std::string& name, int64_t size) {
        entries.push_back(MakeQueueEntry(
            method, name, QueueSizeText(size, TSizeTextKind::Transfer, folder.Separator),
            folder.Source, folder.Destination, folder.Server));
    };
    // Walk order puts what a folder holds right after it: a folder is empty when the next
    // item carried is not below it.
    std::vector<const TWalkItem*> carried;
    for (const auto& item : items)
        if (!(item.Link && item.Type == TWalkItemType::Folder))
            carried.push_back(&item);
    // A walk with nothing to carry still gives one row, "Name/", so that carrying it out makes the
    // folder itself.
    if (carried.empty())
        add(folder.Name + "/", 0);
    for (size_t i = 0; i < carried.size(); ++i) {
        const TWalkItem& item = *carried[i];
        if (item.Type == TWalkItemType::File)
            add(folder.Name + "/" + item.Path, item.Size);
        else if (i + 1 == carried.size() || !Below(carried[i + 1]->Path, item.Path))
            add(folder.Name + "/" + item.Path + "/", 0);
    }
    return entries;
}

std::vector<QueueEntry> DeletionEntries(const TFolderQueueing& folder,
                                        const std::vector<TWalkItem>& items) {
    std::map<std::string, int64_t> sizes;
    for (const auto& item : items)
        if (item.Type == TWalkItemType::File)
            sizes[folder.Source + folder.Name + "/" + item.Path] = item.Size;
    std::vector<QueueEntry> entries;
    for (const auto& step : DeletionSteps(folder.Source + folder.Name, items)) {
        const bool file = step.Kind == TDeleteKind::File;
        const auto size = sizes.find(step.Path);
        // Folder steps, and any file step whose path is not in the map, pass -1 to QueueSizeText.
        const int64_t bytes = file && size != sizes.end() ? size->second : -1;
        entries.push_back(
            MakeQueueEntry(file ? "DEL" : "DDEL", step.Path.substr(folder.Source.size()),
                           QueueSizeText(bytes, TSizeTextKind::Deletion, folder.Separator),
                           folder.Source, folder.Destination, folder.Server));
    }
    return entries;
}

} // namespace lumatrove
