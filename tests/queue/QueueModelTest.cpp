// The queue model: what a run claims, finishes and fails, how moves keep identities, and a run
// claiming entries on its own thread while the window edits the queue (also under
// ThreadSanitizer).

#include "queue/QueueModel.h"
#include "queue/QueueFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace lumatrove;
using Names = std::vector<std::string>;

namespace {

QueueEntry Entry(const std::string& method, const std::string& name) {
    return MakeQueueEntry(method, name, "1 KB", "/src/", "/dst/", "h");
}

Names NamesOf(const TQueueModel& model) {
    Names names;
    for (const auto& entry : model.Entries())
        names.push_back(entry.Caption);
    return names;
}

// A download per name, at the tail.
std::vector<uint64_t> Fill(TQueueModel& model, const Names& names) {
    std::vector<uint64_t> ids;
    for (const auto& name : names)
        ids.push_back(model.Add(Entry("GET", name)));
    return ids;
}

} // namespace

TEST(QueueModel, MethodsAreTypedAndAnUnknownOneKeepsItsText) {
    TQueueModel model;
    const struct {
        const char* Text;
        TQueueMethod Method;
    } cases[] = {{"PUT", TQueueMethod::Put},      {"GET", TQueueMethod::Get},
                 {"DEL", TQueueMethod::Delete},   {"DDEL", TQueueMethod::DeleteFolder},
                 {"MOVE", TQueueMethod::Unknown}, {"get", TQueueMethod::Unknown},
                 {"", TQueueMethod::Unknown}};
    for (const auto& c : cases) {
        const uint64_t id = model.Add(Entry(c.Text, "x"));
        const auto found = model.Find(id);
        ASSERT_TRUE(found) << c.Text;
        EXPECT_EQ(found->Method, c.Method) << c.Text;
        EXPECT_EQ(found->Entry.Column(ColMethod), c.Text);
    }
}

TEST(QueueModel, ARunClaimsFromTheHeadAndFinishesFailsOrLetsGoByIdentity) {
    TQueueModel model;
    const auto ids = Fill(model, {"a", "b", "c"});

    auto first = model.Claim();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Id, ids[0]);
    EXPECT_EQ(model.Find(ids[0])->State, TQueueState::Running);
    EXPECT_EQ(model.Claim()->Id, ids[1]) << "a running entry is not claimed twice";

    model.Finish(ids[0]);
    EXPECT_EQ(NamesOf(model), (Names{"b", "c"}));
    model.Fail(ids[1], "550 no");
    const auto failed = model.Find(ids[1]);
    EXPECT_EQ(failed->State, TQueueState::Failed);
    EXPECT_EQ(failed->Error, "550 no");
    EXPECT_EQ(NamesOf(model), (Names{"b", "c"})) << "a failed entry stays where it was";

    // A later run takes the failed entry again, as a waiting one.
    auto again = model.Claim();
    EXPECT_EQ(again->Id, ids[1]);
    EXPECT_EQ(model.Find(ids[1])->Error, "");
    model.Release(ids[1]);
    EXPECT_EQ(model.Find(ids[1])->State, TQueueState::Waiting);
    EXPECT_EQ(model.Claim()->Id, ids[1]);
    EXPECT_EQ(model.Claim()->Id, ids[2]);
    EXPECT_FALSE(model.Claim()) << "everything runs";
}

