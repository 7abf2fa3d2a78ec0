#include "VsftpdServer.h"

#include "TestCertificate.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumatrove::test {

namespace {

constexpr const char* Program = "/usr/sbin/vsftpd";

// A socket address for `address` ("127.0.0.1" or "::1") and `port`.
sockaddr_storage AddressOf(const std::string& address, int port, socklen_t& length) {
    sockaddr_storage storage{};
    if (address.find(':') != std::string::npos) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr);
        length = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &in4.sin_addr);
        length = sizeof in4;
    }
    return storage;
}

// A port nobody uses at the moment, below the range the system hands out for port 0, so that
// no connection or listener of this machine takes it meanwhile; another server started at the
// same time may, which the caller notices and answers with another one.
int FreePort(const std::string& address) {
    static std::mt19937 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = std::uniform_int_distribution<int>(20000, 32000)(pick);
        socklen_t length = 0;
        const auto storage = AddressOf(address, port, length);
        const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    throw std::runtime_error("no free port on " + address);
}

// True when process `pid` has a socket listening on `port` (read from /proc): the server is
// ready, and it is this one, not another that took the port first.
bool Listens(pid_t pid, int port, bool v6) {
    std::set<std::string> sockets;
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        // socket:[12345]
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            sockets.insert(target.substr(8, target.size() - 9));
    }
    if (sockets.empty())
        return false;
    // sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    // 0: 0100007F:5DC5 00000000:0000 0A 00000000:00000000 00:00000000 00000000   0       0 12345
    std::ifstream table(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const auto colon = local.rfind(':');
        if (state == "0A" && colon != std::string::npos &&
            std::stoi(local.substr(colon + 1), nullptr, 16) == port && sockets.count(inode))
            return true;
    }
    return false;
}

std::string Configuration(const VsftpdServer::Options& options, int port,
                          const std::filesystem::path& folder, const TestCertificate& cert) {
    const bool v6 = options.Address.find(':') != std::string::npos;
    std::ostringstream c;
    // Standalone in the foreground, so that the process started is the listener.
    c << (v6 ? "listen=NO\nlisten_ipv6=YES\nlisten_address6=" : "listen=YES\nlisten_address=")
      << options.Address << "\nlisten_port=" << port << "\nbackground=NO\n";
    // Anonymous sessions in a root the "ftp" user cannot write, uploads in a folder it owns.
    c << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
      << "anon_root=" << (folder / "root").string() << "\n"
      << "secure_chroot_dir=" << (folder / "empty").string() << "\n"
      << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
      << "anon_other_write_enable=YES\nanon_umask=022\nanon_world_readable_only=NO\n";
    // Passive data connections on the loopback; active ones from any port, not port 20.
    c << "pasv_enable=YES\npasv_min_port=61000\npasv_max_port=64999\n"
      << (v6 ? "" : "pasv_address=127.0.0.1\n") << "connect_from_port_20=NO\n";
    // Every command and reply in the log.
    c << "log_ftp_protocol=YES\nxferlog_enable=YES\nxferlog_std_format=NO\n"
      << "vsftpd_log_file=" << (folder / "vsftpd.log").string() << "\n";
    // TLS for everything, data connections resuming the control connection's session, and
    // each data connection ended by close_notify both ways: an upload cut short, or a download
    // whose end the client did not confirm, fails with 426. The default cipher list (3DES
    // alone) is one OpenSSL no longer offers for TLS 1.2.
    if (!options.Tls)
        return c.str();
    c << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
      << "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
      << "strict_ssl_read_eof=YES\nstrict_ssl_write_shutdown=YES\n"
      << "rsa_cert_file=" << cert.Cert.string() << "\n"
      << "rsa_private_key_file=" << cert.Key.string() << "\n"
      << "implicit_ssl=" << (options.ImplicitTls ? "YES" : "NO") << "\n";
    return c.str();
}

// vsftpd has no switch for TLS 1.3; OpenSSL's own configuration, read when vsftpd starts the
// library, caps what the server offers.
constexpr const char* Tls12Configuration = "openssl_conf = lumatrove_conf\n"
                                           "[lumatrove_conf]\n"
                                           "ssl_conf = ssl_section\n"
                                           "[ssl_section]\n"
                                           "system_default = system_default_section\n"
                                           "[system_default_section]\n"
                                           "MaxProtocol = TLSv1.2\n";

} // namespace

