#pragma once
// The session thread: the one thread that owns the FTP session. Every conversation with the
// server (connect and login, refills, navigation, the file commands, the keep-alive, the raw
// command, disconnect and the queue run) is an operation carried out here, one at a time, in
// the order the window asked for them. The window never touches the session and never waits
// on a socket: it sends operations and renders what comes back through TSessionWindow, whose
// every call runs on the window thread. The session object is private to this class.

#include "ftp/DateTime.h"
#include "ftp/WalkItems.h"
#include "net/Component.h"
#include "prefs/CertificateQuestion.h"
#include "prefs/Encryption.h"
#include "prefs/PreferencesHost.h"
#include "queue/QueueModel.h"
#include "queue/RunWindow.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumatrove {

// One row of a refill as the server gave it; the window formats it.
struct TRemoteRow {
    std::string Name;
    int64_t Size = -1;
    TDateTime Modified = 0;
};

// How a logged-in connection is protected.
struct TSessionSecurity {
    std::string Cipher; // "TLSv1.3, TLS_AES_256_GCM_SHA384"; empty when nothing is encrypted
    bool DataEncrypted = false;
};

// What the session thread reports to the window, the queue run's calls included. Post is the
// only call made on the session thread; it must run the call on the window thread, in the
// order posted. Every other member is called on the window thread.
class TSessionWindow : public TRunWindow {
public:
    virtual void Post(std::function<void()> call) = 0;

    virtual void SessionStatus(TNetStatus status, const std::string& text) = 0;
    // The greeting (before login) or the login reply (after it).
    virtual void SessionBanner(const std::string& text, bool afterLogin) = 0;
    // Logged in: the window switches to "connected" and shows how the connection is protected.
    virtual void SessionLoggedIn(const TSessionSecurity& security) = 0;
    // The connection is gone, once per connection that was logged in.
    virtual void SessionClosed() = 0;
    virtual void SessionWorkBegin(int64_t maximum) = 0;
    // The bytes moved so far: a few times a second while a transfer runs, and at its end.
    virtual void SessionWork(int64_t count) = 0;
    // `completed` is false for a transfer that failed or was cut short.
    virtual void SessionWorkEnd(bool completed) = 0;
    // A refill starts (the list is emptied) and ends with the rows read so far and, when it
    // got that far, the current folder.
    virtual void RefillStarted() = 0;
    virtual void RefillEnded(const std::vector<TRemoteRow>& rows,
                             const std::optional<std::string>& folder) = 0;
    // A file of "View file" is ready in the temporary folder.
    virtual void ViewReady(const std::string& localFile) = 0;

    // The log lines of the calls that follow begin with `prefix` (which connection of a run
    // with several they come from), until it is set empty again.
    virtual void LogPrefix(const std::string& prefix) { (void)prefix; }

    // A server certificate that neither the system nor the trusted certificates vouch for.
    virtual TTrustAnswer TrustCertificate(const TCertificateQuestion& question) = 0;
};

// One folder to walk for queueing: on the server (a path from "/") or on this computer.
struct TFolderWalkRequest {
    std::string Folder;
    bool Remote = true;
    // Remote only: a name the server will not enter is taken for a file, not a failure.
    bool Probe = false;
    // Remote only: the folder is walked for a deletion, which must find the links in it
    // that its listings and PWD take for real folders (TWalkOptions::FindLinks).
    bool FindLinks = false;
};

struct TFolderWalkResult {
    bool IsFolder = true; // false: a probed name the server would not enter; no items
    TWalkResult Walk;
};

// Called on the window thread when an operation has ended; a null failure is success.
using TSessionDone = std::function<void(std::exception_ptr failure)>;

struct TConnectRequest {
    std::string Host;
    int Port = 21;
    std::string User;
    std::string Password;
    TEncryption Encryption = TEncryption::Plain;
};

// How a queue run waits before a try to reconnect: it is handed the time to wait and the
// session thread's own wait (which an Abort or the window's going cuts short, answering false)
// and returns false when the run must stop instead. Tests put their own conditions here.
using TReconnectPause = std::function<bool(
    std::chrono::milliseconds pause, const std::function<bool(std::chrono::milliseconds)>& wait)>;

