#pragma once
// What SIZE and MDTM say about a file: the replies read into a size and a time, shared by the
// single queries and by the batch that asks for many names at once.

#include "DateTime.h"
#include "Reply.h"

#include <cstdint>

namespace lumatrove {

struct TNetRemoteFacts {
    int64_t Size = -1;     // -1: the server gave none
    TDateTime ModTime = 0; // 0: the server gave none
    bool operator==(const TNetRemoteFacts&) const = default;
};

// 213 4096 -> 4096; any other code, or no number after the first word, -> -1.
int64_t SizeFromReply(const TNetReplyFTP& reply);
// 213 20240229235959 -> that time (moved to local time unless `asGMT`); any other code -> 0.
// Throws EConvertError for a 213 whose time does not exist.
TDateTime ModTimeFromReply(const TNetReplyFTP& reply, bool asGMT);

} // namespace lumatrove
