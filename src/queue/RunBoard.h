#pragma once
// What the workers of one queue run share: the user's failure policy, the entries the run has
// tried and left in the queue, the counts of what was done and what failed, and whether the
// run stops taking entries. One worker or several, each on its own connection and thread.

#include "QueueModel.h"
#include "prefs/FailurePolicy.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumatrove {

class TQueueRunBoard {
public:
    // A run starts: every failed entry waits again.
    TQueueRunBoard(TQueueModel& queue, TFailurePolicy policy);
    TQueueRunBoard(const TQueueRunBoard&) = delete;
    TQueueRunBoard& operator=(const TQueueRunBoard&) = delete;

    TFailurePolicy Policy() const { return FailurePolicy; }

    // The next entry for a worker: the first one no other worker's entry holds back, passing
    // over those this run tried. While entries run or wait held back, it waits for the queue
    // to change; none once the queue has nothing more for this run, the run stops, or
    // `stopRequested` says so. `beforeWait`, when given, runs before each wait.
    std::optional<TQueuedEntry> Claim(const std::function<bool()>& stopRequested,
                                      const std::function<void()>& beforeWait = {});
    // Tried and left in the queue: this run does not take it again.
    void PassOver(uint64_t id);
    void CountDone();
    void CountFailed();

    // No worker takes another entry; those running finish.
    void Stop();
    bool Stopping() const { return Stopped.load(); }

    // A worker begins, or ends for good with its connection gone: the run stops when it was
    // the last one working.
    void Enlist();
    void WorkerLost();

    // True for the first caller only: a refusal of more connections is logged once a run.
    bool FirstRefusal();

    // "Queue done: N carried out, M failed." or "Queue stopped: ...".
    std::string Summary(bool stopRequested) const;
    bool AnyFailed() const { return Failed.load() > 0; }

private:
    TQueueModel& Queue;
    const TFailurePolicy FailurePolicy;
    std::mutex Lock;
    std::vector<uint64_t> Passed; // under Lock
    int Workers = 0;              // under Lock
    std::atomic<int> Done{0};
    std::atomic<int> Failed{0};
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Refused{false};
};

} // namespace lumatrove
