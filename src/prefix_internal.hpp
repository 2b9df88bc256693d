// Private helpers of the block module, shared with the set unit and the
// tests: the door to the private parts of blocks, and the largest block at
// a place.
#pragma once

#include <quarvel/prefix.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarvel::internal {

// intervalReadWork returns how many bytes the interval reader hands to the
// address reader for text: the tests hold it linear in the text's length.
// Example: intervalReadWork("1.2.3.4-1.2.3.5", Spelling::strict) == 14
[[nodiscard]] std::size_t intervalReadWork(std::string_view text, Spelling spelling) noexcept;

struct PrefixAccess {
  // trusted makes the block of a network whose host bits are known to be zero.
  template <class A>
  [[nodiscard]] static constexpr BasicPrefix<A> trusted(BitsOf<A> network, int length) noexcept {
    return {addressOf<A>(network), length};
  }
  template <class A>
  [[nodiscard]] static BasicPrefixRange<A> range(BitsOf<A> base, int length,
                                                 std::uint64_t size) noexcept {
    return {base, length, size};
  }
  template <class A>
  static void push(BasicPrefixList<A>& list, BasicPrefix<A> block) noexcept {
    list.blocks_[list.size_++] = block;
  }
};

// largestBlockAt returns the length of the largest block that starts at
// start and ends at or before last (start <= last): it is limited both by
// how aligned start is and by how many addresses remain.
template <class A>
[[nodiscard]] constexpr int largestBlockAt(BitsOf<A> start, BitsOf<A> last) noexcept {
  constexpr int kWidth = kWidthOf<A>;
  const int alignment = start == 0 ? kWidth : countrZero(start);
  // floor(log2(last - start + 1)), where the count may be 2^width.
  const BitsOf<A> span = last - start;
  const int room =
      span == kTopOf<A> ? kWidth : kWidth - 1 - countlZero(static_cast<BitsOf<A>>(span + 1));
  return kWidth - std::min(alignment, room);
}

}  // namespace quarvel::internal
