/*
 * Mirrors the in-memory log into a file using POSIX calls. LineAdded compares the open file's name
 * and the number of lines it holds with the call's arguments. If they still match, only the new
 * lines are appended; otherwise the file is truncated and the whole log is written again. Any
 * write failure closes the file, so the next call starts afresh.
 */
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
        // An interrupted write is retried; a zero or failed write ends it with false, leaving
        // errno from write.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

std::vector<std::string> LogTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            // With this check an empty text still yields one empty line, while a trailing line end
            // adds none.
            if (start < text.size() || lines.empty())
                lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as a single line end, so "a\r\nb\n" gives "a" and "b".
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

TSessionLogFile::~TSessionLogFile() {
    Close();
}

void TSessionLogFile::Close() {
    if (Handle >= 0)
        ::close(Handle);
    Handle = -1;
    OpenName.clear();
    Written = 0;
}

void TSessionLogFile::LineAdded(const std::vector<std::string>& lines, bool enabled,
                                const std::string& fileName) {
    if (!enabled) {
        Close();
        return;
    }
    std::string text;
    // A log shorter than what was written, as after it is cleared, forces a full rewrite.
    if (Handle >= 0 && OpenName == fileName && Written <= lines.size()) {
        for (size_t i = Written; i < lines.size(); ++i)
            text.append(lines[i]).append("\r\n");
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
        // errno is saved before Close, whose close call could change it.
        const int err = errno;
        Close();
        throw EFCreateError(fileName, err);
    }
    Written = lines.size();
}

} // namespace lumatrove
