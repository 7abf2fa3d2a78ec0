// Sizes and modification times: the SIZE and MDTM replies read into numbers and times, and the
// batch that asks for many names, optionally writing many commands ahead of their replies.

#include "RemoteFacts.h"

#include "Errors.h"
#include "Session.h"
#include "net/SocketErrors.h"

#include <cerrno>
#include <deque>

namespace lumatrove {

int64_t SizeFromReply(const TNetReplyFTP& reply) {
    // 213 4096
    if (reply.CodeValue() != 213)
        return -1;
    const std::string joined = reply.JoinedText();
    std::string_view text = TrimControl(joined);
    if (auto space = text.find(' '); space != std::string_view::npos)
        text.remove_prefix(space + 1);
    long long size = 0;
    if (!ParseDecimal(text, size, -9223372036854775807LL - 1, 9223372036854775807LL))
        return -1;
    return size;
}

TDateTime ModTimeFromReply(const TNetReplyFTP& reply, bool asGMT) {
    // 213 20240229235959
    if (reply.CodeValue() != 213)
        return 0;
    std::string_view text = reply.Text.empty() ? std::string_view() : reply.Text.front();
    TDateTime time = ParseModTime(TrimControl(text));
    return asGMT ? time : time + LocalUtcOffset();
}

namespace {

// Commands written ahead of their replies. Enough to keep a server a round trip away busy;
// few and short enough that neither side can block on a full socket buffer: the lines in
// flight always fit into the buffers between us and the server, and their replies into ours,
// so the server never stops reading because it cannot write while we still write.
constexpr size_t WindowCommands = 256;
constexpr size_t WindowBytes = 16 * 1024;

// Command k of the batch: SIZE and MDTM of each name, name after name.
std::string QueryLine(const std::vector<std::string>& names, size_t k) {
    return (k % 2 == 0 ? "SIZE " : "MDTM ") + names[k / 2];
}

} // namespace

std::vector<TNetRemoteFacts>
TNetFTP::GetRemoteSizesAndTimes(const std::vector<std::string>& names, bool asGMT, bool pipelined,
                                const std::function<void(size_t, const TNetRemoteFacts&)>& onEach) {
    std::vector<TNetRemoteFacts> facts(names.size());
    const size_t total = names.size() * 2;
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
        for (size_t next = sent; next < total && next - answered < window; ++next) {
            std::string line = QueryLine(names, next);
            const size_t size = line.size() + 2;
            // Nothing goes behind a line the command writer refuses: when its turn comes with
            // nothing in flight, it fails alone, as it does when asked for by itself.
            const bool first = next == answered;
            if (!first && (bytes + size > WindowBytes || !IsSafeCommandLine(line)))
                break;
            bytes += size;
            chunk.push_back(std::move(line));
            if (!IsSafeCommandLine(chunk.back()))
                break;
        }
        WriteCommands(chunk);
        for (const auto& line : chunk)
            lineBytes.push_back(line.size() + 2);
        bytesInFlight = bytes;
        sent += chunk.size();
    };

    // After a reply that cannot be taken in, the replies already asked for are read and
    // dropped, so the next command gets its own reply; the first failure is the one passed on.
    auto keepInStep = [&] {
        const TNetReplyFTP failed = LastReply;
        try {
            for (size_t left = sent - answered; left > 0; --left)
                ReadReply();
        } catch (const ENetException&) {
            // ReadReply has closed the connection: nothing is left to take out of step.
        }
        LastReply = failed;
    };

    while (answered < total) {
        // A write that fails closes the connection (the server may have part of a line), so
        // the replies still on their way are lost with it.
        if (sent < total && sent - answered <= window / 2)
            writeMore();
        // From here on this command's reply counts as read, also when reading it fails.
        const size_t k = answered++;
        bytesInFlight -= lineBytes.front();
        lineBytes.pop_front();
        try {
            ReadReply();
            auto& entry = facts[k / 2];
            if (k % 2 == 0) {
                entry.Size = SizeFromReply(LastReply);
            } else {
                entry.ModTime = ModTimeFromReply(LastReply, asGMT);
                if (onEach)
                    onEach(k / 2, entry);
            }
        } catch (const ENetReadTimeout&) {
            throw; // a server that stopped answering would only make us wait again
        } catch (const ENetSocketError& e) {
            // A server that closes while later commands of ours still sit unread in its socket
            // makes its system answer with a reset instead of an orderly close. It is the same
            // event as when asked name by name, and is reported the same way.
            if (e.LastError() != SocketErrorCode(ECONNRESET) || sent == answered)
                throw;
            throw ENetConnClosedGracefully();
        } catch (...) {
            if (IsConnected())
                keepInStep();
            throw;
        }
    }
    return facts;
}

} // namespace lumatrove
