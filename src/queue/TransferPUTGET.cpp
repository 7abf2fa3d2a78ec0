#include "TransferPUTGET.h"

#include "ftp/Errors.h"
#include "ftp/Session.h"
#include "net/Errors.h"
#include "prefs/ExtensionList.h"
#include "prefs/SettingsKeys.h"

#include <system_error>

namespace lumatrove {

bool IsSafeLocalName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

void CheckSafeLocalName(const std::string& name) {
    if (!IsSafeLocalName(name))
        throw ENetException("The name \"" + name +
                            "\" from the server cannot be used as a local file name; nothing "
                            "was written.");
}

std::string ExtensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool IsAsciiExtension(const std::vector<std::string>& list, const std::string& extension) {
    for (const auto& line : list)
        if (line == extension)
            return true;
    return false;
}

// Where a resumed download starts: the local file's size, unless it is fetched whole (text
// is, as its local size is no offset on the server).
int64_t TTransferThread::RestartPoint(const std::string& localFile, bool exists) const {
    if (!exists || Session.TransferType() == TNetFtpTransferType::ftASCII)
        return 0;
    std::error_code ec;
    const auto size = std::filesystem::file_size(localFile, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

TTransferThread::TTransferThread(TNetFTP& session, TRunLink& link,
                                 std::filesystem::path settingsFile,
                                 std::filesystem::path extensionList)
    : Session(session), Link(link), SettingsFile(std::move(settingsFile)),
      ExtensionList(std::move(extensionList)) {}

void TTransferThread::Log(const std::string& text, TLogColour colour) {
    Link.Post([text, colour](TRunWindow& w) { w.RunLog(text, colour); });
}

void TTransferThread::Run() {
    try {
        while (!Link.StopRequested()) {
            auto head = Link.Ask<std::optional<TQueueHead>>(
                [](TRunWindow& w) { return w.QueueHeadEntry(); }, std::nullopt);
            if (!head)
                break;
            if (!CarryOut(*head))
                break;
            // An aborted transfer (426, 450) returns normally: it is still not done.
            const std::string method(head->Entry.Column(ColMethod));
            if ((method == "PUT" || method == "GET") && Session.LastTransferAborted())
                throw ENetException("The server aborted the transfer of \"" + head->Entry.Caption +
                                    "\"; the entry stays in the queue.");
            Link.Post([id = head->Id](TRunWindow& w) { w.RemoveQueueRow(id); });
        }
    } catch (const std::exception& e) {
        if (!Link.StopRequested())
            Log(e.what(), TLogColour::Red);
    }
    // Many servers refuse SIZE in ASCII mode: a run leaves the session binary, however it
    // ended. A run cut short or a connection lost sends nothing, and the next login asks for
    // binary; the refresh after a run that ended well gets TYPE I now.
    try {
        const bool usable = !Link.StopRequested() && Session.IsConnected();
        Session.SetTransferType(TNetFtpTransferType::ftBinary, usable);
    } catch (const std::exception&) {
        // TYPE I was refused or the connection failed under it: the refresh reports that.
    }
}

bool TTransferThread::CarryOut(const TQueueHead& head) {
    const QueueEntry& entry = head.Entry;
    const std::string name = entry.Caption;
    const std::string method(entry.Column(ColMethod));
    if (entry.SubItems.size() <= ColMethod)
        throw ENetException("The queue entry \"" + name + "\" is incomplete.");
    const std::string sourcePath = std::string(entry.Column(ColSource)) + name;
    const std::string destinationPath = std::string(entry.Column(ColDestination)) + name;

    Link.Post([](TRunWindow& w) { w.SetTransferControls(false); });
    if (Session.TestRestartSupport())
        RestartSupported = true;
    const auto extensions = LoadExtensionList(ExtensionList);
    Session.SetTransferType(IsAsciiExtension(extensions, ExtensionOf(name))
                                ? TNetFtpTransferType::ftASCII
                                : TNetFtpTransferType::ftBinary);
    Log((Session.TransferType() == TNetFtpTransferType::ftBinary ? "Binary transmission for "
                                                                 : "ASCII transmission for ") +
            sourcePath,
        TLogColour::Green);
    TSettings settings(SettingsFile);
    const bool overwrite =
        settings.ReadBool(keys::OverwriteDownload, TSettingsReader::TransferWorker);
    const bool resume = settings.ReadBool(keys::ResumeDownloads, TSettingsReader::TransferWorker);

    if (method == "PUT") {
        Link.EntryStarted(head.Id, 0);
        Session.Upload(sourcePath, destinationPath, false);
    } else if (method == "GET") {
        CheckSafeLocalName(name);
        std::error_code ec;
        const bool exists =
            std::filesystem::exists(std::filesystem::symlink_status(destinationPath, ec));
        if (exists && !overwrite && !resume) {
            if (!Link.Ask<bool>([](TRunWindow& w) { return w.AskOverwrite(); }, false))
                return false;
            Link.EntryStarted(head.Id, 0);
            Session.Download(sourcePath, destinationPath, true, false);
        } else if (overwrite) {
            Link.EntryStarted(head.Id, 0);
            Session.Download(sourcePath, destinationPath, true, false);
        } else if (resume && RestartSupported) {
            Link.EntryStarted(head.Id, RestartPoint(destinationPath, exists));
            Session.Download(sourcePath, destinationPath, false, true);
        } else {
            Link.EntryStarted(head.Id, 0);
            Session.Download(sourcePath, destinationPath, true, false);
        }
    } else if (method == "DEL") {
        Session.DeleteRemoteFile(sourcePath);
    } else if (method == "DDEL") {
        Session.RemoveRemoteDir(sourcePath);
    }
    return true;
}

} // namespace lumatrove
