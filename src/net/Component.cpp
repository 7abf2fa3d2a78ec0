/*
 * Turns status codes into text for the OnStatus event and keeps a nesting level per work mode, so
 * that only the outermost begin and end of a bracket fire events. When a work target is set, each
 * work call is forwarded to it and the local records stay untouched. Each WorkBegin must be paired
 * with a WorkEnd of the same mode, because WorkEnd lowers the level every time.
 */
#include "Component.h"

namespace lumatrove {

std::string_view StatusTemplate(TNetStatus status) {
    switch (status) {
    case TNetStatus::hsResolving:
        return "Resolving hostname %s.";
    case TNetStatus::hsConnecting:
        return "Connecting to %s.";
    case TNetStatus::hsConnected:
        return "Connected.";
    case TNetStatus::hsDisconnecting:
        return "Disconnecting.";
    case TNetStatus::hsDisconnected:
        return "Disconnected.";
    case TNetStatus::hsStatusText:
    case TNetStatus::ftpTransfer:
    case TNetStatus::ftpReady:
    case TNetStatus::ftpAborted:
    case TNetStatus::tlsEstablished:
    case TNetStatus::tlsUnavailable:
        break;
    }
    // Statuses without their own wording pass the argument through as it is; for example,
    // hsStatusText with "421 Timeout." yields exactly that text.
    return "%s";
}

void TNetComponent::ReportStatus(TNetStatus status, std::string_view argument) {
    if (!OnStatus)
        return;
    std::string text(StatusTemplate(status));
    // Only the first "%s" is replaced, and a template without one, such as "Connected.", drops the
    // argument.
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    OnStatus(this, status, text);
}

void TNetComponent::WorkBegin(TWorkMode mode, int64_t maximum) {
    if (WorkTarget) {
        WorkTarget->WorkBegin(mode, maximum);
        return;
    }
    auto& work = Work[Index(mode)];
    // Begin, begin, end, end fires OnWorkBegin on the first call and OnWorkEnd on the last; the
    // inner maximum is ignored.
    if (++work.Level == 1) {
        work.Max = maximum;
        work.Count = 0;
        if (OnWorkBegin)
            OnWorkBegin(this, mode, maximum);
    }
}

void TNetComponent::WorkProgress(TWorkMode mode, int64_t count) {
    if (WorkTarget) {
        WorkTarget->WorkProgress(mode, count);
        return;
    }
    auto& work = Work[Index(mode)];
    if (work.Level > 0) {
        work.Count += count;
        if (OnWork)
            OnWork(this, mode, work.Count);
    }
}

void TNetComponent::WorkEnd(TWorkMode mode, bool completed) {
    if (WorkTarget) {
        WorkTarget->WorkEnd(mode, completed);
        return;
    }
    auto& work = Work[Index(mode)];
    // Completed is stored before OnWorkEnd runs, and Level is still 1 during the event, so a
    // handler reading WorkInfo sees the bracket's outcome.
    if (work.Level == 1) {
        work.Completed = completed;
        if (OnWorkEnd)
            OnWorkEnd(this, mode);
    }
    --work.Level;
}

} // namespace lumatrove
