#pragma once
// A TCP relay on 127.0.0.1 that forwards each connection it accepts to one target and holds
// every chunk for a fixed time in each direction before passing it on: a distant server
// without special privileges. It also records the lines the client sent, so a test can read
// the exact commands that went over the wire to a real server.
//
//   DelayRelay relay("127.0.0.1", server.Port(), std::chrono::milliseconds(10)); // 20 ms RTT
//   session.OpenSession("127.0.0.1", relay.Port());
//
// Passive data connections do not pass through it: they go to the control connection's peer
// address (127.0.0.1) and the port the server announced, that is straight to the server.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumatrove::test {

class DelayRelay {
public:
    // `listenPort` 0: a free port.
    DelayRelay(std::string targetHost, int targetPort, std::chrono::microseconds oneWay = {},
               int listenPort = 0);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    int Port() const { return ListenPort; }
    // Every line the clients sent, without CR LF, in the order sent (connection by connection).
    std::vector<std::string> ClientLines() const;
    void ClearClientLines();

private:
    void Accept();
    void Pump(int client, int server);
    void RecordClientBytes(std::string& pending, const char* bytes, size_t count);

    std::string TargetHost;
    int TargetPort;
    std::chrono::microseconds Delay;
    int Listener = -1;
    int ListenPort = 0;
    std::atomic<bool> Stopping{false};
    std::thread Acceptor;
    mutable std::mutex Lock;
    std::vector<std::thread> Pumps;
    std::vector<int> Sockets;
    std::vector<std::string> Lines;
};

} // namespace lumatrove::test
