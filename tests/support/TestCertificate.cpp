/*
 * Makes a throwaway self-signed EC certificate by running the openssl program twice: once to write
 * key and certificate into the folder, once to print the certificate's SHA-256 fingerprint, which
 * is cut from that output.
 */
#include "TestCertificate.h"

#include "SpawnWithOutput.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace lumatrove::test {

namespace {

// Runs `argv` to its end; its standard output, or a throw when it fails.
std::string Run(std::vector<std::string> argv) {
    pid_t child = -1;
    const int out = SpawnWithOutput(argv, false, child);
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting, so a child that fills the pipe is never left blocked while
    // this waits for it to exit.
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a nonzero exit both throw, naming the openssl subcommand.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl failed: " + argv[1]);
    return text;
}

} // namespace

TestCertificate MakeTestCertificate(const std::filesystem::path& folder, const std::string& name) {
    TestCertificate made;
    made.Key = folder / "server.key";
    made.Cert = folder / "server.crt";
    made.Pem = folder / "server.pem";
    Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-keyout", made.Key.string(),
         "-out", made.Cert.string(), "-subj", "/CN=" + name, "-addext",
         "subjectAltName=DNS:" + name + ",IP:127.0.0.1,IP:::1"});
    {
        std::ofstream pem(made.Pem);
        pem << std::ifstream(made.Key).rdbuf() << std::ifstream(made.Cert).rdbuf();
    }
    // "sha256 Fingerprint=AB:CD:…"
    const std::string line = Run({"/usr/bin/openssl", "x509", "-in", made.Cert.string(), "-noout",
                                  "-fingerprint", "-sha256"});
    const auto equals = line.find('=');
    // From "sha256 Fingerprint=AB:CD\n" this keeps what lies between the equals sign and the line
    // end: "AB:CD".
    made.Fingerprint = line.substr(equals + 1, line.find_first_of("\r\n") - equals - 1);
    return made;
}

} // namespace lumatrove::test
