// The session thread on its own, with a window of plain threads: events arrive in order on
// the caller's thread, the queue run claims entries from the queue model by identity, an abort
// frees a stalled operation and a question the thread waits for, and a connection the server ends
// is reported once. These tests also run under ThreadSanitizer.

#include "session/SessionThread.h"
#include "ftp/Session.h"
#include "support/PyFtpServer.h"
#include "support/RandomBytes.h"
#include "support/ScriptedFtpPeer.h"
#include "support/ScriptedRefill.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace lumatrove;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

// The "window thread" is the test's own thread: Post queues, Pump runs what was posted.
class TestWindow : public TSessionWindow {
public:
    void Post(std::function<void()> call) override {
        {
            std::lock_guard hold(Lock);
            Calls.push_back(std::move(call));
        }
        Ready.notify_all();
    }
    // Runs posted calls until `done` holds or `limit` passed; false on time-out.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::function<void()> call;
            {
                // Conditions may also change without a posted call (what a peer received):
                // look again every few milliseconds.
                std::unique_lock hold(Lock);
                if (!Ready.wait_for(hold, 10ms, [&] { return !Calls.empty(); })) {
                    if (std::chrono::steady_clock::now() > until)
                        return false;
                    continue;
                }
                call = std::move(Calls.front());
                Calls.pop_front();
            }
            call();
        }
        return true;
    }

    void SessionStatus(TNetStatus, const std::string& text) override { Log.push_back(text); }
    void SessionBanner(const std::string&, bool) override { Log.push_back("banner"); }
    void SessionLoggedIn(const TSessionSecurity&) override { Log.push_back("logged in"); }
    void SessionClosed() override { Log.push_back("closed"); }
    void SessionWorkBegin(int64_t maximum) override {
        Log.push_back("work " + std::to_string(maximum));
    }
    void SessionWork(int64_t) override {}
    void SessionWorkEnd(bool) override { Log.push_back("work end"); }
    void RefillStarted() override { Log.push_back("refill"); }
    void RefillEnded(const std::vector<TRemoteRow>& rows,
                     const std::optional<std::string>& folder) override {
        Rows = rows;
        Log.push_back("rows " + std::to_string(rows.size()) + " " + folder.value_or("-"));
    }
    void ViewReady(const std::string& file) override { Log.push_back("view " + file); }
    void RunEntryDone(uint64_t id) override { Log.push_back("removed " + std::to_string(id)); }
    void SetTransferControls(bool) override {}
    void RunLog(const std::string& text, TLogColour) override { Log.push_back(text); }
    bool AskOverwrite() override {
        Log.push_back("asked");
        return OnAsk ? OnAsk() : true;
    }
    TTrustAnswer TrustCertificate(const TCertificateQuestion&) override {
        Log.push_back("certificate");
        return TTrustAnswer::No;
    }

    Lines Log;
    std::vector<TRemoteRow> Rows;
    std::function<bool()> OnAsk;

private:
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::function<void()>> Calls;
};

struct Session {
    TestWindow Window;
    std::shared_ptr<TQueueModel> Queue = std::make_shared<TQueueModel>();
    std::unique_ptr<TSessionThread> Thread = std::make_unique<TSessionThread>(Window);
    std::exception_ptr Failure;
    bool Ended = false;

