/*
 * Holds the queue rows under one mutex, each wrapped in TQueuedEntry with an id, the parsed
 * method, a state and an error text. Every change edits Items under Lock, then calls Changed after
 * unlocking, which bumps the Changes counter, wakes WaitForChange and calls the observer under a
 * second lock. Runs take rows with Claim, which marks one Running, and end them with Finish, Fail
 * or Release. Claim skips rows that EntriesConflict with running rows or with rows held back ahead
 * of them.
 */
#include "QueueModel.h"

#include "EntryConflicts.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace lumatrove {

// Exact, case-sensitive match; any other text is Unknown.
TQueueMethod QueueMethodOf(std::string_view text) {
    if (text == "PUT")
        return TQueueMethod::Put;
    if (text == "GET")
        return TQueueMethod::Get;
    if (text == "DEL")
        return TQueueMethod::Delete;
    if (text == "DDEL")
        return TQueueMethod::DeleteFolder;
    return TQueueMethod::Unknown;
}

void TQueueModel::SetObserver(std::function<void(const TQueueChange&)> observer) {
    std::lock_guard hold(ObserverLock);
    Observer = std::move(observer);
}

// The counter moves under Lock so WaitForChange's predicate sees it; the observer runs without
// Lock held, so it can call the model's reading methods without deadlock.
void TQueueModel::Changed(const TQueueChange& change) {
    {
        std::lock_guard hold(Lock);
        ++Changes;
    }
    ChangeCame.notify_all();
    std::lock_guard hold(ObserverLock);
    if (Observer)
        Observer(change);
}

// Every caller holds Lock, and NextId is advanced only here, so ids stay unique and rising within
// one model.
TQueuedEntry TQueueModel::Made(QueueEntry entry) {
    TQueuedEntry made;
    made.Id = NextId++;
    made.Method = QueueMethodOf(entry.Column(ColMethod));
    made.Entry = std::move(entry);
    return made;
}

// Linear search; the caller must hold Lock, and the pointer is good only until Items next changes.
TQueuedEntry* TQueueModel::At(uint64_t id) {
    auto it = std::find_if(Items.begin(), Items.end(),
                           [id](const TQueuedEntry& item) { return item.Id == id; });
    return it == Items.end() ? nullptr : &*it;
}

uint64_t TQueueModel::Add(QueueEntry entry) {
    uint64_t id = 0;
    {
        std::lock_guard hold(Lock);
        Items.push_back(Made(std::move(entry)));
        id = Items.back().Id;
    }
    Changed();
    return id;
}

void TQueueModel::AddAll(const std::vector<QueueEntry>& entries) {
    if (entries.empty())
        return;
    {
        std::lock_guard hold(Lock);
        for (const auto& entry : entries)
            Items.push_back(Made(entry));
    }
    Changed();
}

void TQueueModel::Replace(const std::vector<QueueEntry>& entries) {
    {
        std::lock_guard hold(Lock);
        Items.clear();
        for (const auto& entry : entries)
            Items.push_back(Made(entry));
    }
    Changed();
}

void TQueueModel::Remove(const std::vector<uint64_t>& ids) {
    const std::unordered_set<uint64_t> leaving(ids.begin(), ids.end());
    size_t removed = 0;
    {
        std::lock_guard hold(Lock);
        // Ids not in the queue are ignored, but the Removed change carries every id asked for.
        removed = std::erase_if(
            Items, [&](const TQueuedEntry& item) { return leaving.contains(item.Id); });
    }
    if (removed > 0)
        Changed({TQueueChange::TKind::Removed, ids});
}

bool TQueueModel::Update(uint64_t id, QueueEntry entry) {
    {
        std::lock_guard hold(Lock);
        TQueuedEntry* item = At(id);
        if (!item)
            return false;
        item->Method = QueueMethodOf(entry.Column(ColMethod));
        item->Entry = std::move(entry);
    }
    Changed();
    return true;
}

std::vector<uint64_t> TQueueModel::Move(const std::vector<uint64_t>& ids, int step) {
    const std::unordered_set<uint64_t> chosen(ids.begin(), ids.end());
    std::vector<uint64_t> moved;
    {
        std::lock_guard hold(Lock);
        const auto count = static_cast<ptrdiff_t>(Items.size());
        // Walks from the tail. With step -1 a moved row lands on the index visited next, and the
        // moved list stops it moving twice: A,B,C with B chosen gives B,A,C. With step +1 the row
        // lands on an index already passed.
        for (ptrdiff_t i = count - 1; i >= 0; --i) {
            const uint64_t id = Items[static_cast<size_t>(i)].Id;
            const ptrdiff_t target = i + step;
            if (!chosen.contains(id) || target < 0 || target >= count ||
                std::find(moved.begin(), moved.end(), id) != moved.end())
                continue;
            std::swap(Items[static_cast<size_t>(i)], Items[static_cast<size_t>(target)]);
            moved.push_back(id);
        }
    }
    if (!moved.empty())
        Changed();
    return moved;
}

