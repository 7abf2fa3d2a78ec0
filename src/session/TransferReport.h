#pragma once
// What one connection's transfers show in the window: the log's lines at a transfer's start
// and end, the queue entry's progress a few times a second (never once per chunk), and for
// the main connection the bytes moved, which the status bar counts. The session's transfer
// events are bound here for as long as this object lives; every call comes on the thread that
// owns the session.

#include "ftp/Session.h"
#include "queue/TransferProgress.h"

#include <cstdint>
#include <functional>

namespace lumatrove {

class TSessionWindow;

class TTransferReport {
public:
    using TToWindow = std::function<void(std::function<void(TSessionWindow&)>)>;

    TTransferReport(TNetFTP& session, TToWindow toWindow, bool countBytes);
    ~TTransferReport();
    TTransferReport(const TTransferReport&) = delete;
    TTransferReport& operator=(const TTransferReport&) = delete;

    // The queue entry `id` is about to move, with `restartAt` bytes already in place.
    void EntryStarting(uint64_t id, int64_t restartAt);
    // An entry whose transfer never began is forgotten.
    void Forget();

private:
    void Begin(int64_t maximum);
    void Report(const TTransferSample& sample);

    TNetFTP& Session;
    const TToWindow ToWindow;
    const bool CountBytes;
    TProgressSampler Sampler;
    uint64_t Entry = 0; // the queue entry whose transfer this is; 0 for none
    int64_t RestartAt = 0;
    int64_t LastMoved = 0;
};

} // namespace lumatrove
