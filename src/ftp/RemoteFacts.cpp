// Sizes and modification times: the SIZE and MDTM replies read into numbers and times, and the
// batch that asks for many names, optionally writing many commands ahead of their replies.

#include "RemoteFacts.h"

#include "Errors.h"
#include "Pipeline.h"
#include "Session.h"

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

// Command k of the batch: SIZE and MDTM of each name, name after name.
std::string QueryLine(const std::vector<std::string>& names, size_t k) {
    return (k % 2 == 0 ? "SIZE " : "MDTM ") + names[k / 2];
}

} // namespace

std::vector<TNetRemoteFacts>
TNetFTP::GetRemoteSizesAndTimes(const std::vector<std::string>& names, bool asGMT, bool pipelined,
                                const std::function<void(size_t, const TNetRemoteFacts&)>& onEach) {
    std::vector<TNetRemoteFacts> facts(names.size());
    ExchangeCommands(
        *this, names.size() * 2, pipelined, [&](size_t k) { return QueryLine(names, k); },
        [&](size_t k) {
            auto& entry = facts[k / 2];
            if (k % 2 == 0) {
                entry.Size = SizeFromReply(LastReply);
            } else {
                entry.ModTime = ModTimeFromReply(LastReply, asGMT);
                if (onEach)
                    onEach(k / 2, entry);
            }
        });
    return facts;
}

} // namespace lumatrove
