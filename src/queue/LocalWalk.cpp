// The local folder walk over std::filesystem, names kept as the bytes the system gives.

#include "LocalWalk.h"

#include "LocalFolders.h"

#include <algorithm>
#include <set>

namespace lumatrove {

namespace fs = std::filesystem;

namespace {

// One directory entry as read, before it becomes a walk item; Size stays -1 for folders and for
// files whose size could not be read.
struct TLocalEntry {
    std::string Name;
    bool Folder = false;
    int64_t Size = -1;
    bool Link = false;
};

class TLocalWalker {
public:
    // Result, Top and Seen carry state across the recursive Walk calls, so one walker serves one
    // walk.
    explicit TLocalWalker(const TWalkOptions& options) : Options(options), Tally(options) {}

    TWalkResult Run(const fs::path& folder) {
        Tally.CheckCancelled();
        // Top and Seen hold canonical paths so they compare with the canonical child paths found
        // later; the top goes into Seen so a link back to it is not entered.
        Top = fs::canonical(folder);
        Seen.insert(Top);
        Walk(folder, "", 0);
        Tally.Report(true);
        return std::move(Result);
    }

private:
    void Walk(const fs::path& folder, const std::string& relative, size_t depth) {
        Tally.CheckCancelled();
        std::vector<TLocalEntry> entries;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // Only the walked folder itself failing throws; an unreadable folder deeper down is a
        // warning and is skipped.
        if (ec && depth == 0)
            throw fs::filesystem_error("The folder cannot be read", folder, ec);
        if (ec) {
            Tally.Warn(Result, "The folder " + folder.string() +
                                   " cannot be read; it was skipped: " + ec.message());
            return;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            // An error while advancing ends the listing; the entries read so far are still used
            // and the cut is reported below.
            if (ec)
                break;
            Tally.CheckCancelled();
            TLocalEntry e{.Name = it->path().filename().string()};
            const fs::path path = it->path();
            if (!IsSafeEntryName(e.Name)) {
                Tally.Warn(Result, "The name \"" + e.Name + "\" in " + folder.string() +
                                       " cannot be part of a path; it was skipped.");
                continue;
            }
            std::error_code kindError;
            // symlink_status looks at the entry itself, status follows it: a link to a file counts
            // as a file, and a broken link fails both type tests and is skipped.
            e.Link = fs::is_symlink(fs::symlink_status(path, kindError));
            const fs::file_status target = fs::status(path, kindError);
            if (fs::is_regular_file(target)) {
                std::error_code sizeError;
                const auto size = fs::file_size(path, sizeError);
                e.Size = sizeError ? -1 : static_cast<int64_t>(size);
            } else if (fs::is_directory(target)) {
                e.Folder = true;
            } else {
                Tally.Warn(Result,
                           "\"" + path.string() + "\" is " +
                               (e.Link ? "a link that leads nowhere" : "no file or folder") +
                               "; it was skipped.");
                continue;
            }
            entries.push_back(std::move(e));
        }
        if (ec)
            Tally.Warn(Result, "The folder " + folder.string() +
                                   " could not be read to its end: " + ec.message());
        // std::string's operator< compares bytes, so the order does not depend on how the system
        // lists the folder.
        std::sort(entries.begin(), entries.end(),
                  [](const TLocalEntry& a, const TLocalEntry& b) { return a.Name < b.Name; });
        const auto below = [&](const TLocalEntry& e) {
            return relative.empty() ? e.Name : relative + "/" + e.Name;
        };
        // All files of this folder come first, then each subfolder followed by everything below
        // it.
        for (const auto& e : entries)
            if (!e.Folder)
                Tally.Add(Result, {below(e), TWalkItemType::File, e.Size, e.Link});
        for (const auto& e : entries) {
            if (!e.Folder)
                continue;
            const fs::path path = folder / e.Name;
            std::error_code realError;
            const fs::path real = fs::canonical(path, realError);
            // A link to a folder of this tree leaves it to be walked where it really is.
            const bool enter =
                !realError && !(e.Link && LiesWithin(real, Top)) && Seen.insert(real).second;
            Tally.Add(Result, {below(e), TWalkItemType::Folder, -1, e.Link || !enter});
            if (!enter)
                continue;
            // Depth is 0 at the top: with MaxDepth 2, folders at depth 1 and 2 are entered and a
            // folder at depth 3 throws.
            if (depth + 1 > Options.MaxDepth)
                throw TooDeepError(path.string(), Options.MaxDepth);
            Walk(path, below(e), depth + 1);
        }
    }

    const TWalkOptions& Options;
    TWalkTally Tally;
    TWalkResult Result;
    fs::path Top;            // the walked folder's real path
    std::set<fs::path> Seen; // real paths of the folders entered
};

} // namespace

TWalkResult WalkLocalFolder(const fs::path& folder, const TWalkOptions& options) {
    return TLocalWalker(options).Run(folder);
}

} // namespace lumatrove
