// Private helpers of the set module, shared by its units, tests and
// benchmarks: the arithmetic of touching intervals, (radix_sort.hpp) the
// build's sorts and sweep, and the compare of an index slice's keys, whose
// SSE2 and portable forms a test holds equal.
#pragma once

#include <quarvel/count.hpp>
#include <quarvel/internal/width.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "radix_sort.hpp"  // IWYU pragma: export

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// An index slice seen as 32 lanes of 16 bits: the first four are its
// counts, the rest its keys.
constexpr unsigned kSliceHeaderLanes = 4;
constexpr std::uint32_t kSliceKeyLanes = ~((std::uint32_t{1} << kSliceHeaderLanes) - 1);

// SliceMasks has a bit for each key lane of a slice whose key is above,
// or equal to, a lookup's key.
struct SliceMasks {
  std::uint32_t above;
  std::uint32_t equal;
};

// sliceMasksPortable compares a slice's keys with key one by one.
[[nodiscard]] inline SliceMasks sliceMasksPortable(const IndexSlice& slice,
                                                   std::int16_t key) noexcept {
  SliceMasks masks{0, 0};
  for (std::size_t i = 0; i < IndexSlice::kKeys; ++i) {
    const std::uint32_t lane = std::uint32_t{1} << (i + kSliceHeaderLanes);
    masks.above |= slice.keys[i] > key ? lane : 0;
    masks.equal |= slice.keys[i] == key ? lane : 0;
  }
  return masks;
}

// sliceMasks compares a slice's keys with key: on x86 in four 8-lane
// compares of the line, elsewhere one by one.
[[nodiscard]] inline SliceMasks sliceMasks(const IndexSlice& slice, std::int16_t key) noexcept {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(key);
  const auto* line = reinterpret_cast<const __m128i*>(&slice);  // NOLINT: the line's lanes
  const __m128i a = _mm_load_si128(line);
  const __m128i b = _mm_load_si128(line + 1);
  const __m128i c = _mm_load_si128(line + 2);
  const __m128i d = _mm_load_si128(line + 3);
  // Packing two lanes' all-ones or zeros to bytes keeps them, one bit each.
  const auto bitsOf = [](__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
  };
  const std::uint32_t above =
      bitsOf(_mm_cmpgt_epi16(a, wanted), _mm_cmpgt_epi16(b, wanted)) |
      (bitsOf(_mm_cmpgt_epi16(c, wanted), _mm_cmpgt_epi16(d, wanted)) << 16U);
  const std::uint32_t equal =
      bitsOf(_mm_cmpeq_epi16(a, wanted), _mm_cmpeq_epi16(b, wanted)) |
      (bitsOf(_mm_cmpeq_epi16(c, wanted), _mm_cmpeq_epi16(d, wanted)) << 16U);
  return {above & kSliceKeyLanes, equal & kSliceKeyLanes};
#else
  return sliceMasksPortable(slice, key);
#endif
}

// An IPv6 set of kBlockStartsFrom intervals or more keeps, beside the high
// halves of its intervals' last addresses, where each top-16-bit block's
// begin: 256 KiB, small beside the 40 bytes an interval of such a set.
constexpr std::size_t kBlockStartsFrom = std::size_t{1} << 16;
constexpr unsigned kBlockShift = 48;
constexpr std::size_t kBlocks = std::size_t{1} << 16;

// blockStarts returns, for each block b of 0 to 2^16, the place of the
// first of the ascending highs whose top 16 bits are at or above b; the
// last is the number of highs. Throws std::bad_alloc only.
// Example: blockStarts({0x0001'0000'0000'0000}) is {0, 0, 1, 1, ..., 1}.
[[nodiscard]] inline std::vector<std::uint32_t> blockStarts(std::span<const std::uint64_t> highs) {
  std::vector<std::uint32_t> starts(kBlocks + 1);
  std::size_t i = 0;
  for (std::size_t block = 0; block <= kBlocks; ++block) {
    while (i < highs.size() && (highs[i] >> kBlockShift) < block) ++i;
    starts[block] = static_cast<std::uint32_t>(i);
  }
  return starts;
}

// hasBlockStarts returns whether set keeps its blocks' starts, and
// withBlockStarts and withoutBlockStarts the set with or without them
// whatever its size: the doors of the tests and benchmarks that hold the
// two searches equal (src/set.cpp).
[[nodiscard]] bool hasBlockStarts(const AddressSet6& set) noexcept;
[[nodiscard]] AddressSet6 withBlockStarts(AddressSet6 set);
[[nodiscard]] AddressSet6 withoutBlockStarts(AddressSet6 set) noexcept;

// parity returns the parity of the number of bits set, without the
// library call std::popcount becomes on baseline x86-64.
[[nodiscard]] inline std::uint32_t parity(std::uint32_t bits) noexcept {
  return static_cast<std::uint32_t>(__builtin_parity(bits));
}

}  // namespace quarvel::internal
