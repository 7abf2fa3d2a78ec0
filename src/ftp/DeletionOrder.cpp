// Deletion steps from a walk's items.

#include "DeletionOrder.h"

#include "RemotePaths.h"

#include <algorithm>

namespace lumatrove {

namespace {

// Counts slashes, so "a/b/c" has depth 2 and "a" has depth 0.
size_t Depth(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

} // namespace

std::vector<TDeleteStep> DeletionSteps(const std::string& top,
                                       const std::vector<TWalkItem>& items) {
    std::vector<std::string> links; // folders reached through links: nothing below them goes
    // The path must run past the link's path and continue with '/', so "a/bc" is not below the
    // link "a/b". This only works when a link comes before its contents in `items`.
    const auto belowLink = [&](const std::string& path) {
        for (const auto& link : links)
            if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 &&
                path[link.size()] == '/')
                return true;
        return false;
    };
    std::vector<TDeleteStep> steps;
    std::vector<const TWalkItem*> folders;
    for (const auto& item : items) {
        if (belowLink(item.Path))
            continue;
        // A linked folder is recorded here and also falls to the File step below.
        if (item.Type == TWalkItemType::Folder && item.Link)
            links.push_back(item.Path);
        if (item.Type == TWalkItemType::Folder && !item.Link)
            folders.push_back(&item);
        else
            steps.push_back({JoinRemotePath(top, item.Path), TDeleteKind::File});
    }
    // Deepest first, so "a/b/c" comes before "a/b", which comes before "a"; the stable sort keeps
    // walk order within one depth.
    std::stable_sort(folders.begin(), folders.end(), [](const TWalkItem* a, const TWalkItem* b) {
        return Depth(a->Path) > Depth(b->Path);
    });
    for (const auto* folder : folders)
        steps.push_back({JoinRemotePath(top, folder->Path), TDeleteKind::Folder});
    // The walked folder goes last, after everything inside it.
    steps.push_back({top, TDeleteKind::Folder});
    return steps;
}

} // namespace lumatrove
