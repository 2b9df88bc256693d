// Private helpers of the block module, shared with the set unit and the
// tests.
#pragma once

#include <quarvel/prefix.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace quarvel::internal {

// largestBlockAt returns the length of the largest block that starts at
// start and ends at or before last (start <= last < 2^32): it is limited
// both by how aligned start is and by how many addresses remain.
[[nodiscard]] inline int largestBlockAt(std::uint64_t start, std::uint64_t last) noexcept {
  const int alignment = start == 0 ? 32 : std::countr_zero(start);
  // floor(log2(remaining)); never negative as start <= last, but kept so.
  const int room = std::max(static_cast<int>(std::bit_width(last - start + 1)) - 1, 0);
  return 32 - std::min(alignment, room);
}

}  // namespace quarvel::internal