std::string VsftpdServer::Unavailable() {
    if (::access(Program, X_OK) != 0)
        return "vsftpd is not installed (the Debian package vsftpd; scripts/install-deps.sh "
               "installs it)";
    if (::geteuid() != 0)
        return "vsftpd runs only as root (it changes root folder and user for each session); "
               "these tests run as user " +
               std::to_string(::geteuid());
    if (!::getpwnam("ftp"))
        return "there is no \"ftp\" user for vsftpd's anonymous sessions";
    return {};
}

VsftpdServer::VsftpdServer(const Options& options) {
    const auto& folder = RootFolder.path();
    const auto cert = MakeTestCertificate(folder);
    CertificateFingerprint = cert.Fingerprint;
    // vsftpd refuses a root the anonymous user could write into, and a chroot folder that is
    // not root's.
    const passwd* ftp = ::getpwnam("ftp");
    if (!ftp)
        throw std::runtime_error(Unavailable());
    for (const char* name : {"root", "empty"}) {
        std::filesystem::create_directory(folder / name);
        std::filesystem::permissions(folder / name, std::filesystem::perms(0755));
    }
    std::filesystem::create_directory(Uploads());
    if (::chown(Uploads().c_str(), ftp->pw_uid, ftp->pw_gid) != 0)
        throw std::runtime_error("cannot give the upload folder to the ftp user");
    if (options.Tls12Only) {
        std::ofstream(folder / "tls12.cnf") << Tls12Configuration;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = FreePort(options.Address);
        std::ofstream(folder / "vsftpd.conf") << Configuration(options, port, folder, cert);
        if (Start(options, port)) {
            ListenPort = port;
            return;
        }
    }
    throw std::runtime_error("vsftpd found no free port to listen on");
}

bool VsftpdServer::Start(const Options& options, int port) {
    const auto& folder = RootFolder.path();
    std::vector<std::string> argv{Program, (folder / "vsftpd.conf").string()};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "OPENSSL_CONF=", 13) != 0)
            environment.emplace_back(*entry);
    if (options.Tls12Only)
        environment.push_back("OPENSSL_CONF=" + (folder / "tls12.cnf").string());
    std::vector<char*> args, env;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    for (auto& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);
    const std::string outputFile = (folder / "output.txt").string();
    const int output = ::open(outputFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0)
        throw std::runtime_error("cannot open vsftpd's output file");

    const pid_t parent = ::getpid();
    Child = ::fork();
    if (Child == 0) {
        // Only async-signal-safe calls from here to exec. The server dies with this thread
        // should the test end without its destructor (a crash, a kill); its sessions die
        // with it (vsftpd arranges that itself).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        // It tells why it stops ("500 OOPS: …") on descriptor 0, its client in inetd mode.
        ::dup2(output, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execve(Program, args.data(), env.data());
        ::_exit(127);
    }
    ::close(output);
    if (Child < 0)
        throw std::runtime_error("cannot start vsftpd");

    // Ready when it listens; gone when its process ends first. The wait between looks is a
    // wait for that end.
    // (By the system call: this C library's header for it lacks C linkage.)
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, Child, 0));
    if (exited < 0) {
        Stop();
        throw std::runtime_error("pidfd_open failed");
    }
    const bool v6 = options.Address.find(':') != std::string::npos;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (Listens(Child, port, v6)) {
            ::close(exited);
            return true;
        }
        pollfd entry{exited, POLLIN, 0};
        if (::poll(&entry, 1, 10) > 0) {
            ::close(exited);
            ::waitpid(Child, nullptr, 0);
            Child = -1;
            const std::string said = ReadBytes(outputFile);
            // 500 OOPS: could not bind listening IPv4 socket
            if (said.find("could not bind") != std::string::npos)
                return false;
            throw std::runtime_error("vsftpd stopped: " + said);
        }
    }
    ::close(exited);
    Stop();
    throw std::runtime_error("vsftpd did not start listening within 20 seconds");
}

void VsftpdServer::Stop() {
    if (Child > 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        Child = -1;
    }
}

VsftpdServer::~VsftpdServer() {
    Stop();
}

std::vector<std::string> VsftpdServer::Commands() const {
    // ... [pid 1234] FTP command: Client "127.0.0.1", "PASV"
    static const std::string mark = "FTP command: Client \"";
    std::vector<std::string> commands;
    std::ifstream in(RootFolder / "vsftpd.log");
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(mark);
        if (at == std::string::npos)
            continue;
        const auto open = line.find("\", \"", at + mark.size());
        if (open == std::string::npos || line.back() != '"')
            continue;
        commands.push_back(line.substr(open + 4, line.size() - open - 5));
    }
    return commands;
}

} // namespace lumatrove::test
