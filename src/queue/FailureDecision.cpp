#include "FailureDecision.h"

#include <array>

namespace lumatrove {

namespace {

struct TFailureRule {
    TFailurePolicy Policy;
    TFailureKind Kind;
    TFailureAction Action;
};

using P = TFailurePolicy;
using K = TFailureKind;
using A = TFailureAction;

// Stopping the queue ends the run as it always did; going on keeps every entry but the one
// that failed moving, and a lost connection costs a reconnect, not the rest of the run. A stop
// is a stop whatever the choice.
constexpr std::array<TFailureRule, 8> FailureRules{{
    {P::StopQueue, K::EntryFailed, A::StopMarked},
    {P::StopQueue, K::ConnectionLost, A::StopMarked},
    {P::StopQueue, K::Stopped, A::StopWaiting},
    {P::StopQueue, K::Declined, A::StopWaiting},
    {P::GoOn, K::EntryFailed, A::GoOnMarked},
    {P::GoOn, K::ConnectionLost, A::ReconnectAndCarryOn},
    {P::GoOn, K::Stopped, A::StopWaiting},
    {P::GoOn, K::Declined, A::GoOnWaiting},
}};

} // namespace

TFailureAction FailureActionFor(TFailurePolicy policy, TFailureKind kind) {
    for (const auto& rule : FailureRules)
        if (rule.Policy == policy && rule.Kind == kind)
            return rule.Action;
    return TFailureAction::StopWaiting;
}

} // namespace lumatrove
