// EndDirectory: the module's answer to many IPv4 lookups in one large set.
//
// The set's index reads one 64-byte line a lookup, then compares its keys
// and, where they are cut short (a set of fewer than about 2^18 intervals,
// whose slices are wider than 2^16 addresses), settles the ties against the
// set's intervals: about 10 ns a lookup here even with all of it in the
// cache. The directory keeps the set's interval ends (each first address,
// and each one past a last) in order, as their low 16 bits, and for every
// /16 where its ends begin: 256 KiB and two bytes an end, so that for 10^5
// intervals it stays in the cache while a list of str streams past it. An
// address is in the set when an odd number of ends are at or below it:
// those before its /16, and those of its /16 not above its low bits, read
// in one compare of eight keys (a /16 of more ends is searched).

#pragma once

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::python {

class EndDirectory {
 public:
  // kLanes is how many keys one compare reads.
  static constexpr std::size_t kLanes = 8;

  // EndDirectory indexes set, of fewer than 2^31 intervals (so that the
  // number of an end fits 32 bits), in O(n + 2^16). Throws std::bad_alloc
  // only.
  // Example: EndDirectory(set).contains(Ipv4(10, 1, 2, 3)) is true for a
  // set holding 10.0.0.0/8.
  explicit EndDirectory(const AddressSet& set) : starts_((std::size_t{1} << 16U) + 1, 0) {
    lows_.reserve(2 * set.intervals().size() + kLanes);
    std::size_t block = 0;
    const auto add = [&](std::uint32_t end) {
      for (; block <= end >> 16U; ++block) {
        starts_[block] = static_cast<std::uint32_t>(lows_.size());
      }
      lows_.push_back(static_cast<std::uint16_t>(end));
    };
    for (const Interval interval : set.intervals()) {
      add(interval.first.value());
      // The end past 255.255.255.255 is past every address: no end at all.
      if (interval.last.value() != 0xFFFFFFFFU) add(interval.last.value() + 1);
    }
    for (; block < starts_.size(); ++block) {
      starts_[block] = static_cast<std::uint32_t>(lows_.size());
    }
    // Room for the last /16's compare to read eight keys.
    lows_.resize(lows_.size() + kLanes, 0xFFFFU);
  }

  // contains returns whether the set holds address.
  [[nodiscard]] bool contains(Ipv4 address) const noexcept {
    const std::uint32_t value = address.value();
    const std::uint32_t begin = starts_[value >> 16U];
    const std::uint32_t count = starts_[(value >> 16U) + 1] - begin;
    const auto low = static_cast<std::uint16_t>(value);
    const std::uint32_t below = count <= kLanes ? belowInLanes(&lows_[begin], count, low)
                                                : belowBySearch(&lows_[begin], count, low);
    return ((begin + below) & 1U) != 0;
  }

  // containsEach sets out[i] to contains(addresses[i]); out is as long as
  // addresses.
  void containsEach(std::span<const Ipv4> addresses, std::span<bool> out) const noexcept {
    for (std::size_t i = 0; i < addresses.size(); ++i) out[i] = contains(addresses[i]);
  }

  // belowInLanes returns how many of the first count (at most kLanes) keys,
  // which ascend, are at or below low; it reads kLanes keys, whatever the
  // ones past count hold. belowInLanesPortable is the same one key at a
  // time; the tests hold the two equal.
  [[nodiscard]] static std::uint32_t belowInLanes(const std::uint16_t* keys, std::uint32_t count,
                                                  std::uint16_t low) noexcept {
#if defined(__SSE2__)
    // Signed compares of the keys and low with their top bits flipped
    // order them as unsigned; the keys ascend, so the first one above low
    // is the count below it.
    const __m128i flip = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
    const __m128i lanes =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys)), flip);  // NOLINT
    const __m128i wanted = _mm_xor_si128(_mm_set1_epi16(static_cast<std::int16_t>(low)), flip);
    const auto above =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(lanes, wanted)));
    return static_cast<std::uint32_t>(
               std::countr_zero(above | (std::uint32_t{1} << (2 * count)))) >>
           1U;
#else
    return belowInLanesPortable(keys, count, low);
#endif
  }
  [[nodiscard]] static std::uint32_t belowInLanesPortable(const std::uint16_t* keys,
                                                          std::uint32_t count,
                                                          std::uint16_t low) noexcept {
    std::uint32_t below = 0;
    for (std::uint32_t i = 0; i < kLanes; ++i) {
      below += static_cast<std::uint32_t>(i < count && keys[i] <= low);
    }
    return below;
  }

 private:
  [[nodiscard]] static std::uint32_t belowBySearch(const std::uint16_t* keys, std::uint32_t count,
                                                   std::uint16_t low) noexcept {
    return static_cast<std::uint32_t>(std::upper_bound(keys, keys + count, low) - keys);
  }

  std::vector<std::uint32_t> starts_;  // for /16 h, where its ends begin in lows_
  std::vector<std::uint16_t> lows_;    // every end's low 16 bits, ascending
};

}  // namespace quarvel::python
