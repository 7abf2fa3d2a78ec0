#pragma once
// The session log file: always exactly the current run's log lines, each ended by CR LF.
// While the file name and the switch stay the same a new line is appended; when they change,
// or after a failure, the file is written afresh from the whole log. So a line costs time in
// proportion to itself, not to the log.

#include <string>
#include <vector>

namespace lumatrove {

class TSessionLogFile {
public:
    TSessionLogFile() = default;
    ~TSessionLogFile();
    TSessionLogFile(const TSessionLogFile&) = delete;
    TSessionLogFile& operator=(const TSessionLogFile&) = delete;

    // Called after every new line with the whole log and the two settings as they are now.
    // Throws EFCreateError ("Cannot create file "%s". %s") when the file cannot be written.
    void LineAdded(const std::vector<std::string>& lines, bool enabled,
                   const std::string& fileName);

private:
    void Close();

    int Handle = -1;
    std::string OpenName;
};

} // namespace lumatrove
