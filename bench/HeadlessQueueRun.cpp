// The queue run through the session thread, with a window that does nothing but carry out the
// thread's calls in order on the benchmark's own thread and say No to every question.

#include "HeadlessQueueRun.h"

#include "prefs/ExtensionList.h"
#include "prefs/ProgramPaths.h"
#include "prefs/SettingsKeys.h"
#include "queue/FolderEntries.h"
#include "session/SessionThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace lumatrove::bench {

namespace {

class THeadlessWindow : public TSessionWindow {
public:
    explicit THeadlessWindow(std::string trusted) : Trusted(std::move(trusted)) {}

    // Session thread.
    void Post(std::function<void()> call) override {
        {
            std::lock_guard hold(Lock);
            Calls.push_back(std::move(call));
        }
        Ready.notify_one();
    }

    // Carries out the posted calls until one of them sets `finished`.
    void PumpUntil(const bool& finished) {
        while (!finished) {
            std::function<void()> call;
            {
                std::unique_lock hold(Lock);
                Ready.wait(hold, [this] { return !Calls.empty(); });
                call = std::move(Calls.front());
                Calls.pop_front();
            }
            call();
        }
    }

    // What went wrong in the run, in the order the run said it.
    std::vector<std::string> Errors;

    void SetTransferControls(bool) override {}
    void RunLog(const std::string& text, TLogColour colour) override {
        if (colour == TLogColour::Red)
            Errors.push_back(text);
    }
    // The local folder starts empty: a question means the run met a file twice.
    bool AskOverwrite() override {
        Errors.push_back("the run asked whether to overwrite a file; answered No");
        return false;
    }
    void SessionStatus(TNetStatus, const std::string&) override {}
    void SessionBanner(const std::string&, bool) override {}
    void SessionLoggedIn(const TSessionSecurity& security) override {
        if (!security.Cipher.empty())
            std::fprintf(stderr, "ftp_bench: %s\n", security.Cipher.c_str());
    }
    void SessionClosed() override {}
    void SessionWorkBegin(int64_t) override {}
    void SessionWork(int64_t) override {}
    void SessionWorkEnd(bool) override {}
    void RefillStarted() override {}
    void RefillEnded(const std::vector<TRemoteRow>&, const std::optional<std::string>&) override {}
    void ViewReady(const std::string&) override {}
    TTrustAnswer TrustCertificate(const TCertificateQuestion& question) override {
        if (!Trusted.empty() && question.Certificate.Fingerprint == Trusted)
            return TTrustAnswer::Once;
        std::fprintf(stderr,
                     "ftp_bench: the server's certificate is not trusted (%s); its SHA-256 "
                     "fingerprint is %s\n",
                     question.Certificate.Problem.c_str(),
                     question.Certificate.Fingerprint.c_str());
        return TTrustAnswer::No;
    }

private:
    const std::string Trusted;
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::function<void()>> Calls; // under Lock
};

// A failure's message on one line: a server's reply text comes with its line end.
std::string Message(std::exception_ptr failure) {
    std::string text = "unknown failure";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        // Nothing to read from it: the text above stands.
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The settings and the extension list the run reads, in a folder of their own that goes with
// the run. The list is empty: every file moves in binary, as the files of a benchmark (".bin")
// do with the list the program ships.
class TRunFiles {
public:
    explicit TRunFiles(int connections)
        : Folder(std::filesystem::temp_directory_path() /
                 ("ftp_bench-queue-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(Folder);
        TSettings(SettingsFile()).WriteInteger(keys::SimultaneousTransfers, connections);
        SaveExtensionList(ExtensionList(), {});
    }
    ~TRunFiles() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TRunFiles(const TRunFiles&) = delete;
    TRunFiles& operator=(const TRunFiles&) = delete;

    std::filesystem::path SettingsFile() const { return SettingsFilePath(Folder); }
    std::filesystem::path ExtensionList() const { return ExtensionListPath(Folder); }

private:
    const std::filesystem::path Folder;
};

} // namespace

int RunQueueHeadless(const TQueueRunRequest& request) {
    std::string folder = request.Folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.size() < 2) {
        std::fprintf(stderr,
                     "ftp_bench: the folder to queue must be a path from \"/\", not \"/\"\n");
        return 2;
    }
    std::filesystem::create_directories(request.Local);
    const TRunFiles files(request.Connections);

    THeadlessWindow window(request.TrustedFingerprint);
    TSessionThread session(window, files.SettingsFile());
    session.SetPassive(request.Passive);
    // Starts one operation and carries out the window's calls until its end has come.
    const auto step = [&window](const auto& start) {
        bool finished = false;
        std::exception_ptr failure;
        start([&](std::exception_ptr f) {
            failure = f;
            finished = true;
        });
        window.PumpUntil(finished);
        return failure;
    };
    const auto failed = [](const char* what, std::exception_ptr failure) {
        std::fprintf(stderr, "ftp_bench: %s: %s\n", what, Message(failure).c_str());
        return 1;
    };

    const TConnectRequest connect{request.Host, request.Port, request.User, request.Password,
                                  request.Encryption};
    if (auto failure = step([&](TSessionDone done) { session.Connect(connect, done); }))
        return failed("connect", failure);

    const auto walkStarted = std::chrono::steady_clock::now();
    std::vector<TFolderWalkResult> walked;
    if (auto failure = step([&](TSessionDone done) {
            session.WalkFolders(
                {{folder, true, false, false}}, nullptr,
                [&walked, done](std::vector<TFolderWalkResult> results, std::exception_ptr f) {
                    walked = std::move(results);
                    done(f);
                });
        }))
        return failed("walk", failure);
    const double walkSeconds = SecondsSince(walkStarted);
    const TWalkResult& walk = walked.at(0).Walk;
    for (const auto& warning : walk.Warnings)
        std::fprintf(stderr, "ftp_bench: walk: %s\n", warning.c_str());
    size_t folders = 0;
    for (const auto& item : walk.Items)
        folders += item.Type == TWalkItemType::Folder;

    // As Download does for a selected folder of the remote list.
    std::string local = request.Local.string();
    if (!local.ends_with('/'))
        local += '/';
    auto queue = std::make_shared<TQueueModel>();
    queue->AddAll(TransferEntries(
        "GET", {folder.substr(slash + 1), folder.substr(0, slash + 1), local, request.Host, ","},
        walk.Items));
    const size_t entries = queue->Size();

    const auto runStarted = std::chrono::steady_clock::now();
    const auto runFailure = step([&](TSessionDone done) {
        session.RunQueue(queue, files.SettingsFile(), files.ExtensionList(), done);
    });
    const double runSeconds = SecondsSince(runStarted);

    step([&](TSessionDone done) { session.Disconnect(done); }); // its failure changes nothing

    // What the run logged in red is shown even when it went on and carried everything out
    // (a connection made again costs time the numbers should not hide).
    for (const auto& error : window.Errors)
        std::fprintf(stderr, "ftp_bench: run: %s\n", error.c_str());
    const auto left = queue->Snapshot();
    if (runFailure || !left.empty()) {
        if (runFailure)
            std::fprintf(stderr, "ftp_bench: run: %s\n", Message(runFailure).c_str());
        for (const auto& entry : left)
            std::fprintf(stderr, "ftp_bench: left in the queue: %s%s%s\n",
                         entry.Entry.Caption.c_str(), entry.Error.empty() ? "" : ": ",
                         entry.Error.c_str());
        std::fprintf(stderr, "ftp_bench: %zu of %zu entries left in the queue\n", left.size(),
                     entries);
        return 1;
    }
    std::printf("walk %zu folders %zu files in %.3f s, queue %zu entries with %d connections in "
                "%.3f s\n",
                folders, walk.Items.size() - folders, walkSeconds, entries, request.Connections,
                runSeconds);
    return 0;
}

} // namespace lumatrove::bench
