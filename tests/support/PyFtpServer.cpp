#include "PyFtpServer.h"

#include "SpawnWithOutput.h"

#include <csignal>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace lumatrove::test {

PyFtpServer::PyFtpServer() {
    // Debian's interpreter, which has the pyftpdlib package, whatever python3 is first on PATH.
    const int out = SpawnWithOutput(
        {"/usr/bin/python3", LUMATROVE_TEST_SUPPORT_DIR "/ftp_server.py",
         RootFolder.path().string(), User, Password, (LogFolder / "commands.log").string()},
        false, Child);
    std::string line;
    pollfd entry{out, POLLIN, 0};
    char c = 0;
    while (::poll(&entry, 1, 20000) > 0 && ::read(out, &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out);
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
