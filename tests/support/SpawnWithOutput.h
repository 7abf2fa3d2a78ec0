#pragma once
// Starting a helper program (a server the tests talk to) with its standard output on a pipe,
// so that a test can wait for what it prints.

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumatrove::test {

// Starts `argv` (the first entry a full path) and returns the reading end of a pipe that
// carries its standard output; `child` receives its process id. With `ownGroup` it runs in a
// process group of its own, as a terminal starts a command, so that a signal to the group
// reaches everything it starts. Throws std::runtime_error when it cannot be started.
int SpawnWithOutput(std::vector<std::string> argv, bool ownGroup, pid_t& child);

} // namespace lumatrove::test
