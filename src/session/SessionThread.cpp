// The session thread and its operations. This is the one place that talks to the FTP session.

#include "SessionThread.h"

#include "ExtraConnections.h"
#include "TransferReport.h"

#include "ftp/Errors.h"
#include "ftp/RemotePaths.h"
#include "ftp/RemoteWalk.h"
#include "ftp/Session.h"
#include "net/TextLines.h"
#include "prefs/PreferencesRules.h"
#include "prefs/ProgramPaths.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"
#include "prefs/TransferConnections.h"
#include "prefs/TrustedCertificates.h"
#include "queue/LocalWalk.h"
#include "queue/RunBoard.h"
#include "queue/TransferPUTGET.h"
#include "queue/WindowRelay.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lumatrove {

namespace {

// How often an idle, logged-in session looks whether the server has closed the connection.
constexpr auto IdlePoll = std::chrono::milliseconds(500);

// SIZE and MDTM of every name, appended to `rows` as they come, so that a failure leaves the
// rows read before it. "." and ".." (some servers list them) would only invite deleting this
// folder or its parent; every other name is kept as the server sent it.
void FetchRemoteRows(TNetFTP& session, std::vector<std::string> names, bool pipelined,
                     std::vector<TRemoteRow>& rows) {
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    session.GetRemoteSizesAndTimes(names, false, pipelined,
                                   [&](size_t i, const TNetRemoteFacts& facts) {
                                       TRemoteRow row;
                                       row.Name = names[i];
                                       row.Size = facts.Size;
                                       row.Modified = facts.ModTime;
                                       rows.push_back(std::move(row));
                                   });
}

// Read at every refill, so that a change in the Preferences counts from the next one.
bool PipelineQueries(const std::filesystem::path& settingsFile) {
    if (settingsFile.empty())
        return true;
    return TSettings(settingsFile).ReadBool(keys::PipelineQueries, TSettingsReader::MainWindow);
}

// True when the server lets us into `folder`; the current folder is as before afterwards.
bool EntersFolder(TNetFTP& session, const std::string& folder) {
    const std::string home = CurrentRemoteFolder(session);
    try {
        session.ChangeRemoteDir(folder);
    } catch (const ENetReplyRFCError&) {
        return false;
    }
    if (!home.empty())
        session.ChangeRemoteDir(home);
    return true;
}

// How many connections a queue run may use at once; one when the file does not say or
// cannot be read (the run's first entry reports a file it cannot read).
int ReadTransferConnections(const std::filesystem::path& settingsFile) {
    if (settingsFile.empty())
        return 1;
    try {
        return TransferConnectionsFromNumber(
            TSettings(settingsFile)
                .ReadInteger(keys::SimultaneousTransfers, TSettingsReader::TransferWorker));
    } catch (const std::exception&) {
        return 1;
    }
}

TNetUseTLS UseTLSFor(TEncryption encryption) {
    switch (encryption) {
    case TEncryption::Plain:
        break;
    case TEncryption::ExplicitIfAvailable:
        return TNetUseTLS::utUseExplicitTLS;
    case TEncryption::RequireExplicit:
        return TNetUseTLS::utUseRequireTLS;
    case TEncryption::RequireImplicit:
        return TNetUseTLS::utUseImplicitTLS;
    }
    return TNetUseTLS::utNoTLSSupport;
}

std::filesystem::path TrustFileBeside(const std::filesystem::path& settingsFile) {
    return settingsFile.empty() ? std::filesystem::path()
                                : TrustedCertificatesPath(settingsFile.parent_path());
}

} // namespace

struct TSessionThread::State : TExtraConnectionHost {
    using WindowCall = std::function<void(TSessionThread&, TSessionWindow&)>;

    State(TSessionThread& owner, TSessionWindow& window, std::filesystem::path settingsFile)
        : Owner(&owner), Window(&window), TrustFile(TrustFileBeside(settingsFile)),
          SettingsFile(std::move(settingsFile)) {
        Session.AutoLogin = true;
        Session.UseMLIS = true;
        Session.ProxySettings = {};
        Session.ClientInfo.SetClientName("TarniFTP");
        Session.ClientInfo.SetClientVersion("1.0");
        Bind();
    }
    ~State() override {
        // The events point into this object; silence them before the session closes.
        Session.OnStatus = nullptr;
        Session.OnDisconnected = nullptr;
        Transfers.reset();
        Session.OnBannerBeforeLogin = nullptr;
        Session.OnBannerAfterLogin = nullptr;
        Session.OnAfterClientLogin = nullptr;
        Session.OnCertificate = nullptr;
    }

