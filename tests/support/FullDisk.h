#pragma once
// A download target on a full disk: every write fails as the system reports ENOSPC.

#include "net/Streams.h"

#include <cerrno>
#include <system_error>

namespace lumatrove::test {

class TFullDisk : public TNetMemoryStream {
public:
    void Write(const void*, size_t) override {
        throw std::system_error(ENOSPC, std::generic_category(), "write");
    }
};

} // namespace lumatrove::test
