// Private helpers of the set module, shared with the tests and benchmarks:
// the two sorts a build may use, held equal by a test, and the sweep.
#pragma once

#include <quarvel/prefix.hpp>

#include <span>
#include <vector>

namespace quarvel::internal {

// radixSortByFirst sorts IPv4 intervals by first address, least significant
// digit first, through a scratch buffer of the same size.
void radixSortByFirst(std::vector<Interval>& intervals);
// bucketSortByFirst sorts IPv6 intervals by first address in place: one
// pass moves them to buckets by the bits just below the prefix all their
// first addresses share, then each bucket is sorted by comparison.
void bucketSortByFirst(std::span<Interval6> intervals) noexcept;
// comparisonSortByFirst sorts intervals by first address with std::sort.
template <class A>
void comparisonSortByFirst(std::span<BasicInterval<A>> intervals) noexcept;
// sweep merges sorted intervals that overlap or touch, in place, and
// returns how many remain.
template <class A>
[[nodiscard]] std::size_t sweep(std::span<BasicInterval<A>> sorted) noexcept;

// The IPv4 forms, as the callers name them.
inline void comparisonSortByFirst(std::span<Interval> intervals) noexcept {
  comparisonSortByFirst<Ipv4>(intervals);
}
[[nodiscard]] inline std::size_t sweep(std::span<Interval> sorted) noexcept {
  return sweep<Ipv4>(sorted);
}

}  // namespace quarvel::internal
