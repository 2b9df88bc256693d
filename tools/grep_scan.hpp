// Finding addresses in lines of text, and looking them up in a set quickly.
#pragma once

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

namespace scan {

[[nodiscard]] constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// isWordByte returns whether c belongs to a word a bad address may be part of.
[[nodiscard]] constexpr bool isWordByte(char c) noexcept {
  return isDigit(c) || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Attempt is one reading of an address at a place in a line.
struct Attempt {
  std::size_t end = 0;    // past the address read, when ok
  std::uint32_t value = 0;
  bool ok = false;
  bool pastDot = false;  // the reading failed after its first dot
};

// attemptAt reads an address at `at`, which holds a digit: each part one
// to three digits, no leading zero, at most 255; no letter, digit or dot
// right after it.
[[nodiscard]] inline Attempt attemptAt(std::string_view line, std::size_t at) noexcept {
  Attempt attempt;
  std::size_t p = at;
  for (int part = 0; part < 4; ++part) {
    const std::size_t start = p;
    std::uint32_t octet = 0;
    while (p < line.size() && p - start < 3 && isDigit(line[p])) {
      octet = octet * 10 + static_cast<std::uint32_t>(line[p] - '0');
      ++p;
    }
    const std::size_t digits = p - start;
    if (part < 3) {
      if (digits == 0 || p == line.size() || line[p] != '.') return attempt;
      ++p;
      attempt.pastDot = true;
    } else if (digits == 0 || (p < line.size() && isWordByte(line[p]))) {
      return attempt;
    }
    if (octet > 255 || (digits > 1 && line[start] == '0')) return attempt;
    attempt.value = (attempt.value << 8U) | octet;
  }
  attempt.ok = true;
  attempt.end = p;
  return attempt;
}

}  // namespace scan

// forEachAddress calls visit with each address written in the line, found
// as grepcidr finds them: a reading may start at any digit; a reading that
// fails before its first dot moves on by one byte, one that fails after it
// skips the rest of its word (letters, digits and dots). It stops when
// visit returns true, and returns whether it did.
template <class Visit>
bool forEachAddress(std::string_view line, Visit&& visit) {
  std::size_t at = 0;
  while (at < line.size()) {
    if (!scan::isDigit(line[at])) {
      ++at;
      continue;
    }
    const scan::Attempt attempt = scan::attemptAt(line, at);
    if (attempt.ok) {
      if (visit(Ipv4(attempt.value))) return true;
      at = attempt.end;
    } else if (attempt.pastDot) {
      while (at < line.size() && scan::isWordByte(line[at])) ++at;
    } else {
      ++at;
    }
  }
  return false;
}

// Holding is what a line holds: no address, only addresses outside the
// set, or an address of the set.
enum class Holding { none, outside, inside };

// holdingOf returns what the line holds.
[[nodiscard]] inline Holding holdingOf(std::string_view line, const FastSet& set) {
  bool any = false;
  const bool inside = forEachAddress(line, [&](Ipv4 address) {
    any = true;
    return set.contains(address);
  });
  if (inside) return Holding::inside;
  return any ? Holding::outside : Holding::none;
}

}  // namespace quarvel::cli