    // Hands a call to the window thread, unless the window has gone. Session thread only:
    // the log lines of a run with several connections carry the main one's number.
    void ToWindow(WindowCall call) { ToWindowAs(Prefix, std::move(call)); }
    void ToWindowAs(const std::string& prefix, WindowCall call) {
        std::lock_guard hold(WindowLock);
        if (!Window)
            return;
        TSessionThread* owner = Owner;
        TSessionWindow* window = Window;
        if (prefix.empty()) {
            window->Post([owner, window, call = std::move(call)] { call(*owner, *window); });
            return;
        }
        window->Post([owner, window, prefix, call = std::move(call)] {
            window->LogPrefix(prefix);
            struct TReset {
                TSessionWindow* W;
                ~TReset() { W->LogPrefix({}); }
            } reset{window};
            call(*owner, *window);
        });
    }
    void ToWindowAs(const std::string& prefix, std::function<void(TSessionWindow&)> call) override {
        ToWindowAs(prefix, WindowCall([call = std::move(call)](TSessionThread&, TSessionWindow& w) {
                       call(w);
                   }));
    }
    void Forget() {
        std::lock_guard hold(WindowLock);
        Window = nullptr;
        Owner = nullptr;
    }
    bool WindowGone() {
        std::lock_guard hold(WindowLock);
        return Window == nullptr;
    }

    // Runs `call` on the window thread and waits for it to end: false when the operation is
    // cut short or the window goes first, or when the call threw (its failure is shown).
    bool Await(std::function<void(TSessionWindow&)> call) {
        return AwaitAs(Prefix, std::move(call));
    }
    bool AwaitAs(const std::string& prefix, std::function<void(TSessionWindow&)> call) override {
        struct Slot {
            bool Done = false;
            bool Ran = false;
        };
        auto slot = std::make_shared<Slot>();
        ToWindowAs(prefix,
                   [this, slot, call = std::move(call)](TSessionThread&, TSessionWindow& window) {
                       bool ran = false;
                       try {
                           call(window);
                           ran = true;
                       } catch (...) {
                           ShowFailure(std::current_exception());
                       }
                       {
                           std::lock_guard hold(AnswerLock);
                           slot->Done = true;
                           slot->Ran = ran;
                       }
                       Answered.notify_all();
                   });
        std::unique_lock hold(AnswerLock);
        Answered.wait(hold, [&] { return slot->Done || Aborted() || WindowGone(); });
        return slot->Done && slot->Ran && !Aborted();
    }

    // The session's own hop to the window.
    class TWindowHop : public TWindowRelay<TSessionWindow> {
    public:
        explicit TWindowHop(State& state) : S(state) {}
        void Post(std::function<void(TSessionWindow&)> call) override {
            S.ToWindow([call = std::move(call)](TSessionThread&, TSessionWindow& w) { call(w); });
        }

    protected:
        bool Await(std::function<void(TSessionWindow&)> call) override {
            return S.Await(std::move(call));
        }

    private:
        State& S;
    };

    bool Aborted() const { return AbortCount.load() != Generation; }

    // The extra connections of a queue run, on their threads.
    bool StopRequested() override { return Aborted(); }
    bool Pause(std::chrono::milliseconds pause) override {
        const auto wait = [this](std::chrono::milliseconds time) {
            return PauseUnlessStopped(time);
        };
        return ReconnectPause ? ReconnectPause(pause, wait) : wait(pause);
    }
    void Enrol(TNetFTP& session) override {
        std::lock_guard hold(ExtrasLock);
        Extras.push_back(&session);
    }
    void Leave(TNetFTP& session) override {
        std::lock_guard hold(ExtrasLock);
        std::erase(Extras, &session);
    }
    void AbortExtras() {
        std::lock_guard hold(ExtrasLock);
        for (TNetFTP* session : Extras)
            session->Abort();
    }
    std::mutex ExtrasLock;
    std::vector<TNetFTP*> Extras; // under ExtrasLock

