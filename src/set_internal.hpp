// Private helpers of the set module, shared by its units, tests and
// benchmarks: the arithmetic of touching intervals, and (radix_sort.hpp)
// the build's sorts and sweep.
#pragma once

#include <quarvel/count.hpp>
#include <quarvel/internal/width.hpp>
#include <quarvel/prefix.hpp>

#include <cstdint>
#include <type_traits>

#include "radix_sort.hpp"  // IWYU pragma: export

namespace quarvel::internal {

// Wide is where an address and one past the top both fit: 64 bits for
// IPv4; IPv6 has no wider built-in type and checks the top instead.
template <class A>
using Wide = std::conditional_t<kWidthOf<A> == 32, std::uint64_t, Uint128>;
template <class A>
inline constexpr bool kHasWide = kWidthOf<A> == 32;

// touches returns whether an interval starting at first, after one ending at
// last, overlaps or is adjacent to it: first <= last + 1, without overflow.
template <class A>
[[nodiscard]] inline bool touches(Wide<A> last, Wide<A> first) noexcept {
  if constexpr (kHasWide<A>) {
    return first <= last + 1;
  } else {
    return first - static_cast<Wide<A>>(first != 0) <= last;
  }
}

}  // namespace quarvel::internal
