/*
 * Runs the test FTP server script as a python3 child process and learns its port from the first
 * line the script prints. Both constructors turn their settings into command-line options and call
 * Start. Kill and Restart stop the child and start a new one on the port it had, and the
 * destructor ends whatever child is left. Commands reads back the command log that the script
 * writes in the log folder.
 */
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

PyFtpServer::PyFtpServer(const std::string& address, Tls tls, int sendRate)
    : Address(address), Encryption(tls) {
    // The rate option is passed only for a positive rate.
    Start(sendRate > 0 ? std::vector<std::string>{"--rate=" + std::to_string(sendRate)}
                       : std::vector<std::string>{});
}

// Always plain IPv4 loopback; the connection limit is always passed, even when it is 0, and the
// other two options only when positive.
PyFtpServer::PyFtpServer(PerAddressLimit limit) : Address("127.0.0.1") {
    std::vector<std::string> options{"--max-per-address=" + std::to_string(limit.Connections)};
    if (limit.SendRate > 0)
        options.push_back("--rate=" + std::to_string(limit.SendRate));
    if (limit.PassiveSeconds > 0)
        options.push_back("--passive-timeout=" + std::to_string(limit.PassiveSeconds));
    Start(std::move(options));
}

void PyFtpServer::Kill() {
    if (Child > 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        Child = -1;
    }
}

// Kills any running child first, then passes the old ListenPort so the new server binds the same
// port.
void PyFtpServer::Restart(int sendRate) {
    Kill();
    std::vector<std::string> options{"--port=" + std::to_string(ListenPort)};
    if (sendRate > 0)
        options.push_back("--rate=" + std::to_string(sendRate));
    Start(std::move(options));
}

void PyFtpServer::Start(std::vector<std::string> options) {
    const std::string address = Address;
    const Tls tls = Encryption;
    // A fixed interpreter path is used. The options come first, then five positional arguments:
    // root, user, password, log file and address.
    std::vector<std::string> argv{"/usr/bin/python3", LUMATROVE_TEST_SUPPORT_DIR "/ftp_server.py"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (std::string arg : {RootFolder.path().string(), std::string(User), std::string(Password),
                            (LogFolder / "commands.log").string(), address})
        argv.push_back(std::move(arg));
    // With TLS, a fresh certificate made in the log folder is passed, followed by "required" or
    // "offered".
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
    // Reads one character at a time up to the first newline, waiting at most 20 s for each; a
    // closed pipe or a timeout ends the line early.
    while (::poll(&entry, 1, 20000) > 0 && ::read(out, &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out);
    // An empty or non-positive port means the server did not start, so the child is terminated and
    // reaped before the throw.
    ListenPort = line.empty() ? 0 : std::stoi(line);
    if (ListenPort <= 0) {
        ::kill(Child, SIGTERM);
        ::waitpid(Child, nullptr, 0);
        throw std::runtime_error("the FTP server did not start (is python3-pyftpdlib installed?)");
    }
}

// Re-reads the whole log on each call; a missing log gives an empty list.
std::vector<std::string> PyFtpServer::Commands() const {
    std::vector<std::string> lines;
    std::ifstream in(LogFolder / "commands.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Probes by binding a socket to ::1 on port 0 and closing it at once.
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

// Ends the child with SIGTERM, unlike Kill, and waits for it.
PyFtpServer::~PyFtpServer() {
    if (Child > 0) {
        ::kill(Child, SIGTERM);
        ::waitpid(Child, nullptr, 0);
        Child = -1;
    }
}

} // namespace lumatrove::test
