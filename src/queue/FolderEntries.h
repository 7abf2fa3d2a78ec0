#pragma once
// The queue entries of a whole folder, made from what a walk of it found. An entry inside the
// folder keeps its path below the folder's parent in its name ("site/css/a.css"), so that its
// source and destination stay the folders the user chose and the queue file needs nothing new.

#include "QueueEntry.h"
#include "ftp/WalkItems.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

// What is common to the entries of one queued folder.
struct TFolderQueueing {
    std::string Name;        // the folder's own name, the first part of every entry's name
    std::string Source;      // the folder holding it, ending with "/"
    std::string Destination; // where it goes (ending with "/"), or "---" for deletions
    std::string Server;
    std::string Separator; // the thousands separator of the size texts
};

// "PUT" or "GET" entries: every file in walk order, and every folder that holds nothing to
// transfer as an entry whose name ends with "/" (carrying it out makes the folder). A folder
// reached through a link that the walk did not enter (a loop, a second way to one folder) is
// not carried: a transfer cannot make a link.
std::vector<QueueEntry> TransferEntries(std::string_view method, const TFolderQueueing& folder,
                                        const std::vector<TWalkItem>& items);

// "DEL" for every file, then "DDEL" for the folders deepest first and the folder itself last,
// in the order a deletion must take; a link is removed as the link it is.
std::vector<QueueEntry> DeletionEntries(const TFolderQueueing& folder,
                                        const std::vector<TWalkItem>& items);

} // namespace lumatrove
