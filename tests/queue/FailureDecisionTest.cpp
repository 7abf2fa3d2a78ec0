/*
 * Checks that FailureActionFor gives the expected action for each pair of failure policy and
 * failure kind. When a row fails, both enum values are printed as integers.
 */
#include "queue/FailureDecision.h"

#include <gtest/gtest.h>

using namespace lumatrove;

// Every case of (the user's choice, how the entry ended).
TEST(FailureDecision, EveryCase) {
    using P = TFailurePolicy;
    using K = TFailureKind;
    using A = TFailureAction;
    // The table covers all eight pairs of two policies and four kinds. A Stopped kind gives
    // StopWaiting under either policy.
    const struct {
        P Policy;
        K Kind;
        A Action;
    } table[] = {
        {P::StopQueue, K::EntryFailed, A::StopMarked},
        {P::StopQueue, K::ConnectionLost, A::StopMarked},
        {P::StopQueue, K::Stopped, A::StopWaiting},
        {P::StopQueue, K::Declined, A::StopWaiting},
        {P::GoOn, K::EntryFailed, A::GoOnMarked},
        {P::GoOn, K::ConnectionLost, A::ReconnectAndCarryOn},
        {P::GoOn, K::Stopped, A::StopWaiting},
        {P::GoOn, K::Declined, A::GoOnWaiting},
    };
    for (const auto& row : table)
        EXPECT_EQ(FailureActionFor(row.Policy, row.Kind), row.Action)
            << "policy " << static_cast<int>(row.Policy) << ", kind " << static_cast<int>(row.Kind);
}
