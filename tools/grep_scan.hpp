// Finding addresses in lines of text as grepcidr finds them.
#pragma once

#include "characters.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarvel::cli {

namespace scan {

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

// attemptAt reads an address at `at`, which holds a digit: four parts of
// one to three digits each, no leading zero, at most 255; no letter, digit
// or dot right after it.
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
    if (!isDigit(line[at])) {
      ++at;
      continue;
    }
    const scan::Attempt attempt = scan::attemptAt(line, at);
    if (attempt.ok) {
      if (visit(Ipv4(attempt.value))) return true;
      at = attempt.end;
    } else if (attempt.pastDot) {
      while (at < line.size() && scan::isWordByte(line[at])) ++at;
    } else if (attempt.stop < line.size() && isDigit(line[attempt.stop])) {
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
    while (start > at && dot - start < 3 && isDigit(line[start - 1])) --start;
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
[[nodiscard]] inline Holding holdingOf(std::string_view line, const AddressSetIndex& set) {
  bool any = false;
  const bool inside = forEachAddress(line, [&](Ipv4 address) {
    any = true;
    return set.contains(address);
  });
  if (inside) return Holding::inside;
  return any ? Holding::outside : Holding::none;
}

}  // namespace quarvel::cli