    void Bind() {
        Session.OnStatus = [this](TNetComponent*, TNetStatus status, const std::string& text) {
            ToWindow([status, text](TSessionThread&, TSessionWindow& w) {
                w.SessionStatus(status, text);
            });
        };
        Session.OnBannerBeforeLogin = [this](TNetFTP*, const std::string& text) {
            ToWindow([text](TSessionThread&, TSessionWindow& w) { w.SessionBanner(text, false); });
        };
        Session.OnBannerAfterLogin = [this](TNetFTP*, const std::string& text) {
            ToWindow([text](TSessionThread&, TSessionWindow& w) { w.SessionBanner(text, true); });
        };
        Session.OnAfterClientLogin = [this](TNetFTP*) {
            Live = true;
            const TSessionSecurity security{Session.TLSDescription(), Session.DataEncrypted()};
            ToWindow([security](TSessionThread& owner, TSessionWindow& w) {
                owner.LoggedIn = true;
                w.SessionLoggedIn(security);
            });
            // A queue run that made its connection again refills once, at its end.
            if (!Reconnecting)
                Refill();
        };
        Session.OnCertificate = [this](const TNetCertificate& certificate) {
            return TrustCertificate(certificate);
        };
        Session.OnDisconnected = [this](TNetTCPConnection*) { ReportClosed(); };
        Transfers = std::make_unique<TTransferReport>(
            Session,
            [this](std::function<void(TSessionWindow&)> call) {
                ToWindow([call = std::move(call)](TSessionThread&, TSessionWindow& w) { call(w); });
            },
            true);
    }

    // A certificate the system did not vouch for: one the user trusts always for this server
    // goes through silently; any other is shown to the user, who decides. Nothing is sent to
    // the server meanwhile; a question cut short refuses the certificate.
    bool TrustCertificate(const TNetCertificate& certificate) {
        const TTrustedCertificates trusted(TrustFile);
        std::string before;
        if (!TrustFile.empty()) {
            before = trusted.Find(Server).value_or("");
            if (!before.empty() && EqualsIgnoringCase(before, certificate.Fingerprint)) {
                AcceptedFingerprint = certificate.Fingerprint;
                return true;
            }
        }
        const TCertificateQuestion question{Server, certificate, before};
        const TTrustAnswer answer = Hop.Ask<TTrustAnswer>(
            [question](TSessionWindow& w) { return w.TrustCertificate(question); },
            TTrustAnswer::No);
        if (answer == TTrustAnswer::Always && !TrustFile.empty()) {
            std::exception_ptr failure;
            try {
                trusted.Trust(Server, certificate.Fingerprint);
            } catch (...) {
                failure = std::current_exception();
            }
            // Trusted for this connection all the same; the user learns it was not kept. The
            // window holds the failure's last reference, as with an operation's failure.
            if (failure)
                ToWindow([failure = std::move(failure)](TSessionThread&, TSessionWindow&) {
                    ShowFailure(failure);
                });
        }
        if (answer != TTrustAnswer::No)
            AcceptedFingerprint = certificate.Fingerprint;
        return answer != TTrustAnswer::No;
    }

    // The window leaves "connected" once per logged-in connection.
    void ReportClosed() {
        if (!Live)
            return;
        Live = false;
        ToWindow([](TSessionThread& owner, TSessionWindow& w) {
            owner.LoggedIn = false;
            w.SessionClosed();
        });
    }

    // After every operation, and now and then while idle: a connection the server has closed
    // (or that an operation left unusable) is closed here, whatever it left unread, and the
    // window hears of it once. Nothing is sent.
    void Settle() {
        bool alive = false;
        try {
            alive = Session.IsConnected();
        } catch (...) {
            // A connection that cannot even be looked at is not alive: it is closed below.
        }
        TNetIOHandler* io = Session.IOHandler();
        if (alive && io && io->IsOpened())
            return;
        if (io) {
            if (io->IsOpened()) {
                try {
                    Session.Disconnect(false);
                } catch (...) {
                    // The close failed part way; the handler is shut and its input dropped.
                }
            }
            io->DiscardInput();
        }
        ReportClosed();
    }

