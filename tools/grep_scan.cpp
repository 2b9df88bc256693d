#include "grep_scan.hpp"

#include <algorithm>

namespace quarvel::cli {

FastSet::FastSet(const AddressSet& set)
    : starts_(std::make_unique_for_overwrite<std::uint32_t[]>(kBuckets + 1)) {
  const std::span<const Interval> intervals = set.intervals();
  firsts_.reserve(intervals.size());
  lasts_.reserve(intervals.size());
  for (const Interval interval : intervals) {
    firsts_.push_back(interval.first.value());
    lasts_.push_back(interval.last.value());
  }
  std::size_t at = 0;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    const auto bucketFirst = static_cast<std::uint32_t>(bucket << 16U);
    while (at < lasts_.size() && lasts_[at] < bucketFirst) ++at;
    starts_[bucket] = static_cast<std::uint32_t>(at);
  }
  starts_[kBuckets] = static_cast<std::uint32_t>(lasts_.size());
}

bool FastSet::contains(Ipv4 address) const noexcept {
  const std::uint32_t value = address.value();
  const std::size_t bucket = value >> 16U;
  // The intervals that may hold the address: from the first reaching this
  // bucket to the first reaching the next one (that one may start in this
  // bucket too, so it is included).
  const std::uint32_t low = starts_[bucket];
  const std::uint32_t high = std::min<std::uint32_t>(starts_[bucket + 1] + 1,
                                                     static_cast<std::uint32_t>(lasts_.size()));
  const auto* begin = firsts_.data() + low;
  const auto* end = firsts_.data() + high;
  const auto* after = std::upper_bound(begin, end, value);
  if (after == begin) return false;
  return lasts_[static_cast<std::size_t>(after - firsts_.data()) - 1] >= value;
}

}  // namespace quarvel::cli
