#pragma once
// Failures of local files, with the text the user reads: the file's full name and the
// system's reason.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumatrove {

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot create file "%s". %s": a file could not be created or replaced.
class EFCreateError : public EFileError {
public:
    EFCreateError(const std::filesystem::path& file, int err);
};

// "Cannot open file "%s". %s": an existing or expected file could not be opened.
class EFOpenError : public EFileError {
public:
    EFOpenError(const std::filesystem::path& file, int err);
};

// "The file "%s" became shorter while it was being sent: %d of %d bytes were sent.": an
// upload's local file was cut by someone else during the upload.
class EFShrankWhileSending : public EFileError {
public:
    EFShrankWhileSending(const std::filesystem::path& file, int64_t sent, int64_t size);
};

// The system's own wording for an errno value, as the user reads it after a file failure.
std::string SystemReason(int err);

} // namespace lumatrove
