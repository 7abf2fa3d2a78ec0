// Command exchanges written ahead of their replies, kept in step with the server whatever
// the replies hold.

#include "Pipeline.h"

#include "Errors.h"
#include "Session.h"
#include "net/SocketErrors.h"

#include <cerrno>
#include <deque>
#include <vector>

namespace lumatrove {

namespace {

// Commands written ahead of their replies. Enough to keep a server a round trip away busy;
// few and short enough that neither side can block on a full socket buffer: the lines in
// flight always fit into the buffers between us and the server, and their replies into ours,
// so the server never stops reading because it cannot write while we still write.
constexpr size_t WindowCommands = 256;
constexpr size_t WindowBytes = 16 * 1024;

} // namespace

void ExchangeCommands(TNetFTP& session, size_t count, bool pipelined,
                      const std::function<std::string(size_t)>& lineOf,
                      const std::function<void(size_t)>& onReply) {
    const size_t window = pipelined ? WindowCommands : 1;
    size_t sent = 0;
    size_t answered = 0;
    std::deque<size_t> lineBytes; // of the commands in flight, oldest first
    size_t bytesInFlight = 0;
    std::vector<std::string> chunk;

    // Refills the window once half of it has been answered, so lines go out in runs rather
    // than one send per reply.
    auto writeMore = [&] {
        chunk.clear();
        size_t bytes = bytesInFlight;
        for (size_t next = sent; next < count && next - answered < window; ++next) {
            std::string line = lineOf(next);
            const size_t size = line.size() + 2;
            // Nothing goes behind a line the command writer refuses: when its turn comes with
            // nothing in flight, it fails alone, as it does when asked for by itself.
            const bool first = next == answered;
            if (!first && (bytes + size > WindowBytes || !TNetFTP::IsSafeCommandLine(line)))
                break;
            bytes += size;
            chunk.push_back(std::move(line));
            if (!TNetFTP::IsSafeCommandLine(chunk.back()))
                break;
        }
        session.WriteCommands(chunk);
        for (const auto& line : chunk)
            lineBytes.push_back(line.size() + 2);
        bytesInFlight = bytes;
        sent += chunk.size();
    };

    // After a reply that cannot be taken in, the replies already asked for are read and
    // dropped, so the next command gets its own reply; the first failure is the one passed on.
    auto keepInStep = [&] {
        const TNetReplyFTP failed = session.LastReply;
        try {
            for (size_t left = sent - answered; left > 0; --left)
                session.ReadReply();
        } catch (const ENetException&) {
            // ReadReply has closed the connection: nothing is left to take out of step.
        }
        session.LastReply = failed;
    };

    while (answered < count) {
        // A write that fails closes the connection (the server may have part of a line), so
        // the replies still on their way are lost with it.
        if (sent < count && sent - answered <= window / 2)
            writeMore();
        // From here on this command's reply counts as read, also when reading it fails.
        const size_t k = answered++;
        bytesInFlight -= lineBytes.front();
        lineBytes.pop_front();
        try {
            session.ReadReply();
            onReply(k);
        } catch (const ENetReadTimeout&) {
            throw; // a server that stopped answering would only make us wait again
        } catch (const ENetSocketError& e) {
            // A server that closes while later commands of ours still sit unread in its socket
            // makes its system answer with a reset instead of an orderly close. It is the same
            // event as when asked one by one, and is reported the same way.
            if (e.LastError() != SocketErrorCode(ECONNRESET) || sent == answered)
                throw;
            throw ENetConnClosedGracefully();
        } catch (...) {
            if (session.IsConnected())
                keepInStep();
            throw;
        }
    }
}

} // namespace lumatrove
