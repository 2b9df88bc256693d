// Finding addresses in lines of text, and looking them up in a set quickly.
#pragma once

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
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
  std::vector<Interval> intervals_;  // the set's, ascending
  // starts_[b] is the first interval that ends at or above bucket b's first address.
  std::unique_ptr<std::uint32_t[]> starts_;
};

inline FastSet::FastSet(const AddressSet& set)
    : intervals_(set.intervals().begin(), set.intervals().end()),
      starts_(std::make_unique_for_overwrite<std::uint32_t[]>(kBuckets + 1)) {
  std::size_t at = 0;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    const auto bucketFirst = static_cast<std::uint32_t>(bucket << 16U);
    while (at < intervals_.size() && intervals_[at].last.value() < bucketFirst) ++at;
    starts_[bucket] = static_cast<std::uint32_t>(at);
  }
  starts_[kBuckets] = static_cast<std::uint32_t>(intervals_.size());
}

inline bool FastSet::contains(Ipv4 address) const noexcept {
  const std::size_t bucket = address.value() >> 16U;
  // The intervals that may hold the address: from the first reaching this
  // bucket to the first reaching the next one (that one may start in this
  // bucket too, so it is included).
  const Interval* const begin = intervals_.data() + starts_[bucket];
  const Interval* const end =
      intervals_.data() + std::min<std::size_t>(starts_[bucket + 1] + 1, intervals_.size());
  const Interval* const after =
      std::upper_bound(begin, end, address,
                       [](Ipv4 value, const Interval& interval) { return value < interval.first; });
  return after != begin && address <= (after - 1)->last;
}

namespace scan {

[[nodiscard]] constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// isWordByte returns whether c belongs to a word a bad address may be part of.
[[nodiscard]] constexpr bool isWordByte(char c) noexcept {
  return isDigit(c) || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Attempt is one reading of an address at a place in a line.
struct Attempt {
  std::size_t end = 0;  // past the address read, when ok
  std::uint32_t value = 0;
  bool ok = false;
  bool pastDot = false;  // the reading failed after its first dot
  // Where a reading that failed before its first dot stopped: when that is
  // no digit, every reading starting later in the same digits stops there too.
  std::size_t stop = 0;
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
      if (digits == 0 || p == line.size() || line[p] != '.') {
        attempt.stop = p;
        return attempt;
      }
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

// forEachAddressByteByByte calls visit with each address written in the
// line, found as grepcidr finds them: a reading may start at any digit; a
// reading that fails before its first dot moves on by one byte, or to the
// end of its digits when no fourth digit follows the first three; one that
// fails after it skips the rest of its word (letters, digits and dots). It
// stops when visit returns true, and returns whether it did. This is the
// literal scan; forEachAddress shortcuts it.
template <class Visit>
bool forEachAddressByteByByte(std::string_view line, Visit&& visit) {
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
    } else if (attempt.stop < line.size() && scan::isDigit(line[attempt.stop])) {
      ++at;  // a fourth digit: a reading may start inside these digits
    } else {
      at = attempt.stop;
    }
  }
  return false;
}

// forEachAddress is forEachAddressByteByByte driven by the dots: every
// reading that gets anywhere crosses a dot, and the readings the byte scan
// starts before the digits just ahead of a dot all fail before it without
// moving anything. So it jumps from dot to dot (memchr), starting each
// reading at most three digits before the dot, where the byte scan would.
template <class Visit>
bool forEachAddress(std::string_view line, Visit&& visit) {
  std::size_t at = 0;
  while (at < line.size()) {
    const void* found = std::memchr(line.data() + at, '.', line.size() - at);
    if (found == nullptr) return false;
    const auto dot = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    std::size_t start = dot;
    while (start > at && dot - start < 3 && scan::isDigit(line[start - 1])) --start;
    if (start == dot) {
      at = dot + 1;  // no digit before this dot: nothing starts here
      continue;
    }
    const scan::Attempt attempt = scan::attemptAt(line, start);
    if (attempt.ok) {
      if (visit(Ipv4(attempt.value))) return true;
      at = attempt.end;
    } else {
      // From its digits to the dot, the reading cannot fail before the dot.
      at = start;
      while (at < line.size() && scan::isWordByte(line[at])) ++at;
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
