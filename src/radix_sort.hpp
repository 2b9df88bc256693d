// The sorts of a set build and its sweep: entries in any order become the
// canonical intervals of their union. Private to the set module (and its
// tests and benchmarks); src/radix_sort.cpp has the why of each choice.
#pragma once

#include <quarvel/prefix.hpp>

#include <cstddef>
#include <span>

namespace quarvel::internal {

// SplitRoom is where the IPv4 sort splits a range too large for the cache:
// in place from a size on (the build's choice), or always into a twin
// array as large as the entries, or always in place.
enum class SplitRoom : unsigned char { bySize, twin, inPlace };

// radixSortByFirst sorts IPv4 intervals by first address (ties in any
// order). Throws std::bad_alloc for its scratch room before it moves
// anything, and then leaves the intervals as they were.
void radixSortByFirst(std::span<Interval> intervals, SplitRoom room = SplitRoom::bySize);
// bucketSortByFirst sorts IPv6 intervals by first address in place: one
// pass moves them to buckets by the bits just below the prefix all their
// first addresses share, and each bucket is sorted the same way.
void bucketSortByFirst(std::span<Interval6> intervals) noexcept;
// comparisonSortByFirst sorts intervals by first address with std::sort.
template <class A>
void comparisonSortByFirst(std::span<BasicInterval<A>> intervals) noexcept;
// sweep merges intervals sorted by first address that overlap or touch, in
// place, and returns how many remain: the first that many are canonical.
template <class A>
[[nodiscard]] std::size_t sweep(std::span<BasicInterval<A>> sorted) noexcept;
// sortAndSweep makes entries in any order canonical in place, as a sort
// and a sweep would, and returns how many intervals the first places now
// hold. Throws std::bad_alloc only, before it moves anything.
// Example: for {10.0.0.2, 10.0.0.0-10.0.0.1} it returns 1, and entries[0]
// is 10.0.0.0-10.0.0.2.
[[nodiscard]] std::size_t sortAndSweep(std::span<Interval> entries,
                                       SplitRoom room = SplitRoom::bySize);
[[nodiscard]] std::size_t sortAndSweep(std::span<Interval6> entries);

// The IPv4 forms, as the callers name them.
inline void comparisonSortByFirst(std::span<Interval> intervals) noexcept {
  comparisonSortByFirst<Ipv4>(intervals);
}
[[nodiscard]] inline std::size_t sweep(std::span<Interval> sorted) noexcept {
  return sweep<Ipv4>(sorted);
}

}  // namespace quarvel::internal
