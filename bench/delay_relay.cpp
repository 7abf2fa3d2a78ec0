// A loopback relay that adds a fixed round trip to an FTP server's control connection, for
// measuring over distance without special privileges. Passive data connections still go
// straight to the server (same address, the port the server announced).
//
//   delay_relay TARGET_PORT ROUND_TRIP_MS [LISTEN_PORT [TARGET_HOST]]
//
// Prints the port it listens on, then relays until interrupted. Every chunk is held for half
// the round trip in each direction.

#include "support/DelayRelay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET_PORT ROUND_TRIP_MS [LISTEN_PORT [TARGET_HOST]]\n",
                     argv[0]);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // the relay's threads inherit the mask
    const int roundTripMs = std::atoi(argv[2]);
    lumatrove::test::DelayRelay relay(argc > 4 ? argv[4] : "127.0.0.1", std::atoi(argv[1]),
                                      std::chrono::microseconds(roundTripMs * 500),
                                      argc > 3 ? std::atoi(argv[3]) : 0);
    std::printf("%d\n", relay.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
