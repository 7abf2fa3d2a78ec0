#pragma once
// Many command exchanges in a row, optionally writing many lines ahead of their replies: the
// machinery shared by the SIZE and MDTM batch and the folder probes of a remote walk.

#include <cstddef>
#include <functional>
#include <string>

namespace lumatrove {

class TNetFTP;

// Writes `count` command lines, line k being lineOf(k), and hands each reply in turn to
// onReply(k) with the reply in session.LastReply; no reply code fails by itself. `pipelined`
// writes many lines before reading their replies; otherwise one line, one reply. When
// onReply throws, or a reply cannot be read, the replies already asked for are read and
// dropped first (while the connection lasts), so the next command gets its own reply; the
// first failure is the one passed on. A line holding CR, LF or NUL is refused with
// ENetUnsafeCommand when its turn comes, with nothing written behind it.
void ExchangeCommands(TNetFTP& session, size_t count, bool pipelined,
                      const std::function<std::string(size_t)>& lineOf,
                      const std::function<void(size_t)>& onReply);

} // namespace lumatrove
