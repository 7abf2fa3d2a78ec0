// Streams bytes over loopback through the I/O handler (WriteStream on one side, ReadStream
// until closed on the other) and through a plain read/write loop with the same 32 KiB
// chunks, alternating, and prints both throughputs, their ratio and CPU seconds per GiB.
//
//   net_stream_bench [MiB per run, default 1024] [rounds, default 3]

#include "BenchStreams.h"
#include "net/TCPConnection.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lumatrove;
using Clock = std::chrono::steady_clock;

namespace {

// This is the read and write size of the plain loop on both ends. For example, 1024 MiB takes
// 32768 full writes.
constexpr size_t Chunk = 32768;

// Time is measured per thread, so the sender and receiver are each timed on their own thread and
// then added into one figure.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Result {
    double Seconds = 0;
    double CpuSeconds = 0; // sender and receiver threads together
};

// Each run gets its own listener with a backlog of one, because only one client ever connects. The
// caller reads its Port after binding.
std::unique_ptr<TNetSocketHandle> Listen() {
    auto listener = std::make_unique<TNetSocketHandle>();
    listener->AllocateSocket();
    listener->IP = "127.0.0.1";
    listener->BindSocket();
    listener->ListenSocket(1);
    return listener;
}

Result RunHandler(int64_t bytes) {
    auto listener = Listen();
    double receiverCpu = 0;
    int64_t received = 0;
    // The thread writes received and receiverCpu through references. They are read only after
    // join, which orders those accesses.
    std::thread receiver([&] {
        double start = ThreadCpuSeconds();
        TNetIOHandlerStack rx;
        rx.Open();
        rx.Binding()->AcceptSocket(*listener);
        bench::TDiscardStream sink;
        // This reads until the sender's Disconnect closes the connection, so received counts every
        // byte that arrived.
        rx.ReadStream(sink, -1, true);
        received = sink.Position();
        rx.Close();
        receiverCpu = ThreadCpuSeconds() - start;
    });
    // Wall time covers the connect, the transfer, the close and the wait for the receiver.
    auto started = Clock::now();
    double senderStart = ThreadCpuSeconds();
    TNetTCPClient tx;
    tx.Host = "127.0.0.1";
    tx.Port = listener->Port;
    tx.Connect();
    bench::TPatternStream source(bytes);
    tx.IOHandler()->WriteStream(source);
    // Closing the connection is what ends the receiver's read. Without it, the join below would
    // wait forever.
    tx.Disconnect();
    double senderCpu = ThreadCpuSeconds() - senderStart;
    receiver.join();
    Result result{std::chrono::duration<double>(Clock::now() - started).count(),
                  senderCpu + receiverCpu};
    // A short transfer is reported, but its timing is still returned and counted.
    if (received != bytes)
        std::fprintf(stderr, "handler run received %lld of %lld bytes\n",
                     static_cast<long long>(received), static_cast<long long>(bytes));
    return result;
}

Result RunPlain(int64_t bytes) {
    auto listener = Listen();
    double receiverCpu = 0;
    std::thread receiver([&] {
        double start = ThreadCpuSeconds();
        TNetSocketHandle rx;
        rx.AcceptSocket(*listener);
        std::vector<char> buffer(Chunk);
        // read returns 0 at the peer's close and a negative value on error. Either one ends the
        // loop.
        while (::read(rx.NativeHandle(), buffer.data(), Chunk) > 0) {
        }
        receiverCpu = ThreadCpuSeconds() - start;
    });
    auto started = Clock::now();
    double senderStart = ThreadCpuSeconds();
    TNetSocketHandle tx;
    tx.AllocateSocket();
    tx.SetPeer("127.0.0.1", listener->Port, TNetIPVersion::Net_IPv4);
    tx.Connect();
    std::vector<char> buffer(Chunk, 'x');
    // A write may accept fewer bytes than asked, so left drops by n. For example, 100000 bytes go
    // as three writes of 32768 and one of 1696.
    for (int64_t left = bytes; left > 0;) {
        ssize_t n = ::write(tx.NativeHandle(), buffer.data(),
                            static_cast<size_t>(std::min<int64_t>(left, Chunk)));
        if (n <= 0)
            break;
        left -= n;
    }
    tx.CloseSocket();
    double senderCpu = ThreadCpuSeconds() - senderStart;
    receiver.join();
    return {std::chrono::duration<double>(Clock::now() - started).count(), senderCpu + receiverCpu};
}

// Taking the vector by value keeps the caller's order. For an even count this returns the upper
// middle value, for example index 2 of 4.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of the program
    const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // For example, 1024 MiB gives 1073741824 bytes.
    const int64_t bytes = mib * 1024 * 1024;
    const double gib = static_cast<double>(bytes) / (1024.0 * 1024 * 1024);
    // Rates are in decimal megabytes, while CPU cost is per binary GiB. For example, 1024 MiB is
    // about 1073.7 MB and 1.0 GiB.
    const double mb = static_cast<double>(bytes) / 1e6;

    std::vector<double> handlerRate, plainRate, handlerCpu, plainCpu;
    for (int round = 0; round < rounds; ++round) {
        // Each round runs the handler first and the plain loop second, so the two alternate across
        // rounds.
        Result h = RunHandler(bytes);
        Result p = RunPlain(bytes);
        handlerRate.push_back(mb / h.Seconds);
        plainRate.push_back(mb / p.Seconds);
        handlerCpu.push_back(h.CpuSeconds / gib);
        plainCpu.push_back(p.CpuSeconds / gib);
        std::printf("round %d: handler %.0f MB/s, plain %.0f MB/s\n", round + 1, handlerRate.back(),
                    plainRate.back());
    }
    // Each median is taken on its own, so the rates and CPU figures printed may come from
    // different rounds.
    const double h = Median(handlerRate), p = Median(plainRate);
    std::printf("\n%lld MiB per run, median of %d rounds\n", static_cast<long long>(mib), rounds);
    std::printf("I/O handler : %8.0f MB/s  %.3f CPU s/GiB (both ends)\n", h, Median(handlerCpu));
    std::printf("plain loop  : %8.0f MB/s  %.3f CPU s/GiB (both ends)\n", p, Median(plainCpu));
    // A ratio above 1 means the handler was faster than the plain loop.
    std::printf("ratio       : %8.2f\n", h / p);
    return 0;
}
