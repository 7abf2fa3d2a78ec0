#include "SessionLogFile.h"

#include "net/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lumatrove {

namespace {
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

TSessionLogFile::~TSessionLogFile() {
    Close();
}

void TSessionLogFile::Close() {
    if (Handle >= 0)
        ::close(Handle);
    Handle = -1;
    OpenName.clear();
}

void TSessionLogFile::LineAdded(const std::vector<std::string>& lines, bool enabled,
                                const std::string& fileName) {
    if (!enabled) {
        Close();
        return;
    }
    std::string text;
    if (Handle >= 0 && OpenName == fileName) {
        text = lines.back() + "\r\n";
    } else {
        Close();
        Handle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Handle < 0)
            throw EFCreateError(fileName, errno);
        OpenName = fileName;
        for (const auto& line : lines)
            text.append(line).append("\r\n");
    }
    if (!WriteAll(Handle, text)) {
        const int err = errno;
        Close();
        throw EFCreateError(fileName, err);
    }
}

} // namespace lumatrove
