#include "TransferReport.h"

#include "SessionThread.h"

namespace lumatrove {

TTransferReport::TTransferReport(TNetFTP& session, TToWindow toWindow, bool countBytes)
    : Session(session), ToWindow(std::move(toWindow)), CountBytes(countBytes) {
    Session.OnWorkBegin = [this](TNetComponent*, TWorkMode, int64_t maximum) {
        Begin(maximum);
        ToWindow([maximum](TSessionWindow& w) { w.SessionWorkBegin(maximum); });
    };
    // Called after every chunk: the window hears of it only when a sample is due.
    Session.OnWork = [this](TNetComponent*, TWorkMode, int64_t count) {
        if (auto sample = Sampler.Work(TProgressSampler::Clock::now(), count))
            Report(*sample);
    };
    Session.OnWorkEnd = [this](TNetComponent* sender, TWorkMode mode) {
        const TNetComponent::TWorkRecord& work = sender->WorkInfo(mode);
        const bool completed = work.Completed;
        Report(Sampler.End(TProgressSampler::Clock::now(), work.Count));
        Entry = 0;
        ToWindow([completed](TSessionWindow& w) { w.SessionWorkEnd(completed); });
    };
}

TTransferReport::~TTransferReport() {
    Session.OnWorkBegin = nullptr;
    Session.OnWork = nullptr;
    Session.OnWorkEnd = nullptr;
}

void TTransferReport::EntryStarting(uint64_t id, int64_t restartAt) {
    Entry = id;
    RestartAt = restartAt;
}

void TTransferReport::Forget() {
    Entry = 0;
    RestartAt = 0;
}

// A transfer starts. A queue entry's download learns its size from the engine (an upload) or
// from the server's reply that opens it, when the server gives one.
void TTransferReport::Begin(int64_t maximum) {
    int64_t total = -1;
    if (maximum > 0)
        total = RestartAt + maximum;
    else if (Entry != 0 && !Session.LastReply.Text.empty())
        total = SizeInReply(Session.LastReply.Text.back());
    Sampler.Begin(TProgressSampler::Clock::now(), RestartAt, total);
    RestartAt = 0;
    LastMoved = 0;
}

void TTransferReport::Report(const TTransferSample& sample) {
    if (CountBytes && sample.Moved != LastMoved)
        ToWindow([moved = sample.Moved](TSessionWindow& w) { w.SessionWork(moved); });
    LastMoved = sample.Moved;
    if (Entry != 0)
        ToWindow([id = Entry, sample](TSessionWindow& w) { w.RunProgress(id, sample); });
}

} // namespace lumatrove