// A run that goes on past failures passes over what it tried; the next run starts with every
// failed entry waiting again, and its observer hears which ones.
TEST(QueueModel, ARunPassesOverWhatItTriedAndTheNextRetriesTheFailed) {
    TQueueModel model;
    const auto ids = Fill(model, {"a", "b", "c"});
    std::vector<TQueueChange> heard;
    model.SetObserver([&](const TQueueChange& change) { heard.push_back(change); });

    model.Fail(model.Claim({})->Id, "550 a");
    EXPECT_EQ(model.Claim({ids[0]})->Id, ids[1]);
    model.Release(ids[1]);
    EXPECT_EQ(model.Claim({ids[0], ids[1]})->Id, ids[2]);
    EXPECT_FALSE(model.Claim({ids[0], ids[1]})) << "the rest is passed over or running";

    heard.clear();
    model.RetryFailed();
    const auto a = model.Find(ids[0]);
    EXPECT_EQ(a->State, TQueueState::Waiting);
    EXPECT_EQ(a->Error, "");
    EXPECT_EQ(model.Find(ids[2])->State, TQueueState::Running) << "only failed ones wait again";
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Kind, TQueueChange::TKind::State);
    EXPECT_EQ(heard[0].Ids, std::vector<uint64_t>{ids[0]});
    model.RetryFailed();
    EXPECT_EQ(heard.size(), 1u) << "nothing failed, nothing to hear";
}

TEST(QueueModel, AnEntryRemovedWhileItRunsTakesNoOtherWithIt) {
    TQueueModel model;
    const auto ids = Fill(model, {"a", "b"});
    const auto claimed = model.Claim();
    model.Remove({claimed->Id});
    model.Finish(claimed->Id);
    model.Fail(claimed->Id, "late");
    model.Release(claimed->Id);
    EXPECT_EQ(NamesOf(model), Names{"b"});
    EXPECT_EQ(model.Find(ids[1])->State, TQueueState::Waiting);
    EXPECT_FALSE(model.Update(claimed->Id, Entry("GET", "z"))) << "gone is gone";
    model.Remove({ids[1]});
    EXPECT_FALSE(model.Claim()) << "a waiting entry removed never runs";

    // Replaced entries get new identities: an old run's end removes none of them.
    model.Replace({Entry("GET", "a"), Entry("GET", "b")});
    model.Finish(ids[0]);
    model.Finish(ids[1]);
    EXPECT_EQ(NamesOf(model), (Names{"a", "b"}));
}

TEST(QueueModel, MovesTradePlacesAndKeepIdentities) {
    const struct {
        std::vector<size_t> Chosen; // places in a, b, c, d
        int Step;
        Names Order;
        Names Moved;
    } cases[] = {
        {{0}, -1, {"a", "b", "c", "d"}, {}},
        {{3}, +1, {"a", "b", "c", "d"}, {}},
        {{1}, -1, {"b", "a", "c", "d"}, {"b"}},
        {{1}, +1, {"a", "c", "b", "d"}, {"b"}},
        // Of two neighbours moving up, the lower one trades places with the upper one.
        {{1, 2}, -1, {"a", "c", "b", "d"}, {"c"}},
        {{1, 2}, +1, {"a", "d", "b", "c"}, {"c", "b"}},
        {{0, 3}, +1, {"b", "a", "c", "d"}, {"a"}},
        {{2, 3}, +1, {"a", "b", "d", "c"}, {"c"}},
    };
    for (const auto& c : cases) {
        TQueueModel model;
        const auto ids = Fill(model, {"a", "b", "c", "d"});
        std::vector<uint64_t> chosen;
        for (size_t place : c.Chosen)
            chosen.push_back(ids[place]);
        const auto moved = model.Move(chosen, c.Step);
        EXPECT_EQ(NamesOf(model), c.Order) << c.Step << " " << c.Chosen.size();
        Names movedNames;
        for (uint64_t id : moved)
            movedNames.push_back(model.Find(id)->Entry.Caption);
        EXPECT_EQ(movedNames, c.Moved);
        for (const auto& row : model.Snapshot())
            EXPECT_EQ(row.Id, ids[static_cast<size_t>(row.Entry.Caption[0] - 'a')]);
    }
}

TEST(QueueModel, ArrangeFollowsTheGivenOrderAndKeepsTheRestBehind) {
    TQueueModel model;
    const auto ids = Fill(model, {"a", "b", "c", "d"});
    model.Arrange({ids[2], ids[0], 999});
    EXPECT_EQ(NamesOf(model), (Names{"c", "a", "b", "d"}));
}

