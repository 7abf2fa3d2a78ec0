// The file of trusted certificates on any bytes it may hold (edited by hand, cut short):
// trusting a server's certificate is read back by the next lookup, leaves what every other
// server's line says as it was, and a second trust of the same changes nothing more.

#include "prefs/TrustedCertificates.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace lumatrove;

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Keys as TrustedServerKey makes them, and one that differs only in case.
constexpr const char* Servers[] = {"ftp.example.org:21", "[::1]:990", "FTP.example.org:21", "a:1",
                                   "[2001:db8::7]:21"};
constexpr const char* Fingerprints[] = {"AB:CD:EF", "12:34", "x"};

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // One file for the run, removed when the fuzzer exits.
    static const struct TFile {
        std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                     ("lumatrove-fuzz-trusted-" + std::to_string(::getpid()));
        ~TFile() { std::filesystem::remove(Path); }
    } scratch;
    const std::filesystem::path& file = scratch.Path;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 2, static_cast<std::streamsize>(size - 2));
    }
    const std::string server = Servers[data[0] % std::size(Servers)];
    const std::string fingerprint = Fingerprints[data[1] % std::size(Fingerprints)];
    const TTrustedCertificates trusted(file);
    std::optional<std::string> before[std::size(Servers)];
    for (size_t i = 0; i < std::size(Servers); ++i)
        before[i] = trusted.Find(Servers[i]);

    trusted.Trust(server, fingerprint);
    Check(trusted.Find(server) == fingerprint);
    for (size_t i = 0; i < std::size(Servers); ++i) {
        const std::string other = Servers[i];
        const bool same =
            other.size() == server.size() &&
            std::equal(other.begin(), other.end(), server.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            });
        if (!same)
            Check(trusted.Find(other) == before[i]);
    }
    const std::string once = Contents(file);
    trusted.Trust(server, fingerprint);
    Check(Contents(file) == once);
    return 0;
}
