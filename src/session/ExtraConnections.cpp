#include "ExtraConnections.h"

#include "SessionThread.h"
#include "TransferReport.h"
#include "ftp/Errors.h"
#include "ftp/Session.h"
#include "net/TextLines.h"
#include "queue/RunBoard.h"
#include "queue/TransferPUTGET.h"

#include <exception>

namespace lumatrove {

namespace {

// One extra connection's way to the window and its progress bookkeeping.
class TExtraRelay : public TRunLink {
public:
    TExtraRelay(TExtraConnectionHost& host, TNetFTP& session, std::string prefix)
        : Host(host), Session(session), Prefix(std::move(prefix)) {
        Session.OnStatus = [this](TNetComponent*, TNetStatus status, const std::string& text) {
            ToWindow([status, text](TSessionWindow& w) { w.SessionStatus(status, text); });
        };
        Session.OnBannerBeforeLogin = [this](TNetFTP*, const std::string& text) {
            ToWindow([text](TSessionWindow& w) { w.SessionBanner(text, false); });
        };
        Session.OnBannerAfterLogin = [this](TNetFTP*, const std::string& text) {
            ToWindow([text](TSessionWindow& w) { w.SessionBanner(text, true); });
        };
    }
    ~TExtraRelay() override {
        Session.OnStatus = nullptr;
        Session.OnBannerBeforeLogin = nullptr;
        Session.OnBannerAfterLogin = nullptr;
    }

    // Logged in: what the login said reaches the window now, and all that follows at once. A
    // connection that is refused shows nothing of its own: the run says it once for all.
    void Admit() {
        Holding = false;
        for (auto& call : Held)
            Host.ToWindowAs(Prefix, std::move(call));
        Held.clear();
    }

    void Post(std::function<void(TRunWindow&)> call) override {
        ToWindow([call = std::move(call)](TSessionWindow& w) { call(w); });
    }
    bool StopRequested() override { return Host.StopRequested(); }
    void EntryStarted(uint64_t id, int64_t restartAt) override {
        Transfers.EntryStarting(id, restartAt);
        Post([id](TRunWindow& w) { w.RunEntryStarted(id); });
    }
    bool Pause(std::chrono::milliseconds pause) override {
        return Host.Pause(pause) && !Host.StopRequested();
    }
    void Reconnect() override {
        try {
            Session.Disconnect(false);
        } catch (...) {
            // What is left of the lost connection goes; the new one is what counts.
        }
        if (auto* io = Session.IOHandler())
            io->DiscardInput();
        Session.OpenSession(Session.Host, Session.Port);
    }

protected:
    bool Await(std::function<void(TRunWindow&)> call) override {
        return Host.AwaitAs(Prefix, [call = std::move(call)](TSessionWindow& w) { call(w); });
    }

private:
    void ToWindow(std::function<void(TSessionWindow&)> call) {
        if (Holding)
            Held.push_back(std::move(call));
        else
            Host.ToWindowAs(Prefix, std::move(call));
    }
    TExtraConnectionHost& Host;
    TNetFTP& Session;
    const std::string Prefix;
    bool Holding = true;
    std::vector<std::function<void(TSessionWindow&)>> Held;
    // Last: bound to the session while the rest stands.
    TTransferReport Transfers{
        Session, [this](std::function<void(TSessionWindow&)> call) { ToWindow(std::move(call)); },
        false};
};

// "421 Too many connections." from a reply's failure; the text alone from any other.
std::string RefusalText(const std::exception& e) {
    std::string text = e.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (const auto* reply = dynamic_cast<const ENetReplyRFCError*>(&e))
        text = std::to_string(reply->ReplyCode()) + " " + text;
    return text;
}

} // namespace

TExtraConnections::TExtraConnections(TExtraConnectionHost& host, TQueueModel& queue,
                                     TQueueRunBoard& board, TExtraConnectionsRequest request)
    : Host(host), Queue(queue), Board(board), Request(std::move(request)) {
    for (int i = 0; i < Request.Count; ++i)
        Threads.emplace_back([this, number = Request.FirstNumber + i] { Serve(number); });
}

TExtraConnections::~TExtraConnections() {
    Join();
}

void TExtraConnections::Join() {
    for (auto& thread : Threads)
        if (thread.joinable())
            thread.join();
}

void TExtraConnections::Serve(int number) {
    TNetFTP session;
    session.AutoLogin = true;
    Request.Connection.ApplyTo(session);
    session.PassiveAhead = true; // with several connections, round trips are what counts
    const std::string accepted = Request.AcceptedFingerprint;
    session.OnCertificate = [accepted](const TNetCertificate& certificate) {
        return !accepted.empty() && EqualsIgnoringCase(accepted, certificate.Fingerprint);
    };
    const std::string prefix = "[" + std::to_string(number) + "] ";
    {
        TExtraRelay relay(Host, session, prefix);
        Host.Enrol(session);
        bool loggedIn = false;
        if (!Host.StopRequested()) {
            try {
                session.OpenSession(Request.Connection.Host, Request.Connection.Port);
                loggedIn = true;
                relay.Admit();
            } catch (const std::exception& e) {
                // A server that takes no more connections (421) or refuses the login for
                // another: the run goes on with those it let in, and says so once.
                if (!Host.StopRequested() && Board.FirstRefusal()) {
                    const std::string text =
                        "The server refused another connection: " + RefusalText(e) +
                        " The queue goes on with the connections it accepted.";
                    Host.ToWindowAs(prefix,
                                    [text](TSessionWindow& w) { w.RunLog(text, TLogColour::Red); });
                }
            }
        }
        if (loggedIn) {
            TTransferThread worker(session, Queue, relay, Request.SettingsFile,
                                   Request.ExtensionList);
            worker.Work(Board);
            try {
                if (!Host.StopRequested() && session.IsConnected())
                    session.CloseSession();
            } catch (...) {
                // The connection goes either way; its entries are done.
            }
        }
        Host.Leave(session);
    }
    try {
        if (session.IsConnected())
            session.Disconnect(false);
    } catch (...) {
        // Closing a connection that failed: nothing more to tell.
    }
}

} // namespace lumatrove
