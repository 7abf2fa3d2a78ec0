// Under a file-size limit (prlimit --fsize, ulimit -f) a write past the limit raises SIGXFSZ,
// which ends a process that does not ignore it: no message, and the window's unsaved queue
// lost. The programs ignore it, so that the write fails with EFBIG like a full disk.

#include "support/PyFtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumatrove;
using lumatrove::test::ReadBytes;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

namespace {

// Starts `argv` in `folder` with SIGXFSZ at its default, as a shell starts it, and at most
// `limit` bytes per file. Standard error goes to `errors`.
pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& folder, rlim_t limit,
            const std::filesystem::path& errors) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit fsize{limit, limit};
    if (chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &fsize) != 0)
        _exit(126);
    FILE* err = std::freopen(errors.c_str(), "w", stderr);
    (void)err;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

std::string Describe(int status) {
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

TEST(FileSizeLimit, ADownloadPastTheLimitFailsLikeAFullDisk) {
    test::PyFtpServer server;
    WriteBytes(server.Root() / "big.bin", std::string(256 * 1024, 'x'));
    TempFolder local;
    pid_t pid = Start({LUMATROVE_FTP_BENCH, "127.0.0.1", std::to_string(server.Port()),
                       test::PyFtpServer::User, test::PyFtpServer::Password, "passive", "download",
                       "big.bin", (local / "big.bin").string()},
                      local.path(), 64 * 1024, local / "errors.txt");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << Describe(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadBytes(local / "errors.txt").find("File too large"), std::string::npos)
        << ReadBytes(local / "errors.txt");
}

#ifdef LUMATROVE_PROGRAM
// The program's own process: once it runs, SIGXFSZ is among the signals it ignores.
TEST(FileSizeLimit, TheProgramIgnoresTheSignal) {
    TempFolder folder;
    // A copy of its own, so its settings and queue files are this test's.
    const auto program = folder / "lumatrove";
    std::filesystem::copy_file(LUMATROVE_PROGRAM, program);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = Start({program.string()}, folder.path(), RLIM_INFINITY, folder / "errors.txt");
    ASSERT_GT(pid, 0);

    auto ignoresSignal = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigIgn:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGXFSZ - 1) & 1) != 0;
        return false;
    };
    // The signal is set aside first thing in main; the bound only keeps a broken program
    // from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ignored = false;
    while (!(ignored = ignoresSignal()) && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ignored) << ReadBytes(folder / "errors.txt");
}
#endif

} // namespace
