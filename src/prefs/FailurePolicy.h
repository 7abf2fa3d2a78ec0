#pragma once
// What a queue run does when an entry fails, as the user chooses it in the Preferences. The
// settings file stores the choice as its number.

#include <array>
#include <cstdint>

namespace lumatrove {

enum class TFailurePolicy {
    StopQueue = 0, // the run ends at the failed entry, which stays at the head of the queue
    GoOn = 1,      // the entry stays, marked failed, and the run goes on with the next
};

// The choices as the Preferences list shows them, in the order of their numbers.
inline constexpr std::array<const char*, 2> FailurePolicyTexts{
    "Stop the queue",
    "Go on with the next entry",
};

// A stored number as a choice: one no choice has (a file edited by hand) stops the queue, as
// an absent key does.
constexpr TFailurePolicy FailurePolicyFromNumber(int32_t number) {
    return number == 1 ? TFailurePolicy::GoOn : TFailurePolicy::StopQueue;
}

} // namespace lumatrove
