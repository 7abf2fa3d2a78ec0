#pragma once
// What a queue run does when an entry does not get done, from the user's choice in the
// Preferences and the way the entry ended.

#include "prefs/FailurePolicy.h"

namespace lumatrove {

enum class TFailureKind {
    EntryFailed,    // the server or the local file refused it; the connection is still up
    ConnectionLost, // the connection went while the entry ran
    Stopped,        // the user stopped the run or the window is closing
    Declined,       // the user answered No to replacing the local file
};

enum class TFailureAction {
    StopMarked,          // the run ends; the entry stays at the head, marked failed
    StopWaiting,         // the run ends; the entry stays, waiting as before
    GoOnMarked,          // the entry stays, marked failed, and the run goes on with the next
    GoOnWaiting,         // the entry stays waiting, passed over for the rest of this run
    ReconnectAndCarryOn, // the connection is made again and the entry carried on from there
};

TFailureAction FailureActionFor(TFailurePolicy policy, TFailureKind kind);

} // namespace lumatrove