    void Refill() {
        ToWindow([](TSessionThread&, TSessionWindow& w) { w.RefillStarted(); });
        auto rows = std::make_shared<std::vector<TRemoteRow>>();
        try {
            std::vector<std::string> names;
            Session.ListDirectory(&names);
            FetchRemoteRows(Session, std::move(names), PipelineQueries(SettingsFile), *rows);
            const std::string folder = Session.GetRemoteDir();
            ToWindow([rows, folder](TSessionThread&, TSessionWindow& w) {
                w.RefillEnded(*rows, folder);
            });
        } catch (...) {
            ToWindow(
                [rows](TSessionThread&, TSessionWindow& w) { w.RefillEnded(*rows, std::nullopt); });
            throw;
        }
    }

    struct Job {
        uint64_t Generation;
        std::function<void()> Run;
    };

    // Queues `run` for the session thread; an Abort from now on cuts it short.
    void Push(std::function<void()> run) {
        Job job{AbortCount.load(), std::move(run)};
        {
            std::lock_guard hold(JobLock);
            Jobs.push_back(std::move(job));
        }
        JobReady.notify_all();
    }

    void Loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock hold(JobLock);
                while (Jobs.empty() && !Quit) {
                    if (Live) {
                        if (JobReady.wait_for(hold, IdlePoll) == std::cv_status::timeout &&
                            Jobs.empty() && !Quit) {
                            hold.unlock();
                            Generation = AbortCount.load();
                            Settle();
                            hold.lock();
                        }
                    } else {
                        JobReady.wait(hold);
                    }
                }
                if (Jobs.empty())
                    break;
                job = std::move(Jobs.front());
                Jobs.pop_front();
            }
            Generation = job.Generation;
            job.Run();
        }
        {
            std::lock_guard hold(JobLock);
            Finished = true;
        }
        JobReady.notify_all();
    }

    TSessionThread* Owner;  // under WindowLock
    TSessionWindow* Window; // under WindowLock; null once the window has gone
    std::mutex WindowLock;

    std::mutex JobLock;
    std::condition_variable JobReady;
    std::deque<Job> Jobs;
    bool Quit = false;
    bool Finished = false;

    std::atomic<uint64_t> AbortCount{0};
    std::atomic<uint64_t> WalkCancels{0}; // a walk asked for before the count changed ends
    uint64_t Generation = 0; // session thread: the abort count when the running job was asked
    std::mutex AnswerLock;
    std::condition_variable Answered;
    TWindowHop Hop{*this};

    // Session thread: the transfers' lines and progress, bound to the session.
    std::unique_ptr<TTransferReport> Transfers;

    // Session thread: the wait before a queue run's try to reconnect, and whether one is made.
    TReconnectPause ReconnectPause;
    bool Reconnecting = false;

    // Waits `pause` unless an Abort comes or the window goes first; false then.
    bool PauseUnlessStopped(std::chrono::milliseconds pause) {
        std::unique_lock hold(AnswerLock);
        return !Answered.wait_for(hold, pause, [&] { return Aborted() || WindowGone(); });
    }

    // The connection made again with what the session kept of the last login: host and port,
    // user and password, encryption, firewall and passive mode.
    void Reconnect() {
        Settle();
        Reconnecting = true;
        try {
            Session.OpenSession(Session.Host, Session.Port);
        } catch (...) {
            Reconnecting = false;
            Settle();
            throw;
        }
        Reconnecting = false;
    }

    bool Live = false;  // session thread: logged in, and the window not yet told it is over
    std::string Prefix; // session thread: the main connection's number in a run with several
    std::string AcceptedFingerprint; // session thread: the unverified certificate let through
    std::string Server; // session thread: the connection's key among the trusted certificates
    const std::filesystem::path TrustFile; // none: every unverified certificate is asked about

    // Last, so that it closes its connection while the rest still stands.
    TNetFTP Session;
    const std::filesystem::path SettingsFile; // the refill's preference; none: pipelined
};

