// Transfers one file with the FTP session against a server named on the command line and
// prints the throughput, the client's CPU seconds per GiB and its peak memory.
//
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active download REMOTE LOCAL
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active upload LOCAL REMOTE
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active list [FOLDER]
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active walk FOLDER
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active mirror FOLDER LOCAL
//   ftp_bench [OPTIONS] HOST PORT USER PASSWORD passive|active queue FOLDER LOCAL CONNECTIONS
//
// walk finds every file and folder below FOLDER, as queueing a remote folder does; mirror
// walks it and then downloads it into LOCAL entry by entry, as a queue run does, and prints
// the two times apart. queue is the run itself, as the window starts it: through the session
// thread, FOLDER walked and queued for download into LOCAL (which receives FOLDER's last part),
// then the queue run with the Simultaneous Transfers preference at CONNECTIONS (1 to 10); it
// fails unless every entry was carried out.
//
// Options: --tls explicit|implicit|if-available (FTP over TLS: AUTH TLS required, TLS from the
// first byte, or AUTH TLS when offered); --trust SHA256 (a certificate to accept by its
// fingerprint, hex with or without colons, when the system's trust store does not vouch for
// it). HOST may be an IPv6 address.

#include "HeadlessQueueRun.h"
#include "ftp/RemotePaths.h"
#include "ftp/RemoteWalk.h"
#include "ftp/Session.h"
#include "prefs/TransferConnections.h"
#include "queue/LocalFolders.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

using namespace lumatrove;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Usage() {
    std::fprintf(stderr, "usage: ftp_bench [--tls explicit|implicit|if-available] [--trust SHA256] "
                         "HOST PORT USER PASSWORD passive|active "
                         "download REMOTE LOCAL | upload LOCAL REMOTE | list [FOLDER] | "
                         "walk FOLDER | mirror FOLDER LOCAL | queue FOLDER LOCAL CONNECTIONS\n");
    return 2;
}

double SecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Walks `folder` and, with a local folder, downloads what it holds there; prints the times.
void Mirror(TNetFTP& ftp, const std::string& folder, const char* local) {
    const auto started = std::chrono::steady_clock::now();
    const TWalkResult walk = WalkRemoteFolder(ftp, folder);
    const double walked = SecondsSince(started);
    size_t folders = 0;
    int64_t bytes = 0;
    for (const auto& item : walk.Items)
        folders += item.Type == TWalkItemType::Folder;
    if (local) {
        for (const auto& item : walk.Items) {
            if (item.Type == TWalkItemType::Folder) {
                MakeLocalFolders(local, item.Path);
                continue;
            }
            const auto file = std::filesystem::path(local) / item.Path;
            ftp.Download(JoinRemotePath(folder, item.Path), file.string(), true, false);
            bytes += static_cast<int64_t>(std::filesystem::file_size(file));
        }
    }
    std::printf("walk %zu folders %zu files in %.3f s", folders, walk.Items.size() - folders,
                walked);
    if (local)
        std::printf(", download %lld bytes in %.3f s", static_cast<long long>(bytes),
                    SecondsSince(started) - walked);
    std::printf(", peak %.1f MiB\n", static_cast<double>(PeakKilobytes()) / 1024.0);
}