TEST(QueueModel, TheObserverHearsOfEveryChangeOnTheThreadThatMadeIt) {
    TQueueModel model;
    using K = TQueueChange::TKind;
    struct Heard {
        std::thread::id Thread;
        K Kind;
        std::vector<uint64_t> Ids;
    };
    std::vector<Heard> heard;
    model.SetObserver([&](const TQueueChange& change) {
        heard.push_back({std::this_thread::get_id(), change.Kind, change.Ids});
    });
    const uint64_t id = model.Add(Entry("GET", "a"));
    model.Move({id}, -1); // at the head already: no change
    model.Remove({12345});
    std::thread([&] {
        model.Claim();
        model.Finish(id);
    }).join();
    ASSERT_EQ(heard.size(), 3u) << "add, claim, finish";
    EXPECT_EQ(heard[0].Thread, std::this_thread::get_id());
    EXPECT_EQ(heard[0].Kind, K::Changed);
    EXPECT_NE(heard[1].Thread, std::this_thread::get_id());
    EXPECT_EQ(heard[1].Kind, K::State);
    EXPECT_EQ(heard[1].Ids, std::vector<uint64_t>{id});
    EXPECT_EQ(heard[2].Kind, K::Removed);
    EXPECT_EQ(heard[2].Ids, std::vector<uint64_t>{id});

    // A walked folder's entries come as one change; none at all is no change.
    model.AddAll({Entry("GET", "b"), Entry("GET", "c")});
    model.AddAll({});
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].Kind, K::Changed);
    const auto rows = model.Entries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Caption + rows[1].Caption, "bc");
}

// A run on its own thread claims and finishes entries while the window adds, moves, changes
// and removes them: each entry is claimed once at most, and ends either done by the run or
// removed by the window (also while it runs); the run's end of one entry never takes another.
TEST(QueueModel, ARunClaimsWhileTheWindowEdits) {
    TQueueModel model;
    constexpr int Entries = 400;
    std::atomic<bool> windowDone{false};
    std::set<uint64_t> done;
    std::thread run([&] {
        for (;;) {
            auto claimed = model.Claim();
            if (!claimed) {
                if (windowDone)
                    break;
                std::this_thread::yield();
                continue;
            }
            EXPECT_TRUE(done.insert(claimed->Id).second) << "claimed twice: " << claimed->Id;
            model.Finish(claimed->Id);
        }
    });
    std::set<uint64_t> added, removed;
    for (int i = 0; i < Entries; ++i) {
        const uint64_t id = model.Add(Entry("GET", std::to_string(i)));
        added.insert(id);
        model.Move({id}, -1);
        model.Update(id, Entry("PUT", std::to_string(i)));
        if (i % 5 == 0) {
            model.Remove({id});
            removed.insert(id);
        }
    }
    windowDone = true;
    run.join();
    EXPECT_EQ(model.Size(), 0u);
    std::set<uint64_t> ended = done;
    ended.insert(removed.begin(), removed.end());
    EXPECT_EQ(ended, added);
}

TEST(QueueModel, TheQueueFileReadsAndWritesTheModelByteForByte) {
    test::TempFolder dir;
    const auto file = dir / QueueFileName;
    std::vector<QueueEntry> rows = {Entry("PUT", "a"), Entry("MOVE", "b"), Entry("DDEL", "c")};
    rows[1].ImageIndex = -3;
    rows[2].SubItems.resize(2); // a record with fewer texts than usual
    SaveQueue(rows, file);
    const std::string bytes = test::ReadBytes(file);

    TQueueModel model;
    const uint64_t kept = model.Add(Entry("GET", "kept"));
    LoadQueueModel(model, dir / "missing.sav");
    EXPECT_EQ(model.Snapshot().front().Id, kept) << "a missing file changes nothing";
    LoadQueueModel(model, file);
    EXPECT_EQ(model.Entries(), rows);
    EXPECT_EQ(model.Snapshot()[1].Method, TQueueMethod::Unknown);
    std::filesystem::remove(file);
    SaveQueueModel(model, file);
    EXPECT_EQ(test::ReadBytes(file), bytes);
}