namespace {

// The queue run's way to the window: the session's hop, and its progress bookkeeping.
class TRunRelay : public TRunLink {
public:
    explicit TRunRelay(TSessionThread::State& state) : S(state) {}
    void Post(std::function<void(TRunWindow&)> call) override {
        S.Hop.Post([call = std::move(call)](TSessionWindow& w) { call(w); });
    }
    bool StopRequested() override { return S.Aborted(); }
    void EntryStarted(uint64_t id, int64_t restartAt) override {
        S.Transfers->EntryStarting(id, restartAt);
        Post([id](TRunWindow& w) { w.RunEntryStarted(id); });
    }
    bool Pause(std::chrono::milliseconds pause) override { return S.Pause(pause) && !S.Aborted(); }
    void Reconnect() override { S.Reconnect(); }

protected:
    bool Await(std::function<void(TRunWindow&)> call) override {
        return S.Await([call = std::move(call)](TSessionWindow& w) { call(w); });
    }

private:
    TSessionThread::State& S;
};

} // namespace

TSessionThread::TSessionThread(TSessionWindow& window, std::filesystem::path settingsFile)
    : Shared(std::make_shared<State>(*this, window, std::move(settingsFile))), Window(window),
      Thread([state = Shared] { state->Loop(); }) {}

TSessionThread::~TSessionThread() {
    Shared->Forget();
    {
        std::lock_guard hold(Shared->JobLock);
        Shared->Quit = true;
    }
    Shared->JobReady.notify_all();
    Abort();
    // The thread keeps the state alive for as long as it runs; wait a little for it, and
    // let it finish on its own when something outside our reach still holds it.
    bool finished = false;
    {
        std::unique_lock hold(Shared->JobLock);
        finished = Shared->JobReady.wait_for(hold, std::chrono::milliseconds(500),
                                             [this] { return Shared->Finished; });
    }
    if (finished)
        Thread.join();
    else
        Thread.detach();
}

template <class Work> void TSessionThread::Submit(Work work, TSessionDone done, bool counted) {
    if (counted)
        ++Pending;
    State* s = Shared.get();
    s->Push([s, work = std::move(work), done = std::move(done), counted] {
        std::exception_ptr failure;
        try {
            // An Abort that ended an earlier operation must not end this one; one that came
            // since this one was asked for is seen here or reaches the session.
            s->Session.ClearAbort();
            if (s->Aborted())
                throw EAbort();
            work(*s);
        } catch (...) {
            failure = std::current_exception();
        }
        s->Settle();
        if (failure && s->Aborted())
            failure = std::make_exception_ptr(EAbort());
        // The failure moves to the window, which holds its last reference: the
        // exception is read and destroyed on one thread.
        s->ToWindow(
            [done, failure = std::move(failure), counted](TSessionThread& owner, TSessionWindow&) {
                if (counted)
                    --owner.Pending;
                if (done)
                    done(failure);
            });
    });
}

// An operation that moves to another folder or changes this one, then reads the list again;
// a failure of the change skips the refill.
template <class Change> void TSessionThread::SubmitThenRefill(Change change, TSessionDone done) {
    Submit(
        [change = std::move(change)](State& s) {
            change(s.Session);
            s.Refill();
        },
        std::move(done));
}

void TSessionThread::Connect(const TConnectRequest& request, TSessionDone done) {
    Submit(
        [request](State& s) {
            s.Session.Username = request.User;
            s.Session.Password = request.Password;
            s.Session.UseTLS = UseTLSFor(request.Encryption);
            s.Server = TrustedServerKey(request.Host, request.Port);
            s.Session.OpenSession(request.Host, request.Port);
        },
        std::move(done));
}

void TSessionThread::Refresh(TSessionDone done) {
    Submit([](State& s) { s.Refill(); }, std::move(done));
}

void TSessionThread::EnterFolders(std::vector<std::string> names, TSessionDone done) {
    Submit(
        [names = std::move(names)](State& s) {
            std::exception_ptr failure;
            try {
                for (const auto& name : names)
                    if (s.Session.GetRemoteSize(name) < 0)
                        s.Session.ChangeRemoteDir(name);
            } catch (...) {
                failure = std::current_exception();
            }
            s.Refill();
            if (failure)
                std::rethrow_exception(failure);
        },
        std::move(done));
}

void TSessionThread::DirectoryUp(TSessionDone done) {
    SubmitThenRefill([](TNetFTP& session) { session.ChangeRemoteDirUp(); }, std::move(done));
}

