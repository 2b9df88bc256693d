// Private helpers of the set module, shared with the tests and benchmarks:
// the two sorts a build may use, held equal by a test.
#pragma once

#include <quarvel/prefix.hpp>

#include <span>
#include <vector>

namespace quarvel::internal {

// radixSortByFirst sorts intervals by first address, least significant
// digit first, through a scratch buffer of the same size.
void radixSortByFirst(std::vector<Interval>& intervals);
// comparisonSortByFirst sorts intervals by first address with std::sort.
void comparisonSortByFirst(std::span<Interval> intervals) noexcept;
// sweep merges sorted intervals that overlap or touch, in place, and
// returns how many remain.
[[nodiscard]] std::size_t sweep(std::span<Interval> sorted) noexcept;

}  // namespace quarvel::internal
