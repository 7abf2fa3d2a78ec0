// The window's side of the session thread: what the session reports is shown here, on the
// window thread, in the order it happened.

#include "MainFrm.h"
#include "RunProgressView.h"
#include "prefs/Prompts.h"

#include <QLabel>
#include <QMetaObject>
#include <QTreeWidget>

#include <utility>

namespace lumatrove {

// Implements TSessionWindow by forwarding each session report to the form, or to its own
// TRunProgressView for run progress; it also holds the run's summary until the run ends.
class TWindowSessionView : public TSessionWindow {
public:
    explicit TWindowSessionView(TMainForm& form)
        : Form(form), Progress(*form.Queue, *form.ProgressBar) {}

    // Calls from the session thread go through the form's queue and run later on the window
    // thread.
    void Post(std::function<void()> call) override { Form.PostFromSession(std::move(call)); }

    void SessionStatus(TNetStatus status, const std::string& text) override {
        Form.FTPClientStatus(status, text);
    }
    // A banner received after login is logged in green, one received before it in blue.
    void SessionBanner(const std::string& text, bool afterLogin) override {
        Form.AddLogLine(text, afterLogin ? logcolor::Green : logcolor::Blue);
    }
    void SessionLoggedIn(const TSessionSecurity& security) override {
        Form.ShowSecurity(security);
        Form.SetControls();
    }
    // The remote list and the security display are cleared before the controls are updated for the
    // closed state.
    void SessionClosed() override {
        Form.FTPView->clear();
        Form.ShowSecurity({});
        Form.SetControls();
    }
    void SessionWorkBegin(int64_t maximum) override { Form.FTPClientWorkBegin(maximum); }
    void SessionWork(int64_t count) override { Form.FTPClientWork(count); }
    void SessionWorkEnd(bool completed) override { Form.FTPClientWorkEnd(completed); }
    void RefillStarted() override { Form.FTPView->clear(); }
    void RefillEnded(const std::vector<TRemoteRow>& rows,
                     const std::optional<std::string>& folder) override {
        Form.ShowRemoteRows(rows, folder);
    }
    void ViewReady(const std::string& localFile) override {
        AppPrompts().OpenFile(localFile, true);
    }

    void RunStarted() override { Progress.Started(); }
    void RunEntryStarted(uint64_t id) override { Progress.EntryStarted(id); }
    void RunProgress(uint64_t id, const TTransferSample& sample) override {
        Progress.Progress(id, sample);
    }
    void RunEntryDone(uint64_t id) override { Progress.EntryDone(id); }
    void RunEntryStopped(uint64_t id) override { Progress.EntryStopped(id); }
    // The summary is only kept here; it reaches the status bar in RunEnded.
    void RunSummary(const std::string& text) override { Summary = text; }
    void RunEnded() override {
        Progress.Ended();
        // Last, after the refresh's own status lines.
        if (!Summary.empty())
            Form.StatusPanels[2]->setText(QString::fromStdString(std::exchange(Summary, {})));
    }
    void SetTransferControls(bool enabled) override { Form.EnableTransferControls(enabled); }
    // Any colour other than Red is logged green.
    void RunLog(const std::string& text, TLogColour colour) override {
        Form.AddLogLine(text, colour == TLogColour::Red ? logcolor::Red : logcolor::Green);
    }
    bool AskOverwrite() override {
        // Only a Yes answer allows the overwrite; every other answer returns false.
        return AppPrompts().Message("Confirm", "The destination file already exists. Overwrite?",
                                    TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes;
    }
    void LogPrefix(const std::string& prefix) override { Form.LogPrefix = prefix; }
    TTrustAnswer TrustCertificate(const TCertificateQuestion& question) override {
        return AppPrompts().TrustCertificate(question);
    }

private:
    TMainForm& Form;
    TRunProgressView Progress;
    std::string Summary; // of the run going, for the status bar at its end
};

std::unique_ptr<TSessionWindow> MakeWindowSessionView(TMainForm& form) {
    return std::make_unique<TWindowSessionView>(form);
}

void TMainForm::PostFromSession(std::function<void()> call) {
    {
        std::lock_guard hold(PostedLock);
        PostedCalls.push_back(std::move(call));
    }
    // Each posted call queues exactly one RunPostedCall, and the deque is first in first out, so
    // calls run one per invocation in the order they were posted.
    QMetaObject::invokeMethod(this, "RunPostedCall", Qt::QueuedConnection);
}

void TMainForm::RunPostedCall() {
    std::function<void()> call;
    {
        std::lock_guard hold(PostedLock);
        // If nothing is queued, the call returns without doing anything.
        if (PostedCalls.empty())
            return;
        call = std::move(PostedCalls.front());
        PostedCalls.pop_front();
    }
    // The call runs after the lock is released, so the session thread can queue more calls while
    // it runs.
    Guarded(call);
}

} // namespace lumatrove
