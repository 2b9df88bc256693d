// The registry's classification table, reached by the tests and the
// benchmark to hold the segment lookup equal to the walk over the rows.
#pragma once

#include <quarvel/ipv4.hpp>

#include <cstdint>
#include <span>

namespace quarvel::internal {

// Kind holds the predicate bits a segment carries.
struct Kind {
  static constexpr std::uint16_t privateUse = 1U << 0U;
  static constexpr std::uint16_t sharedAddressSpace = 1U << 1U;
  static constexpr std::uint16_t loopback = 1U << 2U;
  static constexpr std::uint16_t linkLocal = 1U << 3U;
  static constexpr std::uint16_t documentation = 1U << 4U;
  static constexpr std::uint16_t benchmarking = 1U << 5U;
  static constexpr std::uint16_t reserved = 1U << 6U;
  static constexpr std::uint16_t unspecified = 1U << 7U;
  static constexpr std::uint16_t limitedBroadcast = 1U << 8U;
  // The bits read from the rows' names; the two below come otherwise.
  static constexpr std::uint16_t fromRows = (1U << 9U) - 1U;
  static constexpr std::uint16_t multicast = 1U << 9U;
  static constexpr std::uint16_t globallyReachable = 1U << 10U;
};

// Segment is what a run of addresses between two block edges answers: the
// index of its most specific row in specialPurposeRows() (255 for none)
// and its Kind bits.
struct Segment {
  std::uint8_t row = 0;
  std::uint16_t kinds = 0;

  friend constexpr bool operator==(Segment, Segment) noexcept = default;
};

// segmentOf returns the answers of the segment holding address (the fast
// path).
[[nodiscard]] Segment segmentOf(Ipv4 address) noexcept;
// literalSegmentOf returns the same answers found by walking every row.
[[nodiscard]] Segment literalSegmentOf(Ipv4 address) noexcept;
// segmentStarts returns the first address of every segment, ascending.
[[nodiscard]] std::span<const std::uint32_t> segmentStarts() noexcept;

}  // namespace quarvel::internal
