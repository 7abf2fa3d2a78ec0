/*
 * Holds the state that one queue run's workers share. Claim asks the model for the next entry
 * while holding the board's lock, so the passed-over list cannot change in the meantime. When
 * entries are held back, Claim waits on the model's version, so a change to the queue wakes it.
 * The counters and the stop flag are atomics; the worker count and Passed share Lock.
 */
#include "RunBoard.h"

#include <chrono>

namespace lumatrove {

namespace {
// How long a worker waiting for a held-back entry goes without looking whether it must stop.
constexpr auto StopLook = std::chrono::milliseconds(100);
} // namespace

TQueueRunBoard::TQueueRunBoard(TQueueModel& queue, TFailurePolicy policy)
    : Queue(queue), FailurePolicy(policy) {
    Queue.RetryFailed();
}

std::optional<TQueuedEntry> TQueueRunBoard::Claim(const std::function<bool()>& stopRequested,
                                                  const std::function<void()>& beforeWait) {
    for (;;) {
        if (Stopping() || stopRequested())
            return std::nullopt;
        // The version is read before claiming, so a change that lands between the claim and the
        // wait still ends the wait at once.
        const uint64_t version = Queue.Version();
        bool pending = false;
        std::optional<TQueuedEntry> claimed;
        {
            std::lock_guard hold(Lock);
            claimed = Queue.Claim(Passed, pending);
        }
        if (claimed || !pending)
            return claimed;
        if (beforeWait)
            beforeWait();
        Queue.WaitForChange(version, StopLook);
    }
}

void TQueueRunBoard::PassOver(uint64_t id) {
    std::lock_guard hold(Lock);
    Passed.push_back(id);
}

void TQueueRunBoard::CountDone() {
    ++Done;
}

void TQueueRunBoard::CountFailed() {
    ++Failed;
}

void TQueueRunBoard::Stop() {
    Stopped = true;
}

void TQueueRunBoard::Enlist() {
    std::lock_guard hold(Lock);
    ++Workers;
}

void TQueueRunBoard::WorkerLost() {
    std::lock_guard hold(Lock);
    // Falling to zero or below sets Stopped, so every other worker's Claim returns none from then
    // on.
    if (--Workers <= 0)
        Stopped = true;
}

bool TQueueRunBoard::FirstRefusal() {
    return !Refused.exchange(true);
}

std::string TQueueRunBoard::Summary(bool stopRequested) const {
    return std::string(Stopping() || stopRequested ? "Queue stopped: " : "Queue done: ") +
           std::to_string(Done.load()) + " carried out, " + std::to_string(Failed.load()) +
           " failed.";
}

} // namespace lumatrove
