// Window figures: refilling the remote list of a folder of 1,000 entries on a local
// pyftpdlib server, and the time per log line with logging to a file on, at 100 and at
// 10,000 lines. Runs offscreen.
//
//   gui_bench [entries, default 1000]
//   gui_bench ENTRIES ROUND_TRIP_MS PIPELINE(0|1) [ROUNDS, default 3]
//   gui_bench queue FILES [log|read|local]
//   gui_bench download MIB [ROUNDS, default 5] [FTP_BENCH, default ftp_bench beside this program]
//
// The second form times only the refill, in passive mode, with the "Pipeline Queries"
// preference off or on, and (for a round trip above 0) the control connection through a
// relay that adds the round trip.
//
// The third form runs the queue over FILES small downloads, as the Transfer button does, and
// prints how many files each 5 seconds of the run got through (with "log", the "Log Window" tab
// is in front instead of the queue; with "read", every cell of the queue is read through its
// accessibility interface before the run and at every report, as a screen reader going over the
// list does; with "local", the local panel shows the folder the files go to, as when the user
// queued them from there, and each report and the end say how many rows the local list shows):
// a cost per file that grows with the log, the queue or the folder shows as a falling rate. The
// platform is offscreen unless QT_QPA_PLATFORM is set, so the run can be watched on a desktop with
// an accessibility bridge listening.
//
// The fourth form times one download of MIB mebibytes through the window's queue (the progress
// column and bar showing) against the engine alone (the ftp_bench program) fetching the same
// file from the same server, in paired rounds whose order alternates, and prints each round's
// times and their ratio (window / engine), then the medians.

#include "app/MainFrm.h"
#include "prefs/Prompts.h"
#include "queue/QueueEntry.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace lumatrove;
using Clock = std::chrono::steady_clock;

