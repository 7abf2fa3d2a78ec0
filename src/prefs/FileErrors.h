#pragma once
// Failures of the stored files (settings, extension list, queue file, site profiles).
// Every class carries the exact text the user is shown.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumatrove {

class EStoredFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot create file "%s". %s": a file could not be created or replaced.
class EFCreateError : public EStoredFileError {
public:
    EFCreateError(const std::filesystem::path& file, int err);
};

// "Cannot open file "%s". %s": an existing or expected file could not be opened.
class EFOpenError : public EStoredFileError {
public:
    EFOpenError(const std::filesystem::path& file, int err);
};

// "Unable to write to %s": a settings or profile value could not be written.
class EIniWriteError : public EStoredFileError {
public:
    explicit EIniWriteError(const std::filesystem::path& file);
};

// The system's own wording for an errno value, as the user reads it after a file failure.
std::string SystemReason(int err);

} // namespace lumatrove
