#pragma once
// What a walk of a folder tree yields, remote or local: the items below the folder as one
// flat list in the order they are carried out (each folder's files, then its subfolders,
// each subfolder followed by what it holds), with what steers the walk and reports on it.

#include "net/Errors.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

enum class TWalkItemType { File, Folder };

struct TWalkItem {
    std::string Path; // below the walked folder, '/'-separated, the names' bytes as they are
    TWalkItemType Type = TWalkItemType::File;
    int64_t Size = -1; // -1: not known (always for folders)
    // Reached through a symbolic link (or another name of a folder found elsewhere): a folder
    // whose target was walked already is listed but not entered again, and deleting it
    // removes the link, never what it leads to.
    bool Link = false;
    bool operator==(const TWalkItem&) const = default;
};

struct TWalkProgress {
    size_t Folders = 0;
    size_t Files = 0;
    bool operator==(const TWalkProgress&) const = default;
};

struct TWalkOptions {
    // Folders more levels below the walked one than this end the walk with EWalkTooDeep.
    size_t MaxDepth = 64;
    // Asked between replies (remote) or entries (local); true ends the walk with
    // EWalkCancelled.
    std::function<bool()> Cancelled;
    // The items found so far; at most once per ProgressInterval, and once at the end.
    std::function<void(const TWalkProgress&)> OnProgress;
    std::chrono::milliseconds ProgressInterval{250};
    // Each name skipped (unsafe, unreadable, of no kind a transfer can carry), as it is met.
    std::function<void(const std::string&)> OnWarning;
    // Remote walks: several probe commands written ahead of their replies.
    bool Pipelined = true;
    // Remote walks: machine listings where the server has them; false (a server whose
    // machine listings cannot be trusted) walks by name listings always.
    bool MachineListings = true;
    // Remote walks: a long listing (LIST) of each folder as well, whose Unix-style lines
    // show symbolic links that the other listings and PWD take for the folders they lead
    // to. A deletion must not go through them into folders outside the walked one.
    bool FindLinks = false;
};

struct TWalkResult {
    std::vector<TWalkItem> Items;
    std::vector<std::string> Warnings; // the same texts OnWarning got
    // With TWalkOptions::FindLinks: the walked folder itself is a symbolic link, which its
    // parent's long listing shows; it was not entered and Items is empty. Removing the link
    // alone leaves what it leads to in place.
    bool TopIsLink = false;
};

class EWalkCancelled : public ENetException {
public:
    EWalkCancelled() : ENetException("The folder walk was cancelled.") {}
};

class EWalkTooDeep : public ENetException {
public:
    using ENetException::ENetException;
};

// A name from a listing may become part of a path only when it names one entry of its
// folder: not empty, not "." or "..", no "/", no NUL and no control character.
bool IsSafeEntryName(std::string_view name);

// The one "too deep" text of both walks.
EWalkTooDeep TooDeepError(const std::string& folder, size_t maxDepth);

// Counts what a walk finds, asks whether it was cancelled, and reports progress no more
// often than the options allow.
class TWalkTally {
public:
    explicit TWalkTally(const TWalkOptions& options) : Options(options) {}
    // Throws EWalkCancelled when the walk was cancelled.
    void CheckCancelled() const;
    void Add(TWalkResult& result, TWalkItem item);
    void Warn(TWalkResult& result, std::string text);
    // Reports when the interval has passed, or always with `final`.
    void Report(bool final = false);

private:
    const TWalkOptions& Options;
    TWalkProgress Progress;
    std::chrono::steady_clock::time_point LastReport{};
    bool Reported = false;
};

} // namespace lumatrove
