#pragma once
// The transfer worker: claims the queue's entries from its head and carries them out, through
// the one FTP session, on the thread that owns the session; it talks to the window only
// through its TRunLink.

#include "QueueModel.h"
#include "RunWindow.h"
#include "WindowRelay.h"
#include "prefs/FailurePolicy.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumatrove {

class TNetFTP;
class TQueueRunBoard;

// The user's choice for a failed entry, as the settings file holds it; stop when it cannot be
// read.
TFailurePolicy ReadFailurePolicy(const std::filesystem::path& settingsFile);

// What the worker needs of the thread it runs on: the hop to the window, and the run's
// bookkeeping there. Every call is made on the session's thread.
class TRunLink : public TWindowRelay<TRunWindow> {
public:
    // True once the run must stop before its next entry (the window is closing).
    virtual bool StopRequested() = 0;
    // The entry `id` is about to move; a resumed download starts with `restartAt` bytes in
    // place. Its progress is the transfer that follows.
    virtual void EntryStarted(uint64_t id, int64_t restartAt) = 0;
    // Waits `pause` before a try to make the connection again; false when a stop request cut
    // it short.
    virtual bool Pause(std::chrono::milliseconds pause) = 0;
    // Makes the lost connection again, with the login, encryption and firewall it had; throws
    // the failure of the try.
    virtual void Reconnect() = 0;
};

// Throws ENetException with a clear message when the name from the server cannot name one
// file of the chosen folder (IsSafeEntryName is false).
void CheckSafeLocalName(const std::string& name);
// The same for a queue entry's name: a path below the chosen folder, each of its '/'-separated
// parts a safe name; one "/" at the end (a folder entry) is allowed.
void CheckSafeLocalPath(const std::string& path);

// The text after the last "." of a name, or the whole name.
std::string ExtensionOf(const std::string& name);
// True when a line of the list equals the extension exactly, letter case included.
bool IsAsciiExtension(const std::vector<std::string>& list, const std::string& extension);

// One run over the queue. Run() carries out entries from the head until none is left to
// claim, the user answers No, a failure (logged in red, the entry marked failed) or a stop
// request; then it leaves the session binary for the refresh that follows. When the user
// chose to go on past failures, a failed entry stays marked and the run goes on with the
// next, a lost connection is made again and the entry carried on, and the run ends with the
// counts of what was done and what failed.
class TTransferThread {
public:
    // The pause before each try to reconnect, one try after each.
    static constexpr std::array<std::chrono::milliseconds, 3> ReconnectPauses{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
    // An entry that loses the connection this often is marked failed instead of carried on.
    static constexpr int MaxLossesPerEntry = 3;

    TTransferThread(TNetFTP& session, TQueueModel& queue, TRunLink& link,
                    std::filesystem::path settingsFile, std::filesystem::path extensionList);
    TTransferThread(const TTransferThread&) = delete;
    TTransferThread& operator=(const TTransferThread&) = delete;

    // A whole run on this one connection: Work, then EndRun.
    void Run();
    // One worker of a run, which others on connections of their own may share: claims and
    // carries out entries until the run has nothing more for it or stops. A worker whose
    // connection is gone for good leaves its entry to the others.
    void Work(TQueueRunBoard& board);
    // After every worker has ended: the counts of a run that goes on past failures, in the
    // log and for the status bar, and the session left binary.
    void EndRun(const TQueueRunBoard& board);
    // The session binary for what follows, however the run ended.
    void LeaveBinary();

private:
    // False when the run must end (the user's No).
    bool CarryOut(const TQueuedEntry& claimed);
    int64_t RestartPoint(const std::string& localFile, bool exists) const;

    struct TAttempt;
    // The entry carried out, or carried on after a reconnect; how it failed, if it did.
    TAttempt Attempt(const TQueuedEntry& claimed, bool afterReconnect, bool ownLocalFile);
    // After a reconnect: a download whose local file this run created goes on from its bytes
    // (from the start where the server cannot restart); any other entry starts again.
    bool CarryOn(const TQueuedEntry& claimed, bool ownLocalFile);
    // Up to one try after each pause; false when every try failed or a stop came.
    bool Reconnect();
    // Before the worker waits (for an entry, for the user, for the others at its end): a port
    // asked for ahead that no transfer took is given up, so the server does not time it out
    // under a later command. A connection lost doing so is found by the next step.
    void GiveUpPortAhead() noexcept;
    bool ConnectionUsable();

    // The folders an entry inside a queued folder needs at its destination; true for a folder
    // entry (its name ends with "/"), which is carried out by that alone.
    bool MakeFoldersFor(const TQueuedEntry& claimed);
    void ChooseTransferType(const std::string& name, const std::string& sourcePath);
    void Log(const std::string& text, TLogColour colour);

    TNetFTP& Session;
    TQueueModel& Queue;
    TRunLink& Link;
    std::filesystem::path SettingsFile;
    std::filesystem::path ExtensionList;
    bool RestartSupported = false;
    std::string RemoteFolderMade; // the last remote folder known to be there
};

} // namespace lumatrove