void TSessionThread::ChangeFolder(std::string folder, TSessionDone done) {
    SubmitThenRefill(
        [folder = std::move(folder)](TNetFTP& session) { session.ChangeRemoteDir(folder); },
        std::move(done));
}

void TSessionThread::MakeFolder(std::string name, TSessionDone done) {
    SubmitThenRefill(
        [name = std::move(name)](TNetFTP& session) {
            session.MakeRemoteDir(name);
            session.ChangeRemoteDir(name);
        },
        std::move(done));
}

void TSessionThread::Rename(std::string from, std::string to, TSessionDone done) {
    SubmitThenRefill([from = std::move(from),
                      to = std::move(to)](TNetFTP& session) { session.RenameRemote(from, to); },
                     std::move(done));
}

void TSessionThread::View(std::vector<TViewFile> files, std::string folder, TSessionDone done) {
    Submit(
        [files = std::move(files), folder = std::move(folder)](State& s) {
            for (const auto& file : files) {
                CheckSafeLocalName(file.Name);
                const std::string local = folder + file.Name;
                s.Session.Download(file.Remote, local, true, false);
                s.ToWindow([local](TSessionThread&, TSessionWindow& w) { w.ViewReady(local); });
            }
        },
        std::move(done));
}

void TSessionThread::SendRaw(std::string line, TSessionDone done) {
    SubmitThenRefill([line = std::move(line)](TNetFTP& session) { session.SendRawCommand(line); },
                     std::move(done));
}

void TSessionThread::KeepAlive(TSessionDone done) {
    Submit(
        [](State& s) {
            // A connection found closed is settled after the operation: no NOOP then.
            if (s.Session.IsConnected() && s.Session.IOHandler()->IsOpened())
                s.Session.SendNoop();
        },
        std::move(done), false);
}

void TSessionThread::Disconnect(TSessionDone done) {
    Submit([](State& s) { s.Session.CloseSession(); }, std::move(done));
}

void TSessionThread::Sizes(std::vector<std::string> names,
                           std::function<void(std::vector<int64_t>, std::exception_ptr)> done) {
    auto sizes = std::make_shared<std::vector<int64_t>>();
    Submit(
        [names = std::move(names), sizes](State& s) {
            for (const auto& name : names)
                sizes->push_back(s.Session.GetRemoteSize(name));
        },
        [sizes, done = std::move(done)](std::exception_ptr failure) { done(*sizes, failure); });
}

void TSessionThread::WalkFolders(
    std::vector<TFolderWalkRequest> folders, std::function<void(const TWalkProgress&)> progress,
    std::function<void(std::vector<TFolderWalkResult>, std::exception_ptr)> done) {
    auto results = std::make_shared<std::vector<TFolderWalkResult>>();
    const uint64_t cancels = Shared->WalkCancels.load();
    Submit(
        [folders = std::move(folders), progress = std::move(progress), results, cancels](State& s) {
            TWalkProgress before; // what the walks before this one found
            TWalkOptions options;
            options.Cancelled = [&s, cancels] {
                return s.WalkCancels.load() != cancels || s.Aborted();
            };
            options.OnProgress = [&s, &before, progress](const TWalkProgress& now) {
                if (progress)
                    s.ToWindow([progress, total = TWalkProgress{before.Folders + now.Folders,
                                                                before.Files + now.Files}](
                                   TSessionThread&, TSessionWindow&) { progress(total); });
            };
            options.Pipelined = PipelineQueries(s.SettingsFile);
            options.MachineListings = s.Session.UseMLIS;
            for (const auto& request : folders) {
                TFolderWalkResult result;
                options.FindLinks = request.FindLinks;
                if (!request.Remote) {
                    result.Walk = WalkLocalFolder(request.Folder, options);
                } else if (request.Probe && !EntersFolder(s.Session, request.Folder)) {
                    result.IsFolder = false;
                } else {
                    result.Walk = WalkRemoteFolder(s.Session, request.Folder, options);
                }
                for (const auto& item : result.Walk.Items)
                    ++(item.Type == TWalkItemType::Folder ? before.Folders : before.Files);
                results->push_back(std::move(result));
            }
        },
        [results, done = std::move(done)](std::exception_ptr failure) {
            done(std::move(*results), failure);
        });
}

