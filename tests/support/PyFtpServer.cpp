#include "PyFtpServer.h"

#include "SpawnWithOutput.h"
#include "TestCertificate.h"

#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumatrove::test {

PyFtpServer::PyFtpServer(const std::string& address, Tls tls) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  LUMATROVE_TEST_SUPPORT_DIR "/ftp_server.py",
                                  RootFolder.path().string(),
                                  User,
                                  Password,
                                  (LogFolder / "commands.log").string(),
                                  address};
    if (tls != Tls::None) {
        const auto certificate = MakeTestCertificate(LogFolder.path());
        CertificateFingerprint = certificate.Fingerprint;
        argv.push_back(certificate.Pem.string());
        argv.push_back(tls == Tls::Required ? "required" : "offered");
    }
    // Debian's interpreter, which has the pyftpdlib package, whatever python3 is first on PATH.
    const int out = SpawnWithOutput(argv, false, Child);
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

bool PyFtpServer::IPv6LoopbackAvailable() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

PyFtpServer::~PyFtpServer() {
    if (Child > 0) {
        ::kill(Child, SIGTERM);
        ::waitpid(Child, nullptr, 0);
        Child = -1;
    }
}

} // namespace lumatrove::test
