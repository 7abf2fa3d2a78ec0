#pragma once
// Failures of the stored files (settings, extension list, queue file, site profiles).

#include "net/FileErrors.h"

namespace lumatrove {

using EStoredFileError = EFileError;

// "Unable to write to %s": a settings or profile value could not be written.
class EIniWriteError : public EStoredFileError {
public:
    explicit EIniWriteError(const std::filesystem::path& file)
        : EStoredFileError("Unable to write to " + file.string()) {}
};

} // namespace lumatrove
