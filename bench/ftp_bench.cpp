// Transfers one file with the FTP session against a server named on the command line and
// prints the throughput, the client's CPU seconds per GiB and its peak memory.
//
//   ftp_bench HOST PORT USER PASSWORD passive|active download REMOTE LOCAL
//   ftp_bench HOST PORT USER PASSWORD passive|active upload LOCAL REMOTE
//   ftp_bench HOST PORT USER PASSWORD passive|active list [FOLDER]

#include "ftp/Session.h"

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
    std::fprintf(stderr, "usage: ftp_bench HOST PORT USER PASSWORD passive|active "
                         "download REMOTE LOCAL | upload LOCAL REMOTE | list [FOLDER]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the program
    if (argc < 7)
        return Usage();
    const std::string action = argv[6];
    TNetFTP ftp;
    ftp.Username = argv[3];
    ftp.Password = argv[4];
    ftp.Passive = std::string(argv[5]) == "passive";
    try {
        ftp.OpenSession(argv[1], std::atoi(argv[2]));
        const double cpuBefore = CpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        int64_t bytes = 0;
        if (action == "download" && argc >= 9) {
            ftp.Download(argv[7], argv[8], true, false);
            bytes = static_cast<int64_t>(std::filesystem::file_size(argv[8]));
        } else if (action == "upload" && argc >= 9) {
            ftp.Upload(argv[7], argv[8]);
            bytes = static_cast<int64_t>(std::filesystem::file_size(argv[7]));
        } else if (action == "list") {
            if (argc >= 8)
                ftp.ChangeRemoteDir(argv[7]);
            std::vector<std::string> names;
            ftp.ListDirectory(&names);
            bytes = static_cast<int64_t>(names.size());
        } else {
            return Usage();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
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
