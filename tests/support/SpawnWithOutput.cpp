/*
 * Starts a program with posix_spawn and hands back a pipe carrying its standard output.
 */
#include "SpawnWithOutput.h"

#include <spawn.h>
#include <stdexcept>
#include <unistd.h>

extern char** environ;

namespace lumatrove::test {

int SpawnWithOutput(std::vector<std::string> argv, bool ownGroup, pid_t& child) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child keeps only the write end, as its standard output; the parent closes its own copy
    // below, so a read sees the end once the child exits.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    // These pointers point into argv, the by-value copy, which lives until the call returns.
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const int rc = posix_spawn(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return out[0];
}

} // namespace lumatrove::test
