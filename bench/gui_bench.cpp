// Window figures: refilling the remote list of a folder of 1,000 entries on a local
// pyftpdlib server, and the time per log line with logging to a file on, at 100 and at
// 10,000 lines. Runs offscreen.
//
//   gui_bench [entries, default 1000]

#include "app/MainFrm.h"
#include "prefs/Prompts.h"
#include "support/PyFtpServer.h"

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cstdio>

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
    void OpenHelp(const std::string&) override {}
    void ErrorBox(const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
};

// The session works on its own thread: the figures include the window showing the result.
void WaitIdle(const TMainForm& form) {
    while (form.SessionBusy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000;
    SetAppPrompts(std::make_shared<SilentPrompts>());

    test::PyFtpServer server;
    for (int i = 0; i < entries; ++i)
        test::WriteBytes(server.Root() / ("file" + std::to_string(i) + ".txt"),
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
    form.HostName->setText("127.0.0.1");
    form.PortEdit->setText(QString::number(server.Port()));
    form.UserEdit->setText(test::PyFtpServer::User);
    form.PasswordEdit->setText(test::PyFtpServer::Password);
    form.ConnectButtonClick();
    WaitIdle(form);

    for (int round = 0; round < 3; ++round) {
        auto started = Clock::now();
        form.DisplayFTP();
        WaitIdle(form);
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
    return 0;
}
