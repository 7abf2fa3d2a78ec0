#pragma once
// The transfer queue: entries in their order, each with an identity that moving it keeps, a
// typed method and a state. The window edits it and shows it; a queue run claims entries from
// it on the session's thread. Every member is safe from any thread.

#include "QueueEntry.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

// What an entry asks for. A method text this program does not know is Unknown: such an entry
// is passed over by a run and saved back with its own text.
enum class TQueueMethod { Put, Get, Delete, DeleteFolder, Unknown };

TQueueMethod QueueMethodOf(std::string_view text);

enum class TQueueState {
    Waiting,
    Running, // claimed by a run
    Failed,  // its run stopped on it or passed it; Error says why. A later run tries it again.
};

// What changed, as an observer hears it. A change by identity can be shown late, after later
// changes: removing a row that has gone already, or restating a state, changes nothing.
struct TQueueChange {
    enum class TKind {
        Changed, // entries came, moved, or changed their texts: read the model again
        Removed, // the entries `Ids` left the queue
        State,   // the entries `Ids` changed their state
    };
    TKind Kind = TKind::Changed;
    std::vector<uint64_t> Ids;
};

struct TQueuedEntry {
    uint64_t Id = 0;
    TQueueMethod Method = TQueueMethod::Unknown;
    QueueEntry Entry; // the texts as stored, the method's included
    TQueueState State = TQueueState::Waiting;
    std::string Error;
};

class TQueueModel {
public:
    // Called after every change, on the thread that made it and outside the model's lock; it
    // may read the model. Setting it waits for a call in progress on another thread to end.
    void SetObserver(std::function<void(const TQueueChange&)> observer);

    // At the tail, with a new identity.
    uint64_t Add(QueueEntry entry);
    // Each at the tail in turn, announced as one change: a walked folder's thousands of
    // entries cost the list one refresh, not one each.
    void AddAll(const std::vector<QueueEntry>& entries);
    // Every entry replaced by these, each with a new identity.
    void Replace(const std::vector<QueueEntry>& entries);
    // The entries with these identities leave; a running one is let go (its run carries on,
    // and its end removes nothing).
    void Remove(const std::vector<uint64_t>& ids);
    // New texts for an entry still queued; false when it has gone.
    bool Update(uint64_t id, QueueEntry entry);
    // Each chosen entry trades places with its neighbour `step` (-1 or +1) away, the entries
    // taken from the tail up; one that has moved is not moved again, so of two neighbours
    // moving up only the lower one trades places. Returns those that moved.
    std::vector<uint64_t> Move(const std::vector<uint64_t>& ids, int step);
    // The entries in the order of `ids`; entries not named keep their order after them.
    void Arrange(const std::vector<uint64_t>& ids);

    std::vector<TQueuedEntry> Snapshot() const;
    std::vector<QueueEntry> Entries() const;
    std::optional<TQueuedEntry> Find(uint64_t id) const;
    size_t Size() const;

    // A run's side: the first entry not running becomes Running and is handed over.
    std::optional<TQueuedEntry> Claim();
    // The same, passing over the entries `passOver` (those a run that goes on past failures
    // has already tried).
    std::optional<TQueuedEntry> Claim(const std::vector<uint64_t>& passOver);
    // The same for one of several workers of a run: an entry that must wait for another (see
    // EntriesConflict) while that one runs, or waits before it and is not passed over, is
    // not handed out. `pending` tells, when nothing is handed out, whether an entry runs or
    // was held back: one may come free when the queue next changes.
    std::optional<TQueuedEntry> Claim(const std::vector<uint64_t>& passOver, bool& pending);
    // A count that every change raises, and a wait for the queue to change after `version`
    // (at most `most`: a worker also looks whether it must stop).
    uint64_t Version() const;
    void WaitForChange(uint64_t version, std::chrono::milliseconds most) const;
    // Every failed entry waits again, its error forgotten: a new run tries them again.
    void RetryFailed();
    // Done: it leaves the queue.
    void Finish(uint64_t id);
    // Its run stopped on it.
    void Fail(uint64_t id, std::string error);
    // Not done, not failed (the user said No, or the run was cut short): waiting again.
    void Release(uint64_t id);

private:
    TQueuedEntry* At(uint64_t id);
    TQueuedEntry Made(QueueEntry entry);
    void Changed(const TQueueChange& change = {});

    mutable std::mutex Lock;
    std::vector<TQueuedEntry> Items; // under Lock
    uint64_t NextId = 1;             // under Lock
    uint64_t Changes = 0;            // under Lock
    mutable std::condition_variable ChangeCame;

    // Recursive: a change made on the thread the observer runs on, while it runs, must not
    // wait for itself.
    std::recursive_mutex ObserverLock;
    std::function<void(const TQueueChange&)> Observer; // under ObserverLock
};

} // namespace lumatrove