    TSessionDone Done() {
        Ended = false;
        Failure = nullptr;
        return [this](std::exception_ptr failure) {
            Failure = failure;
            Ended = true;
        };
    }
    bool Wait() {
        return Window.PumpUntil([this] { return Ended; });
    }
    std::string Error() const {
        try {
            if (Failure)
                std::rethrow_exception(Failure);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    void Connect(int port, const std::string& user = "bob", const std::string& password = {}) {
        Thread->SetPassive(true);
        Thread->Connect({"127.0.0.1", port, user, password}, Done());
        ASSERT_TRUE(Wait());
    }
};

test::ScriptedFtpPeer& LoginAndRefill(test::ScriptedFtpPeer& peer, const std::string& names) {
    return test::ExpectRefill(test::ExpectLogin(peer), names);
}

} // namespace

TEST(SessionThread, ConnectReportsInOrderAndTheRefillCarriesTheRows) {
    test::ScriptedFtpPeer peer;
    LoginAndRefill(peer, "a.txt\r\n.\r\nsub\r\n")
        .Expect("SIZE a.txt", "213 2048")
        .Expect("MDTM a.txt", "550 no")
        .Expect("SIZE sub", "550 no")
        .Expect("MDTM sub", "550 no")
        .Expect("PWD", "257 \"/pub\"")
        .Expect("SYST", "215 UNIX")
        .Expect("CWD sub", "550 no such folder");
    peer.Start();
    Session s;
    s.Connect(peer.Port());
    EXPECT_EQ(s.Error(), "");
    EXPECT_TRUE(s.Thread->Connected());
    const auto at = [&](const std::string& line) {
        return std::find(s.Window.Log.begin(), s.Window.Log.end(), line) - s.Window.Log.begin();
    };
    EXPECT_LT(at("banner"), at("logged in"));
    EXPECT_LT(at("logged in"), at("refill"));
    EXPECT_LT(at("refill"), at("rows 2 /pub"));
    EXPECT_LT(at("rows 2 /pub"), at("Connection established"));
    ASSERT_EQ(s.Window.Rows.size(), 2u);
    EXPECT_EQ(s.Window.Rows[0].Size, 2048);
    EXPECT_EQ(s.Window.Rows[1].Size, -1);

    // A refused CWD is the operation's failure; the connection stays.
    s.Thread->ChangeFolder("sub", s.Done());
    ASSERT_TRUE(s.Wait());
    EXPECT_EQ(s.Error(), "no such folder\r\n");
    EXPECT_TRUE(s.Thread->Connected());
    EXPECT_FALSE(s.Thread->Busy());
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}

TEST(SessionThread, AServerThatClosesIsReportedOnceAndTheNextConnectWorks) {
    test::ScriptedFtpPeer peer;
    LoginAndRefill(peer, "").Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX").Close();
    peer.Start();
    Session s;
    s.Connect(peer.Port());
    ASSERT_TRUE(s.Window.PumpUntil([&] { return !s.Thread->Connected(); }));
    EXPECT_EQ(std::count(s.Window.Log.begin(), s.Window.Log.end(), "closed"), 1);

    test::ScriptedFtpPeer second;
    LoginAndRefill(second, "").Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX");
    second.Start();
    s.Connect(second.Port());
    EXPECT_EQ(s.Error(), "");
    EXPECT_TRUE(s.Thread->Connected());
    EXPECT_EQ(std::count(s.Window.Log.begin(), s.Window.Log.end(), "closed"), 1);
}

TEST(SessionThread, AbortFreesAStalledLoginAndAWaitingQuestion) {
    test::ScriptedFtpPeer peer;
    peer.Send("220 ready").Expect("USER bob").Stall();
    peer.Start();
    Session s;
    s.Thread->Connect({"127.0.0.1", peer.Port(), "bob", ""}, s.Done());
    ASSERT_TRUE(s.Window.PumpUntil([&] { return !peer.Received().empty(); }));
    s.Thread->Abort();
    // The stalled peer neither answers nor closes, so within the wait's 20 s only the abort
    // can end the login: without it the login would wait out the control read time-out.
    static_assert(std::chrono::milliseconds(TNetFTP::DefaultControlReadTimeout) > 20s);
    ASSERT_TRUE(s.Wait());
    EXPECT_FALSE(s.Thread->Busy());
    EXPECT_FALSE(s.Thread->Connected());

    // After the abort the thread takes new work: a run whose question is cut short ends
    // with the entry still queued.
    test::PyFtpServer server;
    test::WriteBytes(server.Root() / "a.txt", "remote");
    test::TempFolder local;
    test::WriteBytes(local / "a.txt", "local");
    test::WriteBytes(local / "ext.sav", "");
    s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
    ASSERT_EQ(s.Error(), "");
    s.Queue->Add(MakeQueueEntry("GET", "a.txt", "1 KB", "/", local.path().string() + "/", "h"));
    s.Window.OnAsk = [&] {
        s.Thread->Abort(); // the window closes while the question is up
        return true;
    };
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    EXPECT_TRUE(s.Thread->RunActive());
    ASSERT_TRUE(s.Wait());
    EXPECT_FALSE(s.Thread->RunActive());
    EXPECT_EQ(s.Queue->Size(), 1u) << "the answer came too late: nothing was done";
    EXPECT_EQ(s.Queue->Snapshot()[0].State, TQueueState::Waiting) << "and nothing failed";
    EXPECT_EQ(test::ReadBytes(local / "a.txt"), "local");
}

TEST(SessionThread, ARunWorksOffEntriesByIdentityAndEndsBinaryWithARefresh) {
    test::PyFtpServer server;
    test::TempFolder local;
    test::WriteBytes(local / "ext.sav", "txt\r\n");
    test::WriteBytes(local / "one.bin", std::string(3000, '1'));
    test::WriteBytes(local / "two.txt", "two\n");
    Session s;
    s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
    ASSERT_EQ(s.Error(), "");
    const std::string folder = local.path().string() + "/";
    const std::string one =
        std::to_string(s.Queue->Add(MakeQueueEntry("PUT", "one.bin", "3 KB", folder, "/", "h")));
    const std::string two =
        std::to_string(s.Queue->Add(MakeQueueEntry("PUT", "two.txt", "1 KB", folder, "/", "h")));
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    ASSERT_TRUE(s.Wait());
    EXPECT_EQ(s.Queue->Size(), 0u);
    const Lines& log = s.Window.Log;
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    EXPECT_LT(at("Binary transmission for " + folder + "one.bin"), at("removed " + one));
    EXPECT_LT(at("removed " + one), at("ASCII transmission for " + folder + "two.txt"));
    EXPECT_LT(at("ASCII transmission for " + folder + "two.txt"), at("removed " + two));
    EXPECT_EQ(test::ReadBytes(server.Root() / "one.bin"), std::string(3000, '1'));
    // The refresh after the run sees sizes: the session is binary again.
    ASSERT_EQ(s.Window.Rows.size(), 2u);
    for (const auto& row : s.Window.Rows)
        EXPECT_GT(row.Size, 0) << row.Name;
}

namespace {
// True when something accepts TCP connections at 127.0.0.1:port.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A listening socket whose queue is full: a connect to it waits without an answer.
class UnansweredPort {
public:
    UnansweredPort() {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(Listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(Listener, 0);
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length);
        Number = ntohs(address.sin_port);
        Filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(Filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~UnansweredPort() {
        ::close(Filler);
        ::close(Listener);
    }
    int Number = 0;

private:
    int Listener = -1;
    int Filler = -1;
};

// Connects to a peer whose first refill stalls on its data connection, waits until `lines`
// command lines reached the peer, aborts, and waits for the connect to end. Without the abort
// reaching the data connection, the wait would last the data connection's connect time-out,
// longer than the pump's limit.
void AbortTheStalledRefill(Session& s, test::ScriptedFtpPeer& peer, bool passive, size_t lines) {
    s.Thread->SetPassive(passive);
    s.Thread->Connect({"127.0.0.1", peer.Port(), "bob", ""}, s.Done());
    ASSERT_TRUE(s.Window.PumpUntil([&] { return peer.Received().size() == lines; }));
    s.Thread->Abort();
    ASSERT_TRUE(s.Wait());
    EXPECT_FALSE(s.Thread->Busy());
    EXPECT_FALSE(s.Thread->Connected());
}

} // namespace

TEST(SessionThread, AbortEndsAConnectToTheServersPassiveDataPort) {
    UnansweredPort data;
    test::ScriptedFtpPeer peer;
    test::ExpectLogin(peer)
        .Expect("TYPE A", "200 ok")
        .Expect("PASV", "227 Entering Passive Mode (127,0,0,1," +
                            std::to_string(data.Number / 256) + "," +
                            std::to_string(data.Number % 256) + ")")
        .Stall();
    peer.Start();
    Session s;
    AbortTheStalledRefill(s, peer, true, 5);
}

TEST(SessionThread, AbortEndsAWaitForTheServersActiveDataConnection) {
    test::ScriptedFtpPeer peer;
    // The refill's listing in active mode: the server takes PORT and NLST, then never
    // connects back.
    test::ExpectLogin(peer)
        .Expect("TYPE A", "200 ok")
        .ExpectPort()
        .Expect("NLST", "150 here")
        .Stall();
    peer.Start();
    Session s;
    AbortTheStalledRefill(s, peer, false, 6);
    s.Thread.reset();
    const std::string port = peer.Received()[4];
    ASSERT_EQ(port.rfind("PORT ", 0), 0u) << port;

    // The listener is gone: nothing accepts at the announced address any more.
    int a, b, c, d, hi, lo;
    ASSERT_EQ(std::sscanf(port.c_str(), "PORT %d,%d,%d,%d,%d,%d", &a, &b, &c, &d, &hi, &lo), 6);
    EXPECT_FALSE(Accepts(hi * 256 + lo));
}

TEST(SessionThread, ARunEndsBinaryEvenWhenTheServerDropsTheConnectionDuringATextEntry) {
    test::ScriptedFtpPeer peer;
    LoginAndRefill(peer, "")
        .Expect("PWD", "257 \"/\"")
        .Expect("SYST", "215 UNIX")
        .Expect("REST 1", "350 ok")
        .Expect("REST 0", "350 ok")
        .Expect("TYPE A", "200 ok")
        .ExpectPasv()
        .Expect("RETR /a.txt")
        .Close();
    peer.Start();
    test::TempFolder local;
    test::WriteBytes(local / "ext.sav", "txt\r\n");
    Session s;
    s.Connect(peer.Port());
    ASSERT_EQ(s.Error(), "");
    s.Queue->Add(MakeQueueEntry("GET", "a.txt", "1 KB", "/", local.path().string() + "/", "h"));
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    ASSERT_TRUE(s.Wait());
    ASSERT_EQ(s.Queue->Size(), 1u);
    EXPECT_EQ(s.Queue->Snapshot()[0].State, TQueueState::Failed) << "the run stopped on it";
    ASSERT_TRUE(s.Window.PumpUntil([&] { return !s.Thread->Connected(); }));

    // The next login asks for binary, so the refill's SIZE is not refused as ASCII.
    test::ScriptedFtpPeer second;
    LoginAndRefill(second, "").Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX");
    second.Start();
    s.Connect(second.Port());
    EXPECT_EQ(s.Error(), "");
    EXPECT_TRUE(second.Mismatches().empty()) << second.Mismatches().front();
}

namespace {
// A run that goes on past failures: the preference as the Preferences window writes it.
void GoOnPastFailures(const std::filesystem::path& settings) {
    test::WriteBytes(settings, "[Transfer]\r\nOn Failure=1\r\n");
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& head) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.rfind(head, 0) == 0)
            found.push_back(line);
    return found;
}
} // namespace

// One of fifty downloads is refused (the name is a folder on the server): the other 49
// arrive, the refused one stays marked failed with the server's reason, is asked for once, and
// the run ends with its counts.
TEST(SessionThread, ARunThatGoesOnPastAFailureCarriesOutTheRest) {
    test::PyFtpServer server;
    test::TempFolder local;
    test::WriteBytes(local / "ext.sav", "");
    GoOnPastFailures(local / "settings.ini");
    const auto name = [](int i) { return "f" + std::to_string(100 + i) + ".bin"; };
    for (int i = 0; i < 50; ++i) {
        if (i == 25)
            std::filesystem::create_directory(server.Root() / name(i));
        else
            test::WriteBytes(server.Root() / name(i), name(i));
    }
    Session s;
    s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
    ASSERT_EQ(s.Error(), "");
    const std::string folder = local.path().string() + "/";
    for (int i = 0; i < 50; ++i)
        s.Queue->Add(MakeQueueEntry("GET", name(i), "1 KB", "/", folder, "h"));
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    ASSERT_TRUE(s.Wait());

    for (int i = 0; i < 50; ++i) {
        if (i != 25) {
            EXPECT_EQ(test::ReadBytes(local / name(i)), name(i));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(local / name(25))) << "nothing half-made stays";
    const auto left = s.Queue->Snapshot();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Entry.Caption, name(25));
    EXPECT_EQ(left[0].State, TQueueState::Failed);
    EXPECT_NE(left[0].Error.find("directory"), std::string::npos) << left[0].Error;
    EXPECT_EQ(Starting(server.Commands(), "RETR /" + name(25)).size(), 1u);
    EXPECT_EQ(Starting(s.Window.Log, "Queue "), Lines{"Queue done: 49 carried out, 1 failed."});
    EXPECT_TRUE(std::find(s.Window.Log.begin(), s.Window.Log.end(), left[0].Error) !=
                s.Window.Log.end())
        << "the reason is logged";
}

// The server dies in the middle of a download (its process killed once bytes are on disk) and
// comes back on its port: the run logs in again as before, fetches the rest with REST from the
// bytes in place, and goes on with the next entry.
TEST(SessionThread, ARunThatGoesOnReconnectsAfterALostConnectionAndResumes) {
    constexpr int rate = 256 * 1024;
    test::PyFtpServer server("127.0.0.1", test::PyFtpServer::Tls::None, rate);
    const std::string big = test::RandomBytes(4 * rate, 7);
    test::WriteBytes(server.Root() / "big.bin", big);
    test::WriteBytes(server.Root() / "small.bin", "small");
    test::TempFolder local;
    test::WriteBytes(local / "ext.sav", "");
    GoOnPastFailures(local / "settings.ini");
    Session s;
    // Each try to reconnect waits until the server is back: the test decides when that is.
    std::mutex lock;
    std::condition_variable back;
    bool restarted = false;
    int pauses = 0;
    s.Thread->SetReconnectPause([&](std::chrono::milliseconds, const auto& wait) {
        std::unique_lock hold(lock);
        ++pauses;
        back.wait(hold, [&] { return restarted; });
        return wait(0ms);
    });
    s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
    ASSERT_EQ(s.Error(), "");
    const std::string folder = local.path().string() + "/";
    s.Queue->Add(MakeQueueEntry("GET", "big.bin", "1024 KB", "/", folder, "h"));
    s.Queue->Add(MakeQueueEntry("GET", "small.bin", "1 KB", "/", folder, "h"));
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    const auto onDisk = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(local / "big.bin", ec);
        return !ec && size >= 64 * 1024;
    };
    ASSERT_TRUE(s.Window.PumpUntil(onDisk));
    const auto cut = std::filesystem::file_size(local / "big.bin");
    ASSERT_LT(cut, big.size()) << "the kill must land in the middle of the transfer";
    server.Restart(); // killed by its process id, then started on the same port, unthrottled
    {
        std::lock_guard hold(lock);
        restarted = true;
    }
    back.notify_all();
    ASSERT_TRUE(s.Wait());

