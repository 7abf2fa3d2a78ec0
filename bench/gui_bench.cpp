// Window figures: refilling the remote list of a folder of 1,000 entries on a local
// pyftpdlib server, and the time per log line with logging to a file on, at 100 and at
// 10,000 lines (and at 20,000 with "log"). Runs offscreen unless QT_QPA_PLATFORM says
// otherwise: on a desktop with the accessibility bridge on, the log's figures show what a
// screen reader's user pays per line.
//
//   gui_bench [entries, default 1000] [log: the log's figures only]

#include "app/MainFrm.h"
#include "prefs/Prompts.h"
#include "support/PyFtpServer.h"

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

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

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the program
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool logOnly = argc > 2 && std::string(argv[2]) == "log";
    SetAppPrompts(std::make_shared<SilentPrompts>());

    std::optional<test::PyFtpServer> server;
    if (!logOnly)
        server.emplace();
    for (int i = 0; server && i < entries; ++i)
        test::WriteBytes(server->Root() / ("file" + std::to_string(i) + ".txt"),
                         std::string(i, 'x'));
    test::TempFolder program;
    test::WriteBytes(program / "TarniFTPEXT.sav", "txt\r\n");
    test::WriteBytes(program / "TarniFTP.ini",
                     "[Preferences]\r\nLog events to file=1\r\nLog file=" +
                         (program / "session.log").string() + "\r\n");
    TMainForm form(TProgramPaths{program.path(), program / "queue.sav"});
    form.CreatePreferences();
    form.show();
    QApplication::processEvents();
    if (server) {
        form.HostName->setText("127.0.0.1");
        form.PortEdit->setText(QString::number(server->Port()));
        form.UserEdit->setText(test::PyFtpServer::User);
        form.PasswordEdit->setText(test::PyFtpServer::Password);
        form.ConnectButtonClick();
    }

    for (int round = 0; server && round < 3; ++round) {
        auto started = Clock::now();
        form.DisplayFTP();
        std::printf("refill of %d entries: %.3f s\n", entries, Seconds(started));
    }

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
    if (logOnly)
        measure(20000);
    else
        form.FTPClient.CloseSession();
    return 0;
}
