/*
 * Builds the user's messages for file failures from the file's absolute, normalized name and the
 * system's wording for an errno value. When the absolute path cannot be formed, the name is shown
 * as it was given.
 */
#include "FileErrors.h"

#include <cstring>

namespace lumatrove {

std::string SystemReason(int err) {
    char buffer[256];
    // The GNU variant returns the text, which may or may not live in the buffer.
    return strerror_r(err, buffer, sizeof buffer);
}

static std::string AbsoluteText(const std::filesystem::path& file) {
    std::error_code ec;
    auto full = std::filesystem::absolute(file, ec);
    return ec ? file.string() : full.lexically_normal().string();
}

EFCreateError::EFCreateError(const std::filesystem::path& file, int err)
    : EFileError("Cannot create file \"" + AbsoluteText(file) + "\". " + SystemReason(err)) {}

EFOpenError::EFOpenError(const std::filesystem::path& file, int err)
    : EFileError("Cannot open file \"" + AbsoluteText(file) + "\". " + SystemReason(err)) {}

// Both counts are printed in decimal, e.g. "... 1024 of 4096 bytes were sent."
EFShrankWhileSending::EFShrankWhileSending(const std::filesystem::path& file, int64_t sent,
                                           int64_t size)
    : EFileError("The file \"" + AbsoluteText(file) +
                 "\" became shorter while it was being sent: " + std::to_string(sent) + " of " +
                 std::to_string(size) + " bytes were sent.") {}

} // namespace lumatrove