    EXPECT_EQ(s.Queue->Size(), 0u);
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(test::ReadBytes(local / "big.bin") == big) << "byte for byte";
    EXPECT_EQ(test::ReadBytes(local / "small.bin"), "small");
    const Lines& log = s.Window.Log;
    EXPECT_EQ(Starting(log, "Connection lost."),
              Lines{"Connection lost. Reconnecting in 1 s (try 1 of 3)."});
    EXPECT_EQ(Starting(log, "Reconnected"), Lines{"Reconnected; the queue goes on."});
    EXPECT_EQ(Starting(log, "Queue "), Lines{"Queue done: 2 carried out, 0 failed."});
    // The server that came back saw the same login, and a restart past the bytes in place.
    const Lines commands = server.Commands();
    const Lines users = Starting(commands, "USER ");
    EXPECT_EQ(users, (Lines{"USER tester", "USER tester"}));
    const Lines rest = Starting(commands, "REST ");
    ASSERT_FALSE(rest.empty());
    EXPECT_GE(std::stoll(rest.back().substr(5)), static_cast<long long>(cut));
    EXPECT_EQ(Starting(commands, "RETR /big.bin").size(), 2u);
    EXPECT_TRUE(s.Thread->Connected());
}

// A connection that cannot be made again ends the run after every try, each logged after its
// pause; what is left stays waiting for a later run.
TEST(SessionThread, ARunThatCannotReconnectEndsWithTheEntriesLeftWaiting) {
    constexpr int rate = 256 * 1024;
    test::PyFtpServer server("127.0.0.1", test::PyFtpServer::Tls::None, rate);
    test::WriteBytes(server.Root() / "big.bin", test::RandomBytes(4 * rate, 7));
    test::TempFolder local;
    test::WriteBytes(local / "ext.sav", "");
    GoOnPastFailures(local / "settings.ini");
    Session s;
    std::vector<std::chrono::milliseconds> asked; // session thread until the run has ended
    s.Thread->SetReconnectPause([&](std::chrono::milliseconds pause, const auto& wait) {
        asked.push_back(pause);
        return wait(0ms);
    });
    s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
    ASSERT_EQ(s.Error(), "");
    const std::string folder = local.path().string() + "/";
    for (const char* name : {"big.bin", "next.bin"})
        s.Queue->Add(MakeQueueEntry("GET", name, "1 KB", "/", folder, "h"));
    s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
    ASSERT_TRUE(s.Window.PumpUntil([&] { return std::filesystem::exists(local / "big.bin"); }));
    server.Kill();
    ASSERT_TRUE(s.Wait());
    EXPECT_EQ(asked, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s}));
    const auto left = s.Queue->Snapshot();
    ASSERT_EQ(left.size(), 2u);
    for (const auto& entry : left)
        EXPECT_EQ(entry.State, TQueueState::Waiting) << entry.Entry.Caption;
    const Lines& log = s.Window.Log;
    EXPECT_EQ(Starting(log, "Connection lost.").size(), 3u);
    EXPECT_EQ(Starting(log, "Reconnect try ").size(), 3u);
    EXPECT_EQ(Starting(log, "Could not reconnect"),
              Lines{"Could not reconnect after 3 tries; the entries left stay in the queue."});
    EXPECT_EQ(Starting(log, "Queue "), Lines{"Queue stopped: 0 carried out, 0 failed."});
}

