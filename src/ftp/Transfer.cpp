// File transfers: Download with its overwrite and restart rules, Upload, the restart probe.

#include "Errors.h"
#include "Session.h"
#include "net/FileErrors.h"
#include "net/LineEndStreams.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace lumatrove {

namespace {

template <class Error>
std::unique_ptr<TNetFileStream> OpenFile(const std::filesystem::path& file,
                                         TNetFileStream::TMode mode) {
    try {
        return std::make_unique<TNetFileStream>(file, mode);
    } catch (const std::system_error& e) {
        throw Error(file, e.code().value());
    }
}

bool EmptyFile(const TNetFileStream& file) {
    try {
        return file.Size() == 0;
    } catch (const std::system_error&) {
        return false; // unknown: keep it
    }
}

} // namespace

TNetFTP::TServerFacts TNetFTP::LearnedFacts() const {
    TServerFacts facts{ServerFeatures, SystemDescription, ServerTimeZone, std::nullopt};
    if (RestartProbed)
        facts.Restarts = RestartSupported;
    return facts;
}

bool TNetFTP::TestRestartSupport() {
    if (RestartProbed)
        return RestartSupported;
    RestartProbed = true;
    if (KnownFacts && KnownFacts->Restarts) {
        RestartSupported = *KnownFacts->Restarts;
        return RestartSupported;
    }
    // 350 Restarting at 1. Then take the marker back; the answer counts only once that has
    // been answered, so a connection lost during the probe leaves it false.
    const bool accepted = SendCommand("REST 1") == 350;
    SendCommand("REST 0");
    RestartSupported = accepted;
    return RestartSupported;
}

void TNetFTP::Download(const std::string& remoteName, const std::filesystem::path& localFile,
                       bool canOverwrite, bool resume) {
    using Mode = TNetFileStream::TMode;
    const std::string command = "RETR " + remoteName;
    RequireSafeCommand(command); // before the local file is touched
    const bool text = CurrentType == TNetFtpTransferType::ftASCII;
    if (text && resume) {
        // The local file holds the file form and the server counts the network form, so the
        // local size is no offset on the server: the file is fetched whole instead.
        resume = false;
        canOverwrite = true;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(localFile, ec));
    std::unique_ptr<TNetFileStream> file;
    if (exists) {
        resume = resume && TestRestartSupport();
        if (canOverwrite && !resume) {
            // A link in the way is removed, not followed: the new file is our own.
            std::filesystem::remove(localFile, ec);
            file = OpenFile<EFCreateError>(localFile, Mode::Create);
        } else if (!canOverwrite && resume) {
            file = OpenFile<EFOpenError>(localFile, Mode::OpenReadWrite);
            file->Seek(file->Size());
        } else {
            throw ENetFTPFileAlreadyExists();
        }
    } else {
        file = OpenFile<EFCreateError>(localFile, Mode::Create);
    }
    try {
        if (resume)
            resume = TestRestartSupport();
        // Text goes through the line end conversion, never straight into the file.
        std::optional<TNetTextDownloadStream> lines;
        ReceiveOverData(command, text ? lines.emplace(*file) : static_cast<TNetStream&>(*file),
                        resume);
        if (lines)
            lines->Finish();
        file->Flush();
    } catch (...) {
        // A file this download created and that received nothing would only mislead: it
        // goes. A file that was there before, or holds received bytes, stays.
        if (!exists && EmptyFile(*file)) {
            file.reset();
            std::filesystem::remove(localFile, ec);
        }
        throw;
    }
}

void TNetFTP::Upload(const std::filesystem::path& localFile, std::string remoteName, bool append) {
    if (remoteName.empty())
        remoteName = localFile.filename().string();
    std::error_code ec;
    if (!remoteName.empty() && std::filesystem::is_directory(localFile, ec))
        throw EFOpenError(localFile, EISDIR); // a folder cannot be sent as a file
    auto file = OpenFile<EFOpenError>(localFile, TNetFileStream::TMode::OpenRead);
    if (remoteName.empty())
        throw ENetFTPUploadFileNameCanNotBeEmpty();
    const int64_t size = file->Size();
    std::optional<TNetTextUploadStream> lines; // text goes out in its network form
    TNetStream& source = CurrentType == TNetFtpTransferType::ftASCII
                             ? static_cast<TNetStream&>(lines.emplace(*file))
                             : *file;
    try {
        if (append)
            SendOverData("APPE " + remoteName, source, false);
        else
            SendOverData("STOR " + remoteName, source, true);
    } catch (const ENetNoDataToRead&) {
        // The file was cut short by someone else while it was being sent.
        throw EFShrankWhileSending(localFile, file->Position(), size);
    }
}

} // namespace lumatrove