struct TViewFile {
    std::string Remote;
    std::string Name; // the local file name, checked before anything is written
};

class TSessionThread {
public:
    // The settings file holds the refill's preference; with none the refill is pipelined. The
    // certificates the user trusts always are kept beside it; with none each is asked about.
    explicit TSessionThread(TSessionWindow& window, std::filesystem::path settingsFile = {});
    // Aborts what runs and lets the thread go; waits a short while at most.
    ~TSessionThread();
    TSessionThread(const TSessionThread&) = delete;
    TSessionThread& operator=(const TSessionThread&) = delete;

    // True from the moment an operation is asked for until its end has reached the window.
    bool Busy() const { return Pending > 0; }
    bool RunActive() const { return Running; }
    // As the session's events said: true after login, false once the connection is gone.
    bool Connected() const { return LoggedIn; }

    void Connect(const TConnectRequest& request, TSessionDone done);
    void Refresh(TSessionDone done);
    // Double-click: each name whose size is below 0 is entered; then the refill, and then
    // a failure of the first part is passed on.
    void EnterFolders(std::vector<std::string> names, TSessionDone done);
    void DirectoryUp(TSessionDone done);
    void ChangeFolder(std::string folder, TSessionDone done);
    void MakeFolder(std::string name, TSessionDone done);
    void Rename(std::string from, std::string to, TSessionDone done);
    // Downloads each file into `folder` in turn; ViewReady after each.
    void View(std::vector<TViewFile> files, std::string folder, TSessionDone done);
    void SendRaw(std::string line, TSessionDone done);
    // NOOP when the session is still connected.
    void KeepAlive(TSessionDone done);
    void Disconnect(TSessionDone done);
    // SIZE of each name; the sizes read before a failure are handed over with it.
    void Sizes(std::vector<std::string> names,
               std::function<void(std::vector<int64_t>, std::exception_ptr)> done);
    // Walks each folder in turn, remote ones with the pipelining preference and machine
    // listings where the server has them; `progress` hears the folders and files found so far
    // (of all the walks together) a few times a second, on the window thread. The results
    // come in the order asked, those before a failure with it.
    void WalkFolders(std::vector<TFolderWalkRequest> folders,
                     std::function<void(const TWalkProgress&)> progress,
                     std::function<void(std::vector<TFolderWalkResult>, std::exception_ptr)> done);
    // Ends the folder walk asked for before this call between two replies
    // (EWalkCancelled): the session stays connected and in step.
    void CancelWalk();
    // Works off the queue from its head, claiming its entries one by one, then sets binary and
    // refills.
    void RunQueue(std::shared_ptr<TQueueModel> queue, std::filesystem::path settingsFile,
                  std::filesystem::path extensionList, TSessionDone done);

    // Preferences that change the session, applied between operations.
    void SetConnectTimeout(int milliseconds);
    void SetPassive(bool passive);
    void SetFirewall(const TFirewallPreference& firewall);
    // Null: the run waits the time it is given.
    void SetReconnectPause(TReconnectPause pause);
    // The last values handed over (for display and tests).
    const TSessionPreferences& Preferences() const { return Prefs; }

    // Cuts the running operation short (its sockets are shut, a question waiting for the
    // window is answered No) and drops the operations asked for before this call.
    void Abort();
    // Keeps `pump` turning until every operation has ended or `milliseconds` passed; true
    // when the thread let go in time.
    bool WaitIdle(int milliseconds, const std::function<void()>& pump);

    struct State;

private:
    template <class Work> void Submit(Work work, TSessionDone done, bool counted = true);
    template <class Change> void SubmitThenRefill(Change change, TSessionDone done);

    std::shared_ptr<State> Shared;
    TSessionWindow& Window;
    int Pending = 0;
    bool Running = false;
    bool LoggedIn = false;
    TSessionPreferences Prefs;
    std::thread Thread;
};

} // namespace lumatrove
