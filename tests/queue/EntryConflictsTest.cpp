// Which entries of a run on several connections wait for one another, and the model's claims
// that follow from it.

#include "queue/EntryConflicts.h"
#include "queue/QueueModel.h"
#include "queue/RunBoard.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace lumatrove;

namespace {

// Builds a queue entry with its method set from the method text. Size and host are fixed, since
// the cases vary only method, name and paths.
TQueuedEntry Queued(const char* method, const char* name, const char* source,
                    const char* destination) {
    TQueuedEntry e;
    e.Entry = MakeQueueEntry(method, name, "1 KB", source, destination, "h");
    e.Method = QueueMethodOf(method);
    return e;
}

} // namespace

TEST(EntryConflicts, PathsThatMeetOnTheSideOneOfThemWritesKeepTheirOrder) {
    // Two entries conflict when one writes a path that the other reads or writes, including a
    // folder and anything under it. Reads of the same file never conflict. "tx/a" does not fall
    // under "t", so a match needs a whole path component.
    struct Case {
        TQueuedEntry A, B;
        bool Conflict;
        const char* Why;
    } const cases[] = {
        {Queued("DEL", "t/a", "/", "---"), Queued("DDEL", "t", "/", "---"), true,
         "a folder's removal waits for a file inside it"},
        {Queued("DDEL", "t/sub", "/", "---"), Queued("DDEL", "t", "/", "---"), true,
         "and for a folder inside it"},
        {Queued("DEL", "tx/a", "/", "---"), Queued("DDEL", "t", "/", "---"), false,
         "a name that only begins like the folder is not inside it"},
        {Queued("GET", "f", "/s/", "/l/"), Queued("DEL", "f", "/s/", "---"), true,
         "a download and a deletion of one file"},
        {Queued("GET", "site/a.css", "/", "/l/"), Queued("DDEL", "site", "/", "---"), true,
         "a download from inside a folder being removed"},
        {Queued("PUT", "f", "/l/", "/r/"), Queued("DEL", "f", "/r/", "---"), true,
         "an upload and a deletion of one file"},
        {Queued("GET", "f", "/s/", "/a/"), Queued("GET", "f", "/s/", "/b/"), false,
         "two downloads of one file read it only"},
        {Queued("PUT", "f", "/l/", "/a/"), Queued("PUT", "f", "/l/", "/b/"), false,
         "two uploads of one local file read it only"},
        {Queued("GET", "f", "/a/", "/l/"), Queued("GET", "f", "/b/", "/l/"), true,
         "two downloads into one local file"},
        {Queued("GET", "site/", "/", "/l/"), Queued("GET", "site/a", "/", "/l/"), true,
         "a download's local folder is made before what goes into it"},
        {Queued("PUT", "site/", "/l/", "/r/"), Queued("PUT", "site/a", "/l/", "/r/"), true,
         "an upload's folder is made before what goes into it"},
        {Queued("GET", "a", "/s/", "/l/"), Queued("GET", "b", "/s/", "/l/"), false,
         "different files"},
        {Queued("XYZ", "f", "/s/", "---"), Queued("DEL", "f", "/s/", "---"), false,
         "an unknown method touches nothing"},
    };
    for (const auto& c : cases) {
        // Each pair is checked in both orders, so the relation must be symmetric.
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(EntriesConflict(c.A, c.B), c.Conflict);
        EXPECT_EQ(EntriesConflict(c.B, c.A), c.Conflict) << "both ways";
    }
}

TEST(EntryConflicts, WorkersClaimAroundWhatIsHeldBackAndTakeItOnceFree) {
    TQueueModel model;
    const uint64_t a = model.Add(MakeQueueEntry("DEL", "t/a", "", "/", "---", "h"));
    const uint64_t b = model.Add(MakeQueueEntry("DEL", "t/b", "", "/", "---", "h"));
    const uint64_t folder = model.Add(MakeQueueEntry("DDEL", "t", "", "/", "---", "h"));
    // up names the folder t by its source "/t" with an empty name. No Claim below returns it while
    // a or b runs, so it is held back as well.
    const uint64_t up = model.Add(MakeQueueEntry("DDEL", "", "", "/t", "---", "h"));
    const uint64_t other = model.Add(MakeQueueEntry("GET", "x", "", "/", "/l/", "h"));
    (void)up;
    // Set by Claim when it returns nothing but something already claimed is still running and
    // could free what waits.
    bool pending = false;
    EXPECT_EQ(model.Claim({}, pending)->Id, a);
    EXPECT_EQ(model.Claim({}, pending)->Id, b);
    // The folder waits for its files; the entry after it does not wait for the folder.
    EXPECT_EQ(model.Claim({}, pending)->Id, other);
    EXPECT_FALSE(model.Claim({}, pending));
    EXPECT_TRUE(pending) << "something runs that may free what waits";

    // Version changes on Finish, so a caller comparing versions sees that the queue moved.
    const uint64_t before = model.Version();
    model.Finish(a);
    EXPECT_NE(model.Version(), before);
    EXPECT_FALSE(model.Claim({}, pending)) << "one file is still inside";
    model.Fail(b, "550");
    // A run that passes over the failed file goes on to the folder, as one connection would.
    EXPECT_EQ(model.Claim({b}, pending)->Id, folder);
    model.Finish(other);
    model.Finish(folder);
    model.Finish(up);
    // All but b are finished, and b is passed over, so nothing can be claimed and nothing running
    // could change that.
    EXPECT_FALSE(model.Claim({b}, pending));
    EXPECT_FALSE(pending) << "nothing left for this run";
}

// A worker whose next entry is held back hears so before it waits (it gives up what it holds
// on the server then), and takes the entry once the one before it is done.
TEST(EntryConflicts, AWorkerIsToldBeforeItWaitsForAHeldBackEntry) {
    TQueueModel model;
    const uint64_t get = model.Add(MakeQueueEntry("GET", "f", "", "/s/", "/l/", "h"));
    const uint64_t del = model.Add(MakeQueueEntry("DEL", "f", "", "/s/", "---", "h"));
    TQueueRunBoard board(model, TFailurePolicy::StopQueue);
    const auto never = [] { return false; };
    // The GET is claimed and left running, so the DEL of the same file is held back.
    EXPECT_EQ(board.Claim(never)->Id, get);

    std::promise<void> told;
    // This thread finishes the GET only after the wait callback has fired. The second Claim can
    // therefore return del only if it calls the callback before blocking, or the test would hang.
    std::thread other([&] {
        told.get_future().wait();
        model.Finish(get);
    });
    int waits = 0;
    // Only the first call of the callback fulfils the promise, since calling set_value a second
    // time would throw.
    const auto next = board.Claim(never, [&] {
        if (waits++ == 0)
            told.set_value();
    });
    other.join();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Id, del);
    EXPECT_GE(waits, 1);
}