namespace {
class SilentPrompts : public Prompts {
public:
    TMsgAnswer Message(const std::string&, const std::string& text, TMsgIcon,
                       TMsgButtons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return TMsgAnswer::Ok;
    }
    bool Query(const std::string&, const std::string&, std::string&) override { return false; }
    bool BrowseFolder(const std::string&, std::string&) override { return false; }
    void OpenFile(const std::string&, bool) override {}
    bool OpenHelp(const std::string&) override { return true; }
    void ErrorBox(const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
};

// The session works on its own thread: the figures include the window showing the result.
void WaitIdle(const TMainForm& form) {
    while (form.SessionBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// What a screen reader does when it goes over a list: asks for every cell and its text.
void ReadEveryCell(QWidget* list) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; face && i < face->childCount(); ++i)
        if (QAccessibleInterface* cell = face->child(i))
            (void)cell->text(QAccessible::Name);
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

int LocalRows(const TMainForm& form) {
    return form.LocalModel->rowCount(form.LocalList->rootIndex());
}

// After the run: how long until the local list shows every entry of its folder (and "..").
void ShowFolderInList(const TMainForm& form, const std::filesystem::path& folder) {
    const auto ended = Clock::now();
    const auto expected = std::distance(std::filesystem::directory_iterator(folder),
                                        std::filesystem::directory_iterator()) +
                          1;
    QTimer wake; // processEvents waits for an event: a bound needs one
    wake.start(20);
    while (LocalRows(form) < expected && Seconds(ended) < 30)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("the local list shows %d of %ld entries %.2f s after the run\n", LocalRows(form),
                static_cast<long>(expected), Seconds(ended));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every timed download starts alike: the server's file read once into the page cache, the
// last download's file deleted and nothing left dirty.
void Prepare(const std::filesystem::path& local) {
    std::filesystem::remove(local);
    sync();
}

// The window's queue and the engine alone, fetching `name` by turns.
int CompareDownloads(TMainForm& form, const test::PyFtpServer& server,
                     const std::filesystem::path& folder, const std::string& name, int rounds,
                     const std::string& engine) {
    const std::filesystem::path local = folder / name;
    const std::string command = engine + " 127.0.0.1 " + std::to_string(server.Port()) + " " +
                                test::PyFtpServer::User + " " + test::PyFtpServer::Password +
                                " passive download /" + name + " " + local.string() + " >/dev/null";
    std::vector<double> window, alone, ratios;
    for (int round = 0; round < rounds; ++round) {
        double times[2] = {0, 0}; // window, engine
        for (int turn = 0; turn < 2; ++turn) {
            const bool throughWindow = (turn == 0) == (round % 2 == 0);
            Prepare(local);
            const auto started = Clock::now();
            if (throughWindow) {
                form.AppendQueueRow(
                    MakeQueueEntry("GET", name, "1 KB", "/", (folder / "").string(), "127.0.0.1"));
                form.findChild<QAction*>("TransferButton")->trigger();
                WaitIdle(form);
            } else if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "%s failed\n", command.c_str());
                return 1;
            }
            times[throughWindow ? 0 : 1] = Seconds(started);
            if (!form.QueueRows().empty()) {
                std::fprintf(stderr, "the queue run did not fetch %s\n", name.c_str());
                return 1;
            }
        }
        window.push_back(times[0]);
        alone.push_back(times[1]);
        ratios.push_back(times[0] / times[1]);
        std::printf("round %d (%s first): window %.2f s, engine %.2f s, ratio %.3f\n", round + 1,
                    round % 2 == 0 ? "window" : "engine", times[0], times[1], ratios.back());
        std::fflush(stdout);
    }
    std::printf("median: window %.2f s, engine %.2f s, ratio %.3f (range %.3f-%.3f)\n",
                Median(window), Median(alone), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    Prepare(local);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the program
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path self = std::filesystem::absolute(argv[0]);
    const bool download = argc > 2 && std::string(argv[1]) == "download";
    const int downloadRounds = download && argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string engine =
        download && argc > 4 ? argv[4] : (self.parent_path() / "ftp_bench").string();
    const bool queueRun = download || (argc > 2 && std::string(argv[1]) == "queue");
    if (queueRun) {
        --argc;
        ++argv;
    }
    const int entries = download ? 0 : argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool overDistance = !queueRun && argc > 3;
    const int roundTripMs = overDistance ? std::atoi(argv[2]) : 0;
    const bool pipeline = !overDistance || std::atoi(argv[3]) != 0;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    SetAppPrompts(std::make_shared<SilentPrompts>());

    test::PyFtpServer server;
    test::TempFolder program;
    test::WriteBytes(program / "TarniFTPEXT.sav", "txt\r\n");
    test::WriteBytes(
        program / "TarniFTP.ini",
        "[Preferences]\r\nLog events to file=1\r\nLog file=" + (program / "session.log").string() +
            "\r\nPipeline Queries=" + (pipeline ? "1" : "0") +
            "\r\n[Proxies]\r\nPassive Connection=" + (overDistance ? "1" : "0") + "\r\n");
    test::DelayRelay relay("127.0.0.1", server.Port(),
                           std::chrono::microseconds(roundTripMs * 500));
    TMainForm form(TProgramPaths{program.path(), program / "queue.sav"});
    form.CreatePreferences();
    form.show();
    QApplication::processEvents();
    form.HostName->setText("127.0.0.1");
    form.PortEdit->setText(QString::number(roundTripMs > 0 ? relay.Port() : server.Port()));
    form.UserEdit->setText(test::PyFtpServer::User);
    form.PasswordEdit->setText(test::PyFtpServer::Password);
    form.ConnectButtonClick(); // the first refill, of an empty folder
    WaitIdle(form);

    for (int i = 0; i < entries; ++i)
        test::WriteBytes(server.Root() / ("file" + std::to_string(i) + ".txt"),
                         std::string(i, 'x'));

    if (download) {
        const std::string name = "big.bin";
        {
            std::FILE* file = std::fopen((server.Root() / name).c_str(), "wb");
            std::vector<char> block(1 << 20);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i * 7919 >> 3);
            for (int i = 0, mib = std::atoi(argv[1]); file && i < mib; ++i)
                std::fwrite(block.data(), 1, block.size(), file);
            if (file)
                std::fclose(file);
        }
        return CompareDownloads(form, server, program.path(), name, downloadRounds, engine);
    }
    if (queueRun) {
        const std::string how = argc > 2 ? argv[2] : "";
        if (how == "log")
            form.BottomTabs->setCurrentWidget(form.lbStatus);
        const std::string local = (program / "").string();
        if (how == "local")
            form.SetLocalRoot(program.path().string());
        for (int i = 0; i < entries; ++i)
            form.AppendQueueRow(MakeQueueEntry("GET", "file" + std::to_string(i) + ".txt", "1 KB",
                                               "/", local, "127.0.0.1"));
        if (how == "read") {
            QApplication::processEvents(); // the list lays its rows out, as it would on screen
            ReadEveryCell(form.Queue);
        }
        const auto started = Clock::now();
        auto last = started;
        std::size_t lastLeft = entries;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const std::size_t left = form.QueueRows().size();
            std::printf("%5.1f s: %zu files in the last %.1f s (%.1f ms per file), %d log lines\n",
                        Seconds(started), lastLeft - left, Seconds(last),
                        1000 * Seconds(last) / double(std::max<std::size_t>(lastLeft - left, 1)),
                        form.lbStatus->count());
            if (how == "local")
                std::printf("       %d rows in the local list\n", LocalRows(form));
            std::fflush(stdout);
            if (how == "read")
                ReadEveryCell(form.Queue);
            last = Clock::now();
            lastLeft = left;
        });
        tick.start(5000);
        form.findChild<QAction*>("TransferButton")->trigger();
        WaitIdle(form);
        std::printf("queue run of %d downloads: %.2f s, %d log lines\n", entries, Seconds(started),
                    form.lbStatus->count());
        if (how == "local")
            ShowFolderInList(form, program.path());
        return 0;
    }

    for (int round = 0; round < rounds; ++round) {
        auto started = Clock::now();
        form.DisplayFTP();
        WaitIdle(form);
        const double seconds = Seconds(started);
        if (form.FTPView->topLevelItemCount() != entries)
            std::fprintf(stderr, "the list shows %d entries\n", form.FTPView->topLevelItemCount());
        std::printf("refill of %d entries, round trip %d ms, pipelined %d: %.3f s\n", entries,
                    roundTripMs, pipeline ? 1 : 0, seconds);
        std::fflush(stdout);
    }
    if (overDistance)
        return 0;

    // Per-line cost of the log with the file on, early and late in a long log.
    int lines = 0;
    auto measure = [&](int upTo) {
        const int batch = 100;
        while (lines < upTo - batch)
            form.AddLogLine("log line " + std::to_string(lines++), logcolor::Black);
        auto started = Clock::now();
        for (int i = 0; i < batch; ++i)
            form.AddLogLine("log line " + std::to_string(lines++), logcolor::Black);
        std::printf("AddLogLine at %5d lines: %.1f us per line\n", upTo,
                    Seconds(started) * 1e6 / batch);
    };
    measure(100);
    measure(10000);
    return 0;
}