// Takes the options off the front of the arguments; false for one that is not understood.
bool ReadOptions(int& argc, char**& argv, TNetFTP& ftp, std::string& trusted) {
    while (argc > 1 && std::string(argv[1]).starts_with("--")) {
        const std::string option = argv[1];
        if (argc < 3)
            return false;
        const std::string value = argv[2];
        if (option == "--tls" && value == "explicit")
            ftp.UseTLS = TNetUseTLS::utUseRequireTLS;
        else if (option == "--tls" && value == "implicit")
            ftp.UseTLS = TNetUseTLS::utUseImplicitTLS;
        else if (option == "--tls" && value == "if-available")
            ftp.UseTLS = TNetUseTLS::utUseExplicitTLS;
        else if (option == "--trust" && !(trusted = CanonicalFingerprint(value)).empty())
            ;
        else
            return false;
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    return true;
}

// The queue action's connection, as the options set it up on `ftp`.
int Queue(const TNetFTP& ftp, const std::string& trusted, char** argv) {
    bench::TQueueRunRequest request;
    request.Host = argv[1];
    request.Port = std::atoi(argv[2]);
    request.User = argv[3];
    request.Password = argv[4];
    request.Passive = std::string(argv[5]) == "passive";
    switch (ftp.UseTLS) {
    case TNetUseTLS::utUseRequireTLS:
        request.Encryption = TEncryption::RequireExplicit;
        break;
    case TNetUseTLS::utUseImplicitTLS:
        request.Encryption = TEncryption::RequireImplicit;
        break;
    case TNetUseTLS::utUseExplicitTLS:
        request.Encryption = TEncryption::ExplicitIfAvailable;
        break;
    default:
        break;
    }
    request.TrustedFingerprint = trusted;
    request.Folder = argv[7];
    request.Local = argv[8];
    request.Connections = std::atoi(argv[9]);
    if (request.Connections != TransferConnectionsFromNumber(request.Connections))
        return Usage();
    try {
        return bench::RunQueueHeadless(request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ftp_bench: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the program
    TNetFTP ftp;
    std::string trusted;
    if (!ReadOptions(argc, argv, ftp, trusted) || argc < 7)
        return Usage();
    const std::string action = argv[6];
    if (action == "queue")
        return argc >= 10 ? Queue(ftp, trusted, argv) : Usage();
    ftp.OnCertificate = [&trusted](const TNetCertificate& certificate) {
        if (!trusted.empty() && certificate.Fingerprint == trusted)
            return true;
        std::fprintf(stderr,
                     "ftp_bench: the server's certificate is not trusted (%s); its SHA-256 "
                     "fingerprint is %s\n",
                     certificate.Problem.c_str(), certificate.Fingerprint.c_str());
        return false;
    };
    ftp.Username = argv[3];
    ftp.Password = argv[4];
    ftp.Passive = std::string(argv[5]) == "passive";
    try {
        ftp.OpenSession(argv[1], std::atoi(argv[2]));
        if (ftp.Encrypted())
            std::fprintf(stderr, "ftp_bench: %s\n", ftp.TLSDescription().c_str());
        const double cpuBefore = CpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        int64_t bytes = 0;
        if (action == "download" && argc >= 9) {
            ftp.Download(argv[7], argv[8], true, false);
            bytes = static_cast<int64_t>(std::filesystem::file_size(argv[8]));
        } else if (action == "upload" && argc >= 9) {
            ftp.Upload(argv[7], argv[8]);
            bytes = static_cast<int64_t>(std::filesystem::file_size(argv[7]));
        } else if ((action == "walk" && argc >= 8) || (action == "mirror" && argc >= 9)) {
            Mirror(ftp, argv[7], action == "mirror" ? argv[8] : nullptr);
            ftp.CloseSession();
            return 0;
        } else if (action == "list") {
            if (argc >= 8)
                ftp.ChangeRemoteDir(argv[7]);
            std::vector<std::string> names;
            ftp.ListDirectory(&names);
            bytes = static_cast<int64_t>(names.size());
        } else {
            return Usage();
        }
        const double seconds = SecondsSince(started);
        const double cpu = CpuSeconds() - cpuBefore;
        ftp.CloseSession();
        if (action == "list") {
            std::printf("list %lld names in %.3f s, peak %.1f MiB\n", static_cast<long long>(bytes),
                        seconds, static_cast<double>(PeakKilobytes()) / 1024.0);
        } else {
            const double gib = static_cast<double>(bytes) / (1024.0 * 1024 * 1024);
            std::printf("%s %lld bytes in %.3f s: %.0f MB/s, %.3f CPU s/GiB, peak %.1f MiB\n",
                        action.c_str(), static_cast<long long>(bytes), seconds,
                        static_cast<double>(bytes) / 1e6 / seconds, gib > 0 ? cpu / gib : 0.0,
                        static_cast<double>(PeakKilobytes()) / 1024.0);
        }
    } catch (const std::exception& e) {
        // A listing that was stopped still tells how much memory it took.
        std::fprintf(stderr, "ftp_bench: %s (peak %.1f MiB)\n", e.what(),
                     static_cast<double>(PeakKilobytes()) / 1024.0);
        return 1;
    }
    return 0;
}
