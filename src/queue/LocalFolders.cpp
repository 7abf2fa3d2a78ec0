// Safe local folder creation: each level is made and opened relative to the one before it
// (mkdirat, openat), so that a link swapped in by someone else on the way cannot move the
// next level outside the chosen folder.

#include "LocalFolders.h"

#include "ftp/WalkItems.h"
#include "net/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumatrove {

namespace fs = std::filesystem;

namespace {

// An open folder, closed when it goes.
class TFolderHandle {
public:
    explicit TFolderHandle(int fd = -1) : Fd(fd) {}
    ~TFolderHandle() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(TFolderHandle&& other) noexcept {
        std::swap(Fd, other.Fd);
        return *this;
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

[[noreturn]] void Refuse(const std::string& relative, const std::string& why) {
    throw ENetException("The folder \"" + relative + "\" was not made: " + why);
}

std::vector<std::string> Levels(const std::string& relative) {
    if (relative.empty())
        Refuse(relative, "it names no folder.");
    if (relative.front() == '/')
        Refuse(relative, "it does not lie inside the chosen folder.");
    std::vector<std::string> levels;
    for (size_t from = 0;;) {
        const size_t slash = std::min(relative.find('/', from), relative.size());
        std::string name = relative.substr(from, slash - from);
        if (!IsSafeEntryName(name))
            Refuse(relative, "\"" + name + "\" cannot be part of a path.");
        levels.push_back(std::move(name));
        if (slash == relative.size())
            return levels;
        from = slash + 1;
    }
}

// Where an open folder really is.
fs::path RealPathOf(int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

} // namespace

bool LiesWithin(const fs::path& path, const fs::path& top) {
    return std::mismatch(top.begin(), top.end(), path.begin(), path.end()).first == top.end();
}

fs::path MakeLocalFolders(const fs::path& chosen, const std::string& relative) {
    const std::vector<std::string> levels = Levels(relative);
    TFolderHandle folder(::open(chosen.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        Refuse(relative, "the chosen folder cannot be opened: " + std::string(strerror(errno)));
    const fs::path top = RealPathOf(folder.Get());
    for (const auto& name : levels) {
        if (::mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            Refuse(relative, "\"" + name + "\": " + strerror(errno));
        TFolderHandle next(
            ::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            struct stat st {};
            if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(st.st_mode))
                Refuse(relative, "\"" + name + "\" is there and is no folder.");
            // A link: entered only when the folder it leads to lies inside the chosen one.
            next = TFolderHandle(
                ::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (next.Get() < 0 || top.empty() || !LiesWithin(RealPathOf(next.Get()), top))
                Refuse(relative,
                       "\"" + name + "\" is a link that leads outside the chosen folder.");
        }
        folder = std::move(next);
    }
    fs::path made = chosen;
    for (const auto& name : levels)
        made /= name;
    return made;
}

} // namespace lumatrove
