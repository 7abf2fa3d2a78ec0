#pragma once
// The connections a queue run opens beside the main session when the user chose more than one
// at once. Each is a session of its own on a thread of its own, logged in as the main one is;
// nothing but that thread touches it. Each works off the same queue through the run's board,
// and goes (QUIT) when the run has nothing more for it.

#include "ftp/ConnectionSettings.h"
#include "queue/QueueModel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lumatrove {

class TQueueRunBoard;
class TSessionWindow;

// What an extra connection needs of the session thread that opened it. Every member is safe
// from any thread.
class TExtraConnectionHost {
public:
    virtual ~TExtraConnectionHost() = default;
    // A call for the window thread; the log lines it makes begin with `prefix`.
    virtual void ToWindowAs(const std::string& prefix,
                            std::function<void(TSessionWindow&)> call) = 0;
    // The same, waiting for the call to end: false when cut short.
    virtual bool AwaitAs(const std::string& prefix, std::function<void(TSessionWindow&)> call) = 0;
    virtual bool StopRequested() = 0;
    // The wait before a try to reconnect; false when a stop cut it short.
    virtual bool Pause(std::chrono::milliseconds pause) = 0;
    // From Enrol to Leave, stopping the run aborts what `session` does.
    virtual void Enrol(TNetFTP& session) = 0;
    virtual void Leave(TNetFTP& session) = 0;
};

struct TExtraConnectionsRequest {
    TNetFTPConnectionSettings Connection;
    // The certificate the user let the main connection go on with, which the extra ones may
    // show too; empty: none was asked about.
    std::string AcceptedFingerprint;
    int Count = 0;       // connections beside the main one
    int FirstNumber = 2; // the first one's number in the log ("[2] ")
    std::filesystem::path SettingsFile;
    std::filesystem::path ExtensionList;
};

class TExtraConnections {
public:
    // Starts the connections; each logs in and claims entries from `board`.
    TExtraConnections(TExtraConnectionHost& host, TQueueModel& queue, TQueueRunBoard& board,
                      TExtraConnectionsRequest request);
    // Waits for every connection to end.
    ~TExtraConnections();
    TExtraConnections(const TExtraConnections&) = delete;
    TExtraConnections& operator=(const TExtraConnections&) = delete;

    void Join();

private:
    void Serve(int number);

    TExtraConnectionHost& Host;
    TQueueModel& Queue;
    TQueueRunBoard& Board;
    const TExtraConnectionsRequest Request;
    std::vector<std::thread> Threads;
};

} // namespace lumatrove
