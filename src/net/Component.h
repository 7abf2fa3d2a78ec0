#pragma once
// The base of every transport object: the status event and the nested work brackets.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumatrove {

enum class TNetStatus {
    hsResolving,
    hsConnecting,
    hsConnected,
    hsDisconnecting,
    hsDisconnected,
    hsStatusText,
    ftpTransfer,
    ftpReady,
    ftpAborted,
    // The TLS handshake of the control connection is done (the text names version and
    // cipher), or a server that was asked for TLS "if available" refused it.
    tlsEstablished,
    tlsUnavailable,
};

enum class TWorkMode { wmRead, wmWrite };

class TNetComponent;

using TNetStatusEvent = std::function<void(TNetComponent*, TNetStatus, const std::string&)>;
using TWorkBeginEvent = std::function<void(TNetComponent*, TWorkMode, int64_t)>;
using TWorkEvent = std::function<void(TNetComponent*, TWorkMode, int64_t)>;
using TWorkEndEvent = std::function<void(TNetComponent*, TWorkMode)>;

// The text template of a status: "Resolving hostname %s.", "Connecting to %s.", ...
std::string_view StatusTemplate(TNetStatus status);

class TNetComponent {
public:
    virtual ~TNetComponent() = default;

    TNetStatusEvent OnStatus;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork; // carries the running total of the bracket
    TWorkEndEvent OnWorkEnd;

    // Formats the status's template with `argument` and fires OnStatus, when one is set.
    void ReportStatus(TNetStatus status, std::string_view argument = {});

    // Work brackets nest: only the outermost begin and end fire events, and counts outside
    // a bracket are dropped. With a work target set, all three go to the target instead.
    // Counts are 64-bit, so transfers beyond 2 GiB report true totals.
    void WorkBegin(TWorkMode mode, int64_t maximum);
    void WorkProgress(TWorkMode mode, int64_t count);
    // `completed` false: the work failed; the record says so while OnWorkEnd runs.
    void WorkEnd(TWorkMode mode, bool completed = true);

    void SetWorkTarget(TNetComponent* target) { WorkTarget = target; }

    struct TWorkRecord {
        int64_t Count = 0;
        int64_t Max = 0;
        int Level = 0;
        bool Completed = true; // the last bracket's work was all done
    };
    const TWorkRecord& WorkInfo(TWorkMode mode) const { return Work[Index(mode)]; }

private:
    static size_t Index(TWorkMode mode) { return mode == TWorkMode::wmRead ? 0 : 1; }

    TNetComponent* WorkTarget = nullptr;
    TWorkRecord Work[2];
};

} // namespace lumatrove
