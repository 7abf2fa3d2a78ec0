#pragma once
// A named pipe in place of a stored file, and a way to run a read of it that a test can always
// end: a reader that waits on the pipe is given writers that close at once.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumatrove::test {

inline void MakeNamedPipe(const std::filesystem::path& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
}

// Runs `read` and returns what it gives; a read still waiting after a generous bound is a
// failure, and is released so that the test ends.
template <class Read> auto ReadBesidePipe(const std::filesystem::path& pipe, Read read) {
    auto running = std::async(std::launch::async, read);
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read of " << pipe << " still waits";
        do {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        } while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    }
    return running.get();
}

} // namespace lumatrove::test
