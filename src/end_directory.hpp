// The IPv4 index's directory of interval ends, its layout for mid-sized
// sets. The slices of an index of fewer than about 2^18 intervals are wider
// than 2^16 addresses, so their 16-bit keys are cut short and ties are
// settled against the set's intervals: about 10 ns a lookup even with all
// of it in the cache. The directory keeps every end (each first address,
// and each one past a last) as its low 16 bits, in order, and for every /16
// where its ends begin: 256 KiB and two bytes an end. An address is in the
// set when an odd number of ends are at or below it: those before its /16,
// and those of its /16 not above its low bits, read in one compare of
// eight keys (a /16 of more ends is searched). It is exact: no lookup
// reads the set.
#pragma once

#include <quarvel/set.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::internal {

// kDirectoryLanes is how many keys one compare reads.
inline constexpr std::size_t kDirectoryLanes = 8;

// directoryServes returns whether an IPv4 index of a set of `intervals`
// intervals, whose slice keys would be exact or not, is built as a
// directory: where the keys are cut short, from 4096 to 3 * 2^16 intervals.
// Example: directoryServes(100000, false) is true.
[[nodiscard]] bool directoryServes(std::size_t intervals, bool exactKeys) noexcept;

// buildDirectory returns the directory of the ends of canonical intervals
// in O(n + 2^16). Throws std::bad_alloc only.
// Example: buildDirectory(set.intervals()).lows.size() == 2 *
// set.intervals().size() + kDirectoryLanes for a set not reaching the top.
[[nodiscard]] EndDirectory buildDirectory(std::span<const Interval> intervals);

// belowInLanes returns how many of the first count (at most kDirectoryLanes)
// keys, which ascend, are at or below low; it reads kDirectoryLanes keys,
// whatever the ones past count hold. belowInLanesPortable is the same one
// key at a time; a test holds the two equal.
[[nodiscard]] inline std::uint32_t belowInLanesPortable(const std::uint16_t* keys,
                                                        std::uint32_t count,
                                                        std::uint16_t low) noexcept {
  std::uint32_t below = 0;
  for (std::uint32_t i = 0; i < kDirectoryLanes; ++i) {
    below += static_cast<std::uint32_t>(i < count && keys[i] <= low);
  }
  return below;
}
[[nodiscard]] inline std::uint32_t belowInLanes(const std::uint16_t* keys, std::uint32_t count,
                                                std::uint16_t low) noexcept {
#if defined(__SSE2__)
  // Signed compares of the keys and low with their top bits flipped order
  // them as unsigned; the keys ascend, so the first one above low is the
  // count below it.
  const __m128i flip = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
  const __m128i lanes =
      _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys)), flip);  // NOLINT
  const __m128i wanted = _mm_xor_si128(_mm_set1_epi16(static_cast<std::int16_t>(low)), flip);
  const auto above = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(lanes, wanted)));
  return static_cast<std::uint32_t>(std::countr_zero(above | (std::uint32_t{1} << (2 * count)))) >>
         1U;
#else
  return belowInLanesPortable(keys, count, low);
#endif
}

// directoryContains returns whether the set whose directory is held
// holds the address of value `value`.
[[nodiscard]] inline bool directoryContains(const std::uint32_t* starts, const std::uint16_t* lows,
                                            std::uint32_t value) noexcept {
  const std::uint32_t begin = starts[value >> 16U];
  const std::uint32_t count = starts[(value >> 16U) + 1] - begin;
  const auto low = static_cast<std::uint16_t>(value);
  const std::uint16_t* keys = lows + begin;
  const std::uint32_t below =
      count <= kDirectoryLanes
          ? belowInLanes(keys, count, low)
          : static_cast<std::uint32_t>(std::upper_bound(keys, keys + count, low) - keys);
  return ((begin + below) & 1U) != 0;
}

// indexAs returns the index of set built as layout, and usesDirectory
// whether an index reads a directory: the doors of the tests and
// benchmarks that hold the layouts equal (src/set.cpp).
[[nodiscard]] AddressSetIndex indexAs(const AddressSet& set, IndexLayout layout);
[[nodiscard]] bool usesDirectory(const AddressSetIndex& index) noexcept;

// directoryContainsEach sets out[i] to directoryContains of addresses[i];
// out is as long as addresses.
void directoryContainsEach(const EndDirectory& directory, std::span<const Ipv4> addresses,
                           std::span<bool> out) noexcept;

}  // namespace quarvel::internal
