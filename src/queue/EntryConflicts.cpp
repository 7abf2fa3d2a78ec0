/*
 * Works out, for each queue entry, the remote and local paths it touches and whether it writes
 * each one. Two entries conflict when, on the same side, at least one of them writes and their
 * paths overlap. An entry of an unknown method, or one with too few columns, touches no path.
 */
#include "EntryConflicts.h"

#include <string>
#include <string_view>

namespace lumatrove {

namespace {

struct TTouch {
    std::string Remote; // empty: none
    std::string Local;  // empty: none
    bool WritesRemote = false;
    bool WritesLocal = false;
};

std::string Joined(std::string_view folder, const std::string& name) {
    // Folder and name are joined with no separator added. Trailing slashes are then cut, so
    // "site/css/" with an empty name gives "site/css", while "/" stays as it is.
    std::string path = std::string(folder) + name;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

TTouch TouchOf(const TQueuedEntry& e) {
    const QueueEntry& entry = e.Entry;
    if (entry.SubItems.size() <= ColMethod)
        return {};
    const std::string source = Joined(entry.Column(ColSource), entry.Caption);
    const std::string destination = Joined(entry.Column(ColDestination), entry.Caption);
    switch (e.Method) {
    case TQueueMethod::Get:
        // A download reads the remote source and writes the local destination. An upload is the
        // reverse.
        return {source, destination, false, true};
    case TQueueMethod::Put:
        return {destination, source, true, false};
    case TQueueMethod::Delete:
    case TQueueMethod::DeleteFolder:
        return {source, {}, true, false};
    case TQueueMethod::Unknown:
        break;
    }
    return {};
}

// One path is the other, or lies inside it.
bool Overlap(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.compare(0, shorter.size(), shorter) != 0)
        return false;
    // The boundary check keeps "site/css" apart from "site/cssx" but overlapping "site/css/a". The
    // slash test covers a shorter path of "/".
    return longer.size() == shorter.size() || longer[shorter.size()] == '/' ||
           shorter.back() == '/';
}

} // namespace

bool EntriesConflict(const TQueuedEntry& a, const TQueuedEntry& b) {
    const TTouch x = TouchOf(a);
    const TTouch y = TouchOf(b);
    return ((x.WritesRemote || y.WritesRemote) && Overlap(x.Remote, y.Remote)) ||
           ((x.WritesLocal || y.WritesLocal) && Overlap(x.Local, y.Local));
}

} // namespace lumatrove
