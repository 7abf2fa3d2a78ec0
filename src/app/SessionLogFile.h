#pragma once
// The session log file: always exactly the current run's log lines, each ended by CR LF.
// While the file name and the switch stay the same the new lines are appended; when they
// change, or after a failure, the file is written afresh from the whole log. So a line costs
// time in proportion to itself, not to the log.

#include <cstddef>
#include <string>
#include <vector>

namespace lumatrove {

// The text lines of one log entry: a server's multi-line reply is several lines. Line ends
// (CR LF, LF or CR) separate lines and are not part of them; a line end at the very end starts
// no further line, and an empty text is one empty line.
std::vector<std::string> LogTextLines(const std::string& text);

class TSessionLogFile {
public:
    TSessionLogFile() = default;
    ~TSessionLogFile();
    TSessionLogFile(const TSessionLogFile&) = delete;
    TSessionLogFile& operator=(const TSessionLogFile&) = delete;

    // Called after new lines were added with the whole log and the two settings as they are
    // now. Throws EFCreateError ("Cannot create file "%s". %s") when the file cannot be written.
    void LineAdded(const std::vector<std::string>& lines, bool enabled,
                   const std::string& fileName);

private:
    void Close();

    int Handle = -1;
    std::string OpenName;
    size_t Written = 0; // lines of the log the open file holds
};

} // namespace lumatrove
