#pragma once
// What a queue run shows in the window and asks of the user. Every member runs on the window
// thread; the worker reaches them through a TWindowRelay<TRunWindow>, so that a new call is
// declared here once.

#include "TransferProgress.h"

#include <cstdint>
#include <string>

namespace lumatrove {

enum class TLogColour { Green, Red };

class TRunWindow {
public:
    virtual ~TRunWindow() = default;

    virtual void SetTransferControls(bool enabled) = 0;
    virtual void RunLog(const std::string& text, TLogColour colour) = 0;
    // "The destination file already exists. Overwrite?"; true for Yes.
    virtual bool AskOverwrite() = 0;

    // The run starts, the entry `id` starts to move, its progress comes with the transfer's
    // samples, it is done (just before it leaves the queue), and the run ends (just before the
    // run's own end reaches the window).
    virtual void RunStarted() {}
    virtual void RunEntryStarted(uint64_t id) { (void)id; }
    virtual void RunProgress(uint64_t id, const TTransferSample& sample) {
        (void)id;
        (void)sample;
    }
    virtual void RunEntryDone(uint64_t id) { (void)id; }
    // The entry `id` did not get done this time (it failed, or waits again).
    virtual void RunEntryStopped(uint64_t id) { (void)id; }
    // What a run that goes on past failures did, in words, for the status bar; before its end.
    virtual void RunSummary(const std::string& text) { (void)text; }
    virtual void RunEnded() {}
};

} // namespace lumatrove
