#include "AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumatrove {

namespace {

[[noreturn]] void Fail(int err, const char* what) {
    throw std::system_error(err, std::generic_category(), what);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::filesystem::path ResolveLinks(const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            return resolved;
    }
    return target;
}

} // namespace

void ReplaceFileAtomically(const std::filesystem::path& requested, std::string_view contents,
                           TFileAccess access) {
    const auto target = ResolveLinks(requested);
    auto folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string name = ".";
    name.append(target.filename().string()).append(".XXXXXX");
    std::string temp = (folder / name).string();

    // mkstemp creates the file with mode 0600, which is what a new settings file must have.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Fail(errno, "create temporary file");

    int err = 0;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        mode_t mode = old.st_mode & 07777;
        if (access == TFileAccess::OwnerOnly)
            mode &= ~mode_t{077};
        if (::fchmod(fd, mode) != 0)
            err = errno;
        else if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            err = errno;
    }
    if (err == 0 && !WriteAll(fd, contents))
        err = errno;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        Fail(err, "replace file");
    }

    // Make the rename itself durable; a failure here leaves a complete file either way.
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& contents) {
    contents.clear();
    // Only a regular file is read: a pipe under a stored file's name would wait for a writer
    // forever (already when opened, hence O_NONBLOCK), and a device such as /dev/zero never
    // ends. Such a file reads as one that cannot be read.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace lumatrove
