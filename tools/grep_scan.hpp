// Finding addresses in lines of text, and looking them up in a set quickly.
#pragma once

#include "quad.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quarvel::cli {

// FastSet answers membership like AddressSet::contains, with the search
// narrowed first by the top 16 bits of the address: a log of millions of
// lines asks it once per address it holds.
class FastSet {
 public:
  explicit FastSet(const AddressSet& set);

  [[nodiscard]] bool contains(Ipv4 address) const noexcept;

 private:
  static constexpr std::size_t kBuckets = std::size_t{1} << 16U;
  std::vector<std::uint32_t> firsts_;  // each interval's first address, ascending
  std::vector<std::uint32_t> lasts_;
  // starts_[b] is the first interval that ends at or above bucket b's first address.
  std::unique_ptr<std::uint32_t[]> starts_;
};

inline FastSet::FastSet(const AddressSet& set)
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

inline bool FastSet::contains(Ipv4 address) const noexcept {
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

// forEachAddress calls visit with each address written in the line, as
// grepcidr finds them: a run of digits and dots that is, after any leading
// dots, exactly a strict dotted quad, and that no letter follows. It stops
// when visit returns true, and returns whether it did.
template <class Visit>
bool forEachAddress(std::string_view line, Visit&& visit) {
  const auto isRunByte = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t at = 0;
  const std::size_t size = line.size();
  while (at < size) {
    if (!isRunByte(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < size && isRunByte(line[at])) ++at;
    std::string_view run = line.substr(start, at - start);
    while (!run.empty() && run.front() == '.') run.remove_prefix(1);
    if (run.size() < 7 || run.size() > 15) continue;
    if (at < size && isLetter(line[at])) continue;
    if (const std::optional<Ipv4> address = readQuad(run)) {
      if (visit(*address)) return true;
    }
  }
  return false;
}

// holdsAddressOf returns whether the line holds an address of the set.
[[nodiscard]] inline bool holdsAddressOf(std::string_view line, const FastSet& set) {
  return forEachAddress(line, [&](Ipv4 address) { return set.contains(address); });
}

}  // namespace quarvel::cli
