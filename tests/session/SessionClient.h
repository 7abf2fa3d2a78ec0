#pragma once
// A session thread driven from a test's thread, which plays the window's: posted calls run
// when the test pumps them. The log lines are kept as the window would show them, with the
// prefix of the connection they come from.

#include "queue/QueueModel.h"
#include "session/SessionThread.h"
#include "support/TempFolder.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumatrove::test {

// The test's thread is the window's: Post queues, Pump runs what was posted.
class Window : public TSessionWindow {
public:
    void Post(std::function<void()> call) override {
        {
            std::lock_guard hold(Lock);
            Calls.push_back(std::move(call));
        }
        Ready.notify_all();
    }
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            std::unique_lock hold(Lock);
            if (!Ready.wait_until(hold, until, [&] { return !Calls.empty(); }))
                return false;
            auto call = std::move(Calls.front());
            Calls.pop_front();
            hold.unlock();
            call();
        }
        return true;
    }
    // Runs what was posted, waiting at most `most` for the first call.
    void PumpSome(std::chrono::milliseconds most) {
        std::unique_lock hold(Lock);
        Ready.wait_for(hold, most, [&] { return !Calls.empty(); });
        std::deque<std::function<void()>> calls;
        calls.swap(Calls);
        hold.unlock();
        for (auto& call : calls)
            call();
    }
    void RunLog(const std::string& text, TLogColour colour) override {
        if (colour == TLogColour::Red)
            Failures.push_back(Prefix + text);
        Lines.push_back(Prefix + text);
    }
    bool AskOverwrite() override { return true; }
    TTrustAnswer TrustCertificate(const TCertificateQuestion&) override {
        ++TrustAsked;
        return Trust;
    }
    void SetTransferControls(bool) override {}
    void SessionStatus(TNetStatus, const std::string& text) override {
        Lines.push_back(Prefix + text);
    }
    void LogPrefix(const std::string& prefix) override { Prefix = prefix; }
    void RunEntryStarted(uint64_t id) override { Started.push_back(id); }
    void SessionBanner(const std::string&, bool) override {}
    void SessionLoggedIn(const TSessionSecurity&) override {}
    void SessionClosed() override {}
    void SessionWorkBegin(int64_t) override {}
    void SessionWork(int64_t) override {}
    void SessionWorkEnd(bool) override {}
    void RefillStarted() override {}
    void RefillEnded(const std::vector<TRemoteRow>&, const std::optional<std::string>&) override {}
    void ViewReady(const std::string&) override {}

    std::vector<std::string> Failures; // the run's red lines
    std::vector<std::string> Lines;    // the run's lines and the sessions' status lines
    std::vector<uint64_t> Started;     // the entries begun, in order
    std::string Prefix;
    TTrustAnswer Trust = TTrustAnswer::No;
    int TrustAsked = 0;

private:
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::function<void()>> Calls;
};

struct Client {
    Window W;
    std::shared_ptr<TQueueModel> Queue = std::make_shared<TQueueModel>();
    TSessionThread Thread{W};
    TempFolder Local;
    bool Ended = false;
    std::string Error;

    TSessionDone Done() {
        Ended = false;
        Error.clear();
        return [this](std::exception_ptr failure) {
            Ended = true;
            try {
                if (failure)
                    std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                Error = e.what();
            }
        };
    }
    void Wait() {
        ASSERT_TRUE(W.PumpUntil([this] { return Ended; }));
        ASSERT_EQ(Error, "");
    }
    void Connect(int port, const std::string& user, const std::string& password, bool passive) {
        Thread.SetPassive(passive);
        Thread.Connect({"127.0.0.1", port, user, password}, Done());
        Wait();
    }
    TWalkResult Walk(const std::string& folder, bool remote, bool forDeletion = false) {
        std::vector<TFolderWalkResult> results;
        auto done = Done();
        Thread.WalkFolders({{folder, remote, false, forDeletion}}, nullptr,
                           [&](std::vector<TFolderWalkResult> r, std::exception_ptr failure) {
                               results = std::move(r);
                               done(failure);
                           });
        Wait();
        return results.empty() ? TWalkResult{} : results.front().Walk;
    }
    // Runs the queue; the red lines of the run.
    std::vector<std::string> RunAll(const std::vector<QueueEntry>& entries) {
        StartRun(entries);
        Wait();
        return W.Failures;
    }
    void StartRun(const std::vector<QueueEntry>& entries) {
        Queue->AddAll(entries);
        WriteBytes(Local / "ext.sav", ""); // all binary: the bytes come back as they went
        W.Failures.clear();
        W.Lines.clear();
        W.Started.clear();
        Thread.RunQueue(Queue, Local / "settings.ini", Local / "ext.sav", Done());
    }
    void Run(const std::vector<QueueEntry>& entries) {
        EXPECT_EQ(RunAll(entries), std::vector<std::string>{});
        EXPECT_EQ(Queue->Size(), 0u);
    }
};

} // namespace lumatrove::test
