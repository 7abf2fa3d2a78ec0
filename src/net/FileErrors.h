#pragma once
// Failures of local files, with the text the user reads: the file's full name and the
// system's reason.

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

// The system's own wording for an errno value, as the user reads it after a file failure.
std::string SystemReason(int err);

} // namespace lumatrove
