#include "TransferPUTGET.h"

#include "DownloadDecision.h"
#include "FailureDecision.h"
#include "LocalFolders.h"
#include "RunBoard.h"
#include "ftp/Errors.h"
#include "ftp/RemoteFolders.h"
#include "ftp/Session.h"
#include "ftp/WalkItems.h"
#include "net/Errors.h"
#include "prefs/ExtensionList.h"
#include "prefs/SettingsKeys.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace lumatrove {

namespace {

[[noreturn]] void RefuseLocalName(const std::string& name) {
    throw ENetException("The name \"" + name +
                        "\" from the server cannot be used as a local file name; nothing "
                        "was written.");
}

// The part before the last "/" of an entry's name ("" for a plain name), and the last part.
std::string FolderPart(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}
std::string LastPart(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsFolderEntry(const std::string& name) {
    return name.size() > 1 && name.back() == '/';
}

} // namespace

void CheckSafeLocalName(const std::string& name) {
    if (!IsSafeEntryName(name))
        RefuseLocalName(name);
}

void CheckSafeLocalPath(const std::string& path) {
    const std::string parts = IsFolderEntry(path) ? path.substr(0, path.size() - 1) : path;
    for (size_t from = 0;;) {
        const size_t slash = std::min(parts.find('/', from), parts.size());
        if (!IsSafeEntryName(std::string_view(parts).substr(from, slash - from)))
            RefuseLocalName(path);
        if (slash == parts.size())
            return;
        from = slash + 1;
    }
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

TTransferThread::TTransferThread(TNetFTP& session, TQueueModel& queue, TRunLink& link,
                                 std::filesystem::path settingsFile,
                                 std::filesystem::path extensionList)
    : Session(session), Queue(queue), Link(link), SettingsFile(std::move(settingsFile)),
      ExtensionList(std::move(extensionList)) {}

void TTransferThread::Log(const std::string& text, TLogColour colour) {
    Link.Post([text, colour](TRunWindow& w) { w.RunLog(text, colour); });
}

struct TTransferThread::TAttempt {
    std::optional<TFailureKind> Failure; // none: done
    std::string Error;
};

bool TTransferThread::ConnectionUsable() {
    try {
        const TNetIOHandler* io = Session.IOHandler();
        return Session.IsConnected() && io && io->IsOpened();
    } catch (const std::exception&) {
        return false; // a connection that cannot even be looked at is gone
    }
}

TTransferThread::TAttempt TTransferThread::Attempt(const TQueuedEntry& claimed, bool afterReconnect,
                                                   bool ownLocalFile) {
    try {
        if (!(afterReconnect ? CarryOn(claimed, ownLocalFile) : CarryOut(claimed)))
            return {TFailureKind::Declined, {}};
        // An aborted transfer (426, 450) returns normally: it is still not done.
        const bool transfer =
            claimed.Method == TQueueMethod::Put || claimed.Method == TQueueMethod::Get;
        if (transfer && Session.LastTransferAborted())
            throw ENetException("The server aborted the transfer of \"" + claimed.Entry.Caption +
                                "\"; the entry stays in the queue.");
        return {};
    } catch (const std::exception& e) {
        if (Link.StopRequested())
            return {TFailureKind::Stopped, e.what()};
        return {ConnectionUsable() ? TFailureKind::EntryFailed : TFailureKind::ConnectionLost,
                e.what()};
    }
}

bool TTransferThread::Reconnect() {
    const auto tries = std::to_string(ReconnectPauses.size());
    for (size_t i = 0; i < ReconnectPauses.size(); ++i) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(ReconnectPauses[i]);
        const std::string nth = std::to_string(i + 1);
        Log("Connection lost. Reconnecting in " + std::to_string(seconds.count()) + " s (try " +
                nth + " of " + tries + ").",
            TLogColour::Red);
        if (!Link.Pause(ReconnectPauses[i]))
            return false;
        try {
            Link.Reconnect();
            Log("Reconnected; the queue goes on.", TLogColour::Green);
            return true;
        } catch (const std::exception& e) {
            if (Link.StopRequested())
                return false;
            Log("Reconnect try " + nth + " failed: " + e.what(), TLogColour::Red);
        }
    }
    Log("Could not reconnect after " + tries + " tries; the entries left stay in the queue.",
        TLogColour::Red);
    return false;
}

TFailurePolicy ReadFailurePolicy(const std::filesystem::path& settingsFile) {
    try {
        return FailurePolicyFromNumber(
            TSettings(settingsFile).ReadInteger(keys::OnFailure, TSettingsReader::TransferWorker));
    } catch (const std::exception&) {
        // The first entry reads the settings again and fails with the reason, as it always did.
        return TFailurePolicy::StopQueue;
    }
}

void TTransferThread::Run() {
    TQueueRunBoard board(Queue, ReadFailurePolicy(SettingsFile));
    Work(board);
    EndRun(board);
}

void TTransferThread::Work(TQueueRunBoard& board) {
    board.Enlist();
    const TFailurePolicy policy = board.Policy();
    std::unordered_map<uint64_t, int> losses;
    std::optional<TQueuedEntry> current; // carried on after a reconnect when set here
    bool ownLocalFile = false;
    const auto stopRequested = [this] { return Link.StopRequested(); };
    while (!Link.StopRequested()) {
        const bool afterReconnect = current.has_value();
        if (!current) {
            current = board.Claim(stopRequested, [this] { GiveUpPortAhead(); });
            if (!current)
                break;
            // A download's local file that was not there is this run's own: its bytes are
            // worth keeping when the connection goes.
            std::error_code ec;
            ownLocalFile =
                current->Method == TQueueMethod::Get &&
                !std::filesystem::exists(std::filesystem::symlink_status(
                    std::string(current->Entry.Column(ColDestination)) + current->Entry.Caption,
                    ec));
        }
        const uint64_t id = current->Id;
        const TAttempt attempt = Attempt(*current, afterReconnect, ownLocalFile);
        if (!attempt.Failure) {
            Link.Post([id](TRunWindow& w) { w.RunEntryDone(id); });
            board.CountDone();
            Queue.Finish(id);
            current.reset();
            continue;
        }
        Link.Post([id](TRunWindow& w) { w.RunEntryStopped(id); });
        TFailureAction action = FailureActionFor(policy, *attempt.Failure);
        if (action == TFailureAction::ReconnectAndCarryOn && ++losses[id] >= MaxLossesPerEntry)
            action = TFailureAction::GoOnMarked; // the entry itself seems to cost the connection
        const bool goOn = action == TFailureAction::GoOnMarked ||
                          action == TFailureAction::GoOnWaiting ||
                          action == TFailureAction::ReconnectAndCarryOn;
        // The other workers take nothing more from here; the entries they run finish.
        if (!goOn)
            board.Stop();
        // Passed over before the entry leaves the running state, or another worker could
        // claim it again in this run.
        if (action != TFailureAction::ReconnectAndCarryOn)
            board.PassOver(id);
        switch (action) {
        case TFailureAction::StopMarked:
        case TFailureAction::GoOnMarked:
            Log(attempt.Error, TLogColour::Red);
            board.CountFailed();
            Queue.Fail(id, attempt.Error);
            break;
        case TFailureAction::StopWaiting:
        case TFailureAction::GoOnWaiting:
            Queue.Release(id);
            break;
        case TFailureAction::ReconnectAndCarryOn:
            Log(attempt.Error, TLogColour::Red);
            break;
        }
        if (action != TFailureAction::ReconnectAndCarryOn)
            current.reset();
        // A marked entry that lost the connection leaves the rest to a connection made again.
        if (goOn && !ConnectionUsable() && !Link.StopRequested() && !Reconnect()) {
            if (current)
                Queue.Release(std::exchange(current, std::nullopt)->Id);
            board.WorkerLost();
            return;
        }
        if (!goOn)
            break;
    }
    if (current)
        Queue.Release(current->Id); // stopped between a reconnect and its entry
    GiveUpPortAhead();
}

void TTransferThread::GiveUpPortAhead() noexcept {
    if (Link.StopRequested())
        return; // the connection is being closed: no port outlives it
    try {
        Session.DropPassiveAhead();
    } catch (const std::exception&) {
        // The connection went with it; the next step that needs it finds that out.
    }
}

void TTransferThread::EndRun(const TQueueRunBoard& board) {
    if (board.Policy() == TFailurePolicy::GoOn) {
        const std::string summary = board.Summary(Link.StopRequested());
        Log(summary, board.AnyFailed() ? TLogColour::Red : TLogColour::Green);
        Link.Post([summary](TRunWindow& w) { w.RunSummary(summary); });
    }
    LeaveBinary();
}

void TTransferThread::LeaveBinary() {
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

bool TTransferThread::CarryOn(const TQueuedEntry& claimed, bool ownLocalFile) {
    const std::string name = claimed.Entry.Caption;
    const std::string destinationPath = std::string(claimed.Entry.Column(ColDestination)) + name;
    std::error_code ec;
    if (!ownLocalFile || claimed.Method != TQueueMethod::Get || IsFolderEntry(name) ||
        !std::filesystem::exists(std::filesystem::symlink_status(destinationPath, ec)))
        return CarryOut(claimed);
    CheckSafeLocalPath(name);
    const std::string sourcePath = std::string(claimed.Entry.Column(ColSource)) + name;
    Link.Post([](TRunWindow& w) { w.SetTransferControls(false); });
    ChooseTransferType(name, sourcePath);
    // Text is fetched whole: its local size is no offset on the server.
    const bool resume = Session.TransferType() == TNetFtpTransferType::ftBinary && RestartSupported;
    Link.EntryStarted(claimed.Id, resume ? RestartPoint(destinationPath, true) : 0);
    Session.Download(sourcePath, destinationPath, !resume, resume);
    return true;
}

// ASCII for a name whose extension the list holds, binary for any other; the log says which.
void TTransferThread::ChooseTransferType(const std::string& name, const std::string& sourcePath) {
    Session.SetTransferType(
        IsAsciiExtension(LoadExtensionList(ExtensionList), ExtensionOf(LastPart(name)))
            ? TNetFtpTransferType::ftASCII
            : TNetFtpTransferType::ftBinary);
    Log((Session.TransferType() == TNetFtpTransferType::ftBinary ? "Binary transmission for "
                                                                 : "ASCII transmission for ") +
            sourcePath,
        TLogColour::Green);
}

bool TTransferThread::MakeFoldersFor(const TQueuedEntry& claimed) {
    const std::string& name = claimed.Entry.Caption;
    const bool folder = IsFolderEntry(name);
    // A plain name needs nothing made: today's entries are carried out as they always were.
    if (!folder && name.find('/') == std::string::npos)
        return false;
    const std::string below = folder ? name.substr(0, name.size() - 1) : FolderPart(name);
    const std::string destination(claimed.Entry.Column(ColDestination));
    switch (claimed.Method) {
    case TQueueMethod::Get:
        CheckSafeLocalPath(name);
        MakeLocalFolders(destination, below);
        break;
    case TQueueMethod::Put: {
        // A local name with ".." would send a file from outside the folder the user chose.
        CheckSafeLocalPath(name);
        const std::string remote = destination + below;
        if (remote != RemoteFolderMade) {
            MakeRemoteFolders(Session, remote);
            RemoteFolderMade = remote;
        }
        break;
    }
    default:
        return false;
    }
    if (folder)
        Log("Folder " + destination + below + " is there", TLogColour::Green);
    return folder;
}

bool TTransferThread::CarryOut(const TQueuedEntry& claimed) {
    const QueueEntry& entry = claimed.Entry;
    const uint64_t id = claimed.Id;
    const std::string name = entry.Caption;
    if (entry.SubItems.size() <= ColMethod)
        throw ENetException("The queue entry \"" + name + "\" is incomplete.");
    const std::string sourcePath = std::string(entry.Column(ColSource)) + name;
    const std::string destinationPath = std::string(entry.Column(ColDestination)) + name;

    Link.Post([](TRunWindow& w) { w.SetTransferControls(false); });
    if (MakeFoldersFor(claimed))
        return true;
    if (Session.TestRestartSupport())
        RestartSupported = true;
    ChooseTransferType(name, sourcePath);
    TSettings settings(SettingsFile);
    const bool overwrite =
        settings.ReadBool(keys::OverwriteDownload, TSettingsReader::TransferWorker);
    const bool resume = settings.ReadBool(keys::ResumeDownloads, TSettingsReader::TransferWorker);

    switch (claimed.Method) {
    case TQueueMethod::Put:
        Link.EntryStarted(id, 0);
        Session.Upload(sourcePath, destinationPath, false);
        break;
    case TQueueMethod::Get: {
        CheckSafeLocalPath(name);
        std::error_code ec;
        const bool exists =
            std::filesystem::exists(std::filesystem::symlink_status(destinationPath, ec));
        switch (DownloadActionFor({exists, overwrite, resume, RestartSupported})) {
        case TDownloadAction::Ask:
            GiveUpPortAhead();
            if (!Link.Ask<bool>([](TRunWindow& w) { return w.AskOverwrite(); }, false))
                return false;
            [[fallthrough]];
        case TDownloadAction::Replace:
            Link.EntryStarted(id, 0);
            Session.Download(sourcePath, destinationPath, true, false);
            break;
        case TDownloadAction::Resume:
            Link.EntryStarted(id, RestartPoint(destinationPath, exists));
            Session.Download(sourcePath, destinationPath, false, true);
            break;
        }
        break;
    }
    case TQueueMethod::Delete:
        Session.DeleteRemoteFile(sourcePath);
        break;
    case TQueueMethod::DeleteFolder:
        Session.RemoveRemoteDir(sourcePath);
        break;
    case TQueueMethod::Unknown:
        break; // a method of another program's making: nothing is sent
    }
    return true;
}

} // namespace lumatrove
