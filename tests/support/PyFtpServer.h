#pragma once
// A real FTP server (pyftpdlib) for end-to-end tests, over a temporary root folder with one
// user who may do everything. Started by the constructor, stopped by the destructor.

#include "TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumatrove::test {

class PyFtpServer {
public:
    static constexpr const char* User = "tester";
    static constexpr const char* Password = "s3cret";

    // Listens on `address`: the IPv4 loopback, or "::1" for IPv6.
    explicit PyFtpServer(const std::string& address = "127.0.0.1");
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    int Port() const { return ListenPort; }
    // False on a machine whose network has no IPv6 loopback, where "::1" cannot be served.
    static bool IPv6LoopbackAvailable();
    // The folder the server shows as "/".
    const std::filesystem::path& Root() const { return RootFolder.path(); }
    // Every command line the server has received so far, in order.
    std::vector<std::string> Commands() const;

private:
    TempFolder RootFolder;
    TempFolder LogFolder;
    pid_t Child = -1;
    int ListenPort = 0;
};

} // namespace lumatrove::test
