#pragma once
// How many connections a queue run uses at once, as the user chooses it in the Preferences.

#include <algorithm>
#include <cstdint>

namespace lumatrove {

inline constexpr int MinTransferConnections = 1;
inline constexpr int MaxTransferConnections = 10;

// A stored number as a choice: one outside the range (a file edited by hand) is brought into
// it.
constexpr int TransferConnectionsFromNumber(int32_t number) {
    return std::clamp<int32_t>(number, MinTransferConnections, MaxTransferConnections);
}

} // namespace lumatrove