void TSessionThread::CancelWalk() {
    Shared->WalkCancels.fetch_add(1);
}

void TSessionThread::RunQueue(std::shared_ptr<TQueueModel> queue,
                              std::filesystem::path settingsFile,
                              std::filesystem::path extensionList, TSessionDone done) {
    Running = true;
    Window.RunStarted();
    Submit(
        [queue = std::move(queue), settingsFile = std::move(settingsFile),
         extensionList = std::move(extensionList)](State& s) {
            TRunRelay relay(s);
            TTransferThread run(s.Session, *queue, relay, settingsFile, extensionList);
            TQueueRunBoard board(*queue, ReadFailurePolicy(settingsFile));
            // More connections than entries would only log in and leave.
            const int extra =
                std::min(ReadTransferConnections(settingsFile), static_cast<int>(queue->Size())) -
                1;
            if (extra > 0) {
                // Several connections: the log names them, and each asks for its next passive
                // port ahead, as the others do.
                s.Prefix = "[1] ";
                s.Session.PassiveAhead = true;
                struct TRunReset {
                    State& S;
                    ~TRunReset() {
                        S.Prefix.clear();
                        S.Session.PassiveAhead = false;
                    }
                } runReset{s};
                // Probed once here rather than by every connection's first entry: the others
                // take the answer with the rest of what the login learned.
                try {
                    s.Session.TestRestartSupport();
                } catch (const std::exception&) {
                    // A connection lost here is the run's to find and handle.
                }
                auto connection = TNetFTPConnectionSettings::Of(s.Session);
                if (s.Session.IsConnected())
                    connection.Facts = s.Session.LearnedFacts();
                TExtraConnections extras(s, *queue, board,
                                         {std::move(connection), s.AcceptedFingerprint, extra, 2,
                                          settingsFile, extensionList});
                run.Work(board);
                extras.Join();
            } else {
                run.Work(board);
            }
            run.EndRun(board);
            s.Transfers->Forget(); // an entry whose transfer never began
            // The refresh that ends a run fails quietly.
            if (!s.Aborted() && s.Session.IsConnected()) {
                try {
                    s.Refill();
                } catch (...) {
                    // The list shows what it read; the run's own outcome is the one reported.
                }
            }
        },
        // The window receives the run's end after every row, log line and question of it.
        [this, done = std::move(done)](std::exception_ptr failure) {
            Running = false;
            Window.RunEnded();
            done(failure);
        });
}

void TSessionThread::SetConnectTimeout(int milliseconds) {
    Prefs.ConnectTimeout = milliseconds;
    Shared->Push([s = Shared.get(), milliseconds] { s->Session.ConnectTimeout = milliseconds; });
}

void TSessionThread::SetPassive(bool passive) {
    Prefs.Passive = passive;
    Shared->Push([s = Shared.get(), passive] { s->Session.Passive = passive; });
}

void TSessionThread::SetFirewall(const TFirewallPreference& firewall) {
    Prefs.Firewall = firewall;
    TNetFtpProxySettings proxy;
    if (firewall.Entry > 0 && firewall.Entry < static_cast<int>(FirewallEntries.size())) {
        proxy.ProxyType = FirewallEntries[static_cast<size_t>(firewall.Entry)].Mode;
        proxy.Host = firewall.Host;
        proxy.Port = firewall.Port;
        proxy.UserName = firewall.UserName;
        proxy.Password = firewall.Password;
    }
    Shared->Push([s = Shared.get(), proxy] { s->Session.ProxySettings = proxy; });
}

void TSessionThread::SetReconnectPause(TReconnectPause pause) {
    Shared->Push([s = Shared.get(), pause = std::move(pause)] { s->ReconnectPause = pause; });
}

void TSessionThread::Abort() {
    Shared->AbortCount.fetch_add(1);
    Shared->Session.Abort();
    Shared->AbortExtras();
    { std::lock_guard hold(Shared->AnswerLock); }
    Shared->Answered.notify_all();
}

bool TSessionThread::WaitIdle(int milliseconds, const std::function<void()>& pump) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (Busy() && std::chrono::steady_clock::now() < until)
        pump();
    return !Busy();
}

} // namespace lumatrove
