#include "PyFtpServer.h"

#include <csignal>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumatrove::test {

PyFtpServer::PyFtpServer() {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = LUMATROVE_TEST_SUPPORT_DIR "/ftp_server.py";
    std::string root = RootFolder.path().string();
    std::string log = (LogFolder / "commands.log").string();
    // Debian's interpreter, which has the pyftpdlib package, whatever python3 is first on PATH.
    const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), User,
                          Password,           log.c_str(),    nullptr};
    int rc = posix_spawn(&Child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the FTP server");
    }
    std::string line;
    pollfd entry{out[0], POLLIN, 0};
    char c = 0;
    while (::poll(&entry, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    ListenPort = line.empty() ? 0 : std::stoi(line);
    if (ListenPort <= 0) {
        ::kill(Child, SIGTERM);
        ::waitpid(Child, nullptr, 0);
        throw std::runtime_error("the FTP server did not start (is python3-pyftpdlib installed?)");
    }
}

std::vector<std::string> PyFtpServer::Commands() const {
    std::vector<std::string> lines;
    std::ifstream in(LogFolder / "commands.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

PyFtpServer::~PyFtpServer() {
    if (Child > 0) {
        ::kill(Child, SIGTERM);
        ::waitpid(Child, nullptr, 0);
        Child = -1;
    }
}

} // namespace lumatrove::test