// The user's No to replacing a local file: stopping the queue ends the run there as it always
// did; going on leaves that entry waiting, asks no more about it in this run, and goes on.
TEST(SessionThread, TheUsersNoEndsTheRunOrPassesTheEntryOver) {
    const struct {
        bool GoOn;
        size_t Asked;
        Lines Left;
        bool NextArrives;
    } cases[] = {
        {false, 1, {"a.bin", "b.bin"}, false},
        {true, 1, {"a.bin"}, true},
    };
    test::PyFtpServer server;
    for (const char* name : {"a.bin", "b.bin"})
        test::WriteBytes(server.Root() / name, name);
    for (const auto& c : cases) {
        test::TempFolder local;
        test::WriteBytes(local / "ext.sav", "");
        test::WriteBytes(local / "a.bin", "mine");
        if (c.GoOn)
            GoOnPastFailures(local / "settings.ini");
        Session s;
        s.Window.OnAsk = [] { return false; };
        s.Connect(server.Port(), test::PyFtpServer::User, test::PyFtpServer::Password);
        ASSERT_EQ(s.Error(), "");
        const std::string folder = local.path().string() + "/";
        for (const char* name : {"a.bin", "b.bin"})
            s.Queue->Add(MakeQueueEntry("GET", name, "1 KB", "/", folder, "h"));
        s.Thread->RunQueue(s.Queue, local / "settings.ini", local / "ext.sav", s.Done());
        ASSERT_TRUE(s.Wait());
        EXPECT_EQ(
            static_cast<size_t>(std::count(s.Window.Log.begin(), s.Window.Log.end(), "asked")),
            c.Asked);
        Lines left;
        for (const auto& entry : s.Queue->Snapshot()) {
            left.push_back(entry.Entry.Caption);
            EXPECT_EQ(entry.State, TQueueState::Waiting) << entry.Entry.Caption;
        }
        EXPECT_EQ(left, c.Left) << "go on " << c.GoOn;
        EXPECT_EQ(test::ReadBytes(local / "a.bin"), "mine");
        EXPECT_EQ(std::filesystem::exists(local / "b.bin"), c.NextArrives) << "go on " << c.GoOn;
        EXPECT_EQ(Starting(s.Window.Log, "Queue "),
                  c.GoOn ? Lines{"Queue done: 1 carried out, 0 failed."} : Lines{});
    }
}