void TQueueModel::Arrange(const std::vector<uint64_t>& ids) {
    {
        std::lock_guard hold(Lock);
        std::unordered_map<uint64_t, size_t> place;
        for (size_t i = 0; i < ids.size(); ++i)
            place.emplace(ids[i], i);
        // Rows in ids sort by their place there; unnamed rows rank ids.size() and keep their order
        // after them. A,B,C with ids {C,A} gives C,A,B.
        std::stable_sort(Items.begin(), Items.end(),
                         [&](const TQueuedEntry& a, const TQueuedEntry& b) {
                             const auto pa = place.find(a.Id), pb = place.find(b.Id);
                             // A duplicate id keeps its first place, since emplace leaves an
                             // existing key alone.
                             const size_t ia = pa == place.end() ? ids.size() : pa->second;
                             const size_t ib = pb == place.end() ? ids.size() : pb->second;
                             return ia < ib;
                         });
    }
    Changed();
}

std::vector<TQueuedEntry> TQueueModel::Snapshot() const {
    std::lock_guard hold(Lock);
    return Items;
}

std::vector<QueueEntry> TQueueModel::Entries() const {
    std::lock_guard hold(Lock);
    std::vector<QueueEntry> entries;
    entries.reserve(Items.size());
    for (const auto& item : Items)
        entries.push_back(item.Entry);
    return entries;
}

std::optional<TQueuedEntry> TQueueModel::Find(uint64_t id) const {
    std::lock_guard hold(Lock);
    for (const auto& item : Items)
        if (item.Id == id)
            return item;
    return std::nullopt;
}

size_t TQueueModel::Size() const {
    std::lock_guard hold(Lock);
    return Items.size();
}

std::optional<TQueuedEntry> TQueueModel::Claim() {
    return Claim({});
}

std::optional<TQueuedEntry> TQueueModel::Claim(const std::vector<uint64_t>& passOver) {
    bool pending = false;
    return Claim(passOver, pending);
}

std::optional<TQueuedEntry> TQueueModel::Claim(const std::vector<uint64_t>& passOver,
                                               bool& pending) {
    // Looking further than this past held-back entries costs more than the connections
    // would win; the entries beyond wait for the next claim.
    constexpr size_t MostHeldBack = 256;
    std::optional<TQueuedEntry> claimed;
    pending = false;
    {
        std::lock_guard hold(Lock);
        std::vector<const TQueuedEntry*> before; // running, or waiting ahead of the candidate
        for (const auto& item : Items)
            if (item.State == TQueueState::Running)
                before.push_back(&item);
        // Anything running means work is still pending, even if nothing is claimed now.
        pending = !before.empty();
        const auto passed = [&](uint64_t id) {
            return std::find(passOver.begin(), passOver.end(), id) != passOver.end();
        };
        for (auto& item : Items) {
            // Every row that is not Running and not passed over is a candidate, Failed rows
            // included.
            if (item.State == TQueueState::Running || passed(item.Id))
                continue;
            // A row is held back when it conflicts with a running row or with an earlier held-back
            // row; held rows join before, so later rows also yield to them.
            const bool held =
                std::any_of(before.begin(), before.end(), [&](const TQueuedEntry* other) {
                    return EntriesConflict(item, *other);
                });
            if (!held) {
                item.State = TQueueState::Running;
                item.Error.clear();
                claimed = item;
                break;
            }
            pending = true;
            // Once 256 rows are in before, the scan stops and nothing is claimed by this call.
            if (before.size() >= MostHeldBack)
                break;
            before.push_back(&item);
        }
    }
    if (claimed)
        Changed({TQueueChange::TKind::State, {claimed->Id}});
    return claimed;
}

uint64_t TQueueModel::Version() const {
    std::lock_guard hold(Lock);
    return Changes;
}

void TQueueModel::WaitForChange(uint64_t version, std::chrono::milliseconds most) const {
    std::unique_lock hold(Lock);
    // Returns as soon as Changes differs from version, or after most; reading Version before the
    // work and waiting with it means a change made in between is not missed.
    ChangeCame.wait_for(hold, most, [&] { return Changes != version; });
}

// Only Failed rows go back to Waiting, with their error cleared; running rows are left alone.
void TQueueModel::RetryFailed() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard hold(Lock);
        for (auto& item : Items)
            if (item.State == TQueueState::Failed) {
                item.State = TQueueState::Waiting;
                item.Error.clear();
                ids.push_back(item.Id);
            }
    }
    if (!ids.empty())
        Changed({TQueueChange::TKind::State, ids});
}

void TQueueModel::Finish(uint64_t id) {
    // A finished row leaves the queue, and observers see a Removed change.
    Remove({id});
}

void TQueueModel::Fail(uint64_t id, std::string error) {
    {
        std::lock_guard hold(Lock);
        TQueuedEntry* item = At(id);
        if (!item)
            return;
        item->State = TQueueState::Failed;
        item->Error = std::move(error);
    }
    Changed({TQueueChange::TKind::State, {id}});
}

// Puts the row back to Waiting but keeps its Error text; Claim clears it when the row is taken
// again.
void TQueueModel::Release(uint64_t id) {
    {
        std::lock_guard hold(Lock);
        TQueuedEntry* item = At(id);
        if (!item)
            return;
        item->State = TQueueState::Waiting;
    }
    Changed({TQueueChange::TKind::State, {id}});
}

} // namespace lumatrove
