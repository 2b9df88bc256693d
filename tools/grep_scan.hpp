// Finding addresses in lines of text as grepcidr finds them.
#pragma once

#include "characters.hpp"
#include "dotted_quad.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::cli {

namespace scan {

// The classes of a byte the scans ask about, one table lookup each
// (a chain of comparisons costs a branch per class in the scans' loops).
inline constexpr unsigned kHex = 1U;    // a hex digit
inline constexpr unsigned kRun = 2U;    // a hex digit, ':' or '.'
inline constexpr unsigned kWord = 4U;   // a letter, a digit or '.'
inline constexpr unsigned kWord6 = 8U;  // a letter, a digit, '.' or ':'

inline constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> table{};
  const auto mark = [&](unsigned c, unsigned classes) {
    table[c] = static_cast<unsigned char>(table[c] | classes);
  };
  for (unsigned c = '0'; c <= '9'; ++c) mark(c, kHex | kRun | kWord | kWord6);
  for (unsigned c = 'a'; c <= 'z'; ++c) mark(c, kWord | kWord6 | (c <= 'f' ? kHex | kRun : 0U));
  for (unsigned c = 'A'; c <= 'Z'; ++c) mark(c, kWord | kWord6 | (c <= 'F' ? kHex | kRun : 0U));
  mark('.', kRun | kWord | kWord6);
  mark(':', kRun | kWord6);
  return table;
}();

[[nodiscard]] constexpr bool isClass(char c, unsigned classes) noexcept {
  return (kByteClass[static_cast<unsigned char>(c)] & classes) != 0;
}

// isWordByte returns whether c belongs to a word a bad address may be part of.
[[nodiscard]] constexpr bool isWordByte(char c) noexcept { return isClass(c, kWord); }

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

// attemptAtLiteral reads an address at `at`, which holds a digit: four
// parts of one to three digits each, no leading zero, at most 255; no
// letter, digit or dot right after it. It reads a byte at a time; attemptAt
// is the same reading, faster.
[[nodiscard]] inline Attempt attemptAtLiteral(std::string_view line, std::size_t at) noexcept {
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

// kQuadRoom is how many bytes from a reading's start the fast reading
// looks at: the longest address and the byte after it.
inline constexpr std::size_t kQuadRoom = 16;

// attemptAt is attemptAtLiteral, faster: where kQuadRoom bytes remain, the
// bytes are classified in one 16-byte compare, the text runs to the first
// byte that is neither a digit nor a dot, and the library's quad reader
// reads it (in a few vector steps where the processor has them). A good
// address is such a run, read as an ordinary quad with no leading zero,
// with no letter after it; any other text goes to attemptAtLiteral, so
// that a failed reading stops where the literal one does.
// Example: at the "1" of "from 10.0.0.1 port", ok with the value 0x0A000001
// and the end at the blank.
[[nodiscard]] inline Attempt attemptAt(std::string_view line, std::size_t at) noexcept {
#if defined(__SSE2__)
  if (line.size() - at < kQuadRoom) return attemptAtLiteral(line, at);
  const char* const p = line.data() + at;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  // A digit is a byte whose distance above '0' is at most 9, unsigned.
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(9)), shifted);
  const __m128i dots = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'));
  const auto run = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digits, dots)));
  // A good address and the byte after it fit in the 16 bytes compared, so
  // its run ends inside them (16 stands for a run through all of them).
  const auto end = static_cast<unsigned>(std::countr_zero(~run));
  if (end >= kQuadRoom) return attemptAtLiteral(line, at);
  const std::uint64_t packed = internal::parseOrdinaryQuadPacked(std::string_view(p, end));
  if ((packed & (internal::kOrdinary | internal::kLeadingZero)) != internal::kOrdinary ||
      isWordByte(p[end]))
    return attemptAtLiteral(line, at);
  Attempt attempt;
  attempt.ok = true;
  attempt.value = static_cast<std::uint32_t>(packed);
  attempt.end = at + end;
  attempt.pastDot = true;
  return attempt;
#else
  return attemptAtLiteral(line, at);
#endif
}

// isWordByte6 returns whether c belongs to a word a bad IPv6 address may be
// part of: a letter, a digit, a dot or a colon.
[[nodiscard]] constexpr bool isWordByte6(char c) noexcept { return isClass(c, kWord6); }

[[nodiscard]] constexpr bool isHexDigit(char c) noexcept { return isClass(c, kHex); }

// isRunByte returns whether c may stand in an IPv6 address text.
[[nodiscard]] constexpr bool isRunByte(char c) noexcept { return isClass(c, kRun); }

// kLongestIpv6 is the longest IPv6 text: six groups and a dotted quad.
inline constexpr std::size_t kLongestIpv6 = 45;

// kLookahead is how far past the start of a reading of either family the
// scan may look: the longest address and the byte after it fit.
inline constexpr std::size_t kLookahead = 64;

// Attempt6 is one reading of an IPv6 address at a place in a line.
struct Attempt6 {
  std::size_t end = 0;  // past the address read, when ok
  Ipv6 value;
  bool ok = false;
};

// startsPastColon returns whether a reading of an IPv6 address at `at` gets
// past its first colon: up to four hex digits then a colon, or "::" then a
// hex digit. Every other reading fails at once and the scan moves on by one.
[[nodiscard]] inline bool startsPastColon(std::string_view line, std::size_t at) noexcept {
  if (isHexDigit(line[at])) {
    std::size_t p = at;
    while (p < line.size() && p - at < 4 && isHexDigit(line[p])) ++p;
    return p < line.size() && line[p] == ':';
  }
  return at + 2 < line.size() && line[at] == ':' && line[at + 1] == ':' && isHexDigit(line[at + 2]);
}

// attempt6At reads the IPv6 address at `at`, where startsPastColon holds:
// the longest run of hex digits, colons and dots there, read by the
// library's IPv6 reader, and no letter right after it.
[[nodiscard]] inline Attempt6 attempt6At(std::string_view line, std::size_t at) noexcept {
  Attempt6 attempt;
  std::size_t q = at;
  const std::size_t longest = std::min(line.size(), at + kLongestIpv6 + 1);
  std::size_t colons = 0;
  bool gap = false;  // a "::" in the run
  for (; q < longest && isRunByte(line[q]); ++q) {
    if (line[q] != ':') continue;
    gap = gap || (q > at && line[q - 1] == ':');
    ++colons;
  }
  if (q - at > kLongestIpv6 || (q < line.size() && isWordByte(line[q]))) return attempt;
  // Without "::" an address has eight groups: seven colons, or six before
  // a dotted quad. A run with fewer (a time of day) is refused unread.
  if (!gap && colons < 6) return attempt;
  const std::optional<Ipv6> value = tryParseIpv6(line.substr(at, q - at));
  if (!value) return attempt;
  attempt.ok = true;
  attempt.end = q;
  attempt.value = *value;
  return attempt;
}

// visitAt calls visit with the address found and, when it takes one, the
// offset where the reading started (in the address's line, for a scan of
// many lines as one text).
template <class Visit, class A>
bool visitAt(Visit& visit, A address, std::size_t start) {
  if constexpr (std::is_invocable_v<Visit&, A, std::size_t>) {
    return visit(address, start);
  } else {
    return visit(address);
  }
}

}  // namespace scan

// Cursor is where the scan of one family stands in a line read in parts:
// the first byte not yet decided, and whether that byte is inside a word
// the scan is skipping. A whole line is scanned from Cursor{}.
struct Cursor {
  std::size_t at = 0;
  bool inWord = false;
  bool colons = false;  // the word skipped may hold colons (an IPv6 one)
};

// Part says whether a part of a line is its last: a scan of a part that is
// not stops before a reading that might need bytes beyond it, and leaves
// the cursor there.
enum class Part { last, more };

// forEachAddressByteByByte calls visit with each IPv4 address written in
// the line, found as grepcidr finds them: a reading may start at any digit;
// a reading that fails before its first dot moves on by one byte, or to the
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
    const scan::Attempt attempt = scan::attemptAtLiteral(line, at);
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

// forEachAddressInPart is forEachAddressByteByByte driven by the dots, over
// a part of a line from the cursor on: every reading that gets anywhere
// crosses a dot, and the readings the byte scan starts before the digits
// just ahead of a dot all fail before it without moving anything. So it
// jumps from dot to dot (memchr), starting each reading at most three
// digits before the dot, where the byte scan would.
template <class Visit>
bool forEachAddressInPart(std::string_view line, Part part, Cursor& cursor, Visit&& visit) {
  std::size_t at = cursor.at;
  if (cursor.inWord) {
    while (at < line.size() && scan::isWordByte(line[at])) ++at;
    if (at == line.size()) {
      cursor.at = at;  // still inside the word
      return false;
    }
  }
  cursor = {at, false};
  while (at < line.size()) {
    const void* found = std::memchr(line.data() + at, '.', line.size() - at);
    if (found == nullptr) break;
    const auto dot = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    // The digits before the dot, counted without a branch on their number.
    const auto digitAt = [&](std::size_t back) {
      return dot - at >= back && isDigit(line[dot - back]) ? std::size_t{1} : std::size_t{0};
    };
    const std::size_t one = digitAt(1);
    const std::size_t two = one & digitAt(2);
    const std::size_t start = dot - one - two - (two & digitAt(3));
    if (start == dot) {
      at = dot + 1;  // no digit before this dot: nothing starts here
      continue;
    }
    if (part == Part::more && line.size() - start < scan::kLookahead) {
      cursor.at = start;
      return false;
    }
    const scan::Attempt attempt = scan::attemptAt(line, start);
    if (attempt.ok) {
      if (scan::visitAt(visit, Ipv4(attempt.value), start)) return true;
      at = attempt.end;
    } else {
      // From its digits to the dot, the reading cannot fail before the dot.
      at = start;
      while (at < line.size() && scan::isWordByte(line[at])) ++at;
      if (at == line.size()) {
        cursor = {at, true};
        return false;
      }
    }
  }
  // The last digits may lead up to a dot in the next part.
  cursor.at = part == Part::more ? std::max(at, line.size() - std::min<std::size_t>(line.size(), 3))
                                 : line.size();
  return false;
}

// forEachAddress is forEachAddressInPart over a whole line.
template <class Visit>
bool forEachAddress(std::string_view line, Visit&& visit) {
  Cursor cursor;
  return forEachAddressInPart(line, Part::last, cursor, visit);
}

// forEachAddress6ByteByByte calls visit with each IPv6 address written in
// the line, found as grepcidr finds them: a reading may start at any hex
// digit or "::"; one that fails before its first colon (see
// scan::startsPastColon) moves on by one byte; one that gets past it reads
// the whole run of hex digits, colons and dots, which must be an address
// followed by no letter, and when it is not, skips the rest of its word
// (letters, digits, dots and colons). A zone ("%eth0") or a bracket ends
// the address. This is the literal scan; forEachAddress6 shortcuts it.
template <class Visit>
bool forEachAddress6ByteByByte(std::string_view line, Visit&& visit) {
  std::size_t at = 0;
  while (at < line.size()) {
    if (!scan::startsPastColon(line, at)) {
      ++at;
      continue;
    }
    const scan::Attempt6 attempt = scan::attempt6At(line, at);
    if (attempt.ok) {
      if (visit(attempt.value)) return true;
      at = attempt.end;
    } else {
      while (at < line.size() && scan::isWordByte6(line[at])) ++at;
    }
  }
  return false;
}

// forEachAddress6InPart is forEachAddress6ByteByByte driven by the colons,
// over a part of a line from the cursor on: a reading that gets past its
// first colon starts at most four hex digits before it, or at it, so the
// scan jumps from colon to colon (memchr).
template <class Visit>
bool forEachAddress6InPart(std::string_view line, Part part, Cursor& cursor, Visit&& visit) {
  std::size_t at = cursor.at;
  if (cursor.inWord) {
    while (at < line.size() && scan::isWordByte6(line[at])) ++at;
    if (at == line.size()) {
      cursor.at = at;  // still inside the word
      return false;
    }
  }
  cursor = {at, false};
  while (at < line.size()) {
    const void* found = std::memchr(line.data() + at, ':', line.size() - at);
    if (found == nullptr) break;
    const auto colon = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    std::size_t start = colon;
    while (start > at && colon - start < 4 && scan::isHexDigit(line[start - 1])) --start;
    if (part == Part::more && line.size() - start < scan::kLookahead) {
      cursor.at = start;
      return false;
    }
    if (!scan::startsPastColon(line, start)) {
      at = colon + 1;  // every reading from start to the colon fails at once
      continue;
    }
    const scan::Attempt6 attempt = scan::attempt6At(line, start);
    if (attempt.ok) {
      if (scan::visitAt(visit, attempt.value, start)) return true;
      at = attempt.end;
    } else {
      at = start;
      while (at < line.size() && scan::isWordByte6(line[at])) ++at;
      if (at == line.size()) {
        cursor = {at, true};
        return false;
      }
    }
  }
  // The last hex digits may lead up to a colon in the next part.
  cursor.at = part == Part::more ? std::max(at, line.size() - std::min<std::size_t>(line.size(), 4))
                                 : line.size();
  return false;
}

// forEachAddress6 is forEachAddress6InPart over a whole line.
template <class Visit>
bool forEachAddress6(std::string_view line, Visit&& visit) {
  Cursor cursor;
  return forEachAddress6InPart(line, Part::last, cursor, visit);
}

// forEachEitherAddressByteByByte calls visit with each address of either
// family written in the line, in one pass, as grepcidr finds them when its
// set holds both families: at each byte, an IPv6 reading that gets past
// its first colon is read as forEachAddress6ByteByByte reads it, else an
// IPv4 reading at a digit as forEachAddressByteByByte reads it (moving on
// by one byte where that fails before its dot). So the dotted quad of
// "::ffff:10.0.0.1" is part of the IPv6 address, and no IPv4 address.
template <class Visit4, class Visit6>
bool forEachEitherAddressByteByByte(std::string_view line, Visit4&& visit4, Visit6&& visit6) {
  std::size_t at = 0;
  while (at < line.size()) {
    if (scan::startsPastColon(line, at)) {
      const scan::Attempt6 attempt = scan::attempt6At(line, at);
      if (attempt.ok) {
        if (visit6(attempt.value)) return true;
        at = attempt.end;
      } else {
        while (at < line.size() && scan::isWordByte6(line[at])) ++at;
      }
    } else if (isDigit(line[at])) {
      const scan::Attempt attempt = scan::attemptAtLiteral(line, at);
      if (attempt.ok) {
        if (visit4(Ipv4(attempt.value))) return true;
        at = attempt.end;
      } else if (attempt.pastDot) {
        while (at < line.size() && scan::isWordByte(line[at])) ++at;
      } else {
        ++at;
      }
    } else {
      ++at;
    }
  }
  return false;
}

// forEachEitherAddressInPart is forEachEitherAddressByteByByte over a part
// of a line from the cursor on, driven by the dots and colons (the marks):
// every reading of either family that gets anywhere reaches one within its
// first five bytes, so from the cursor to four bytes before the next mark
// every reading fails at once.
template <class Visit4, class Visit6>
bool forEachEitherAddressInPart(std::string_view line, Part part, Cursor& cursor, Visit4&& visit4,
                                Visit6&& visit6) {
  std::size_t at = cursor.at;
  if (cursor.inWord) {
    const bool colons = cursor.colons;
    while (at < line.size() && (colons ? scan::isWordByte6(line[at]) : scan::isWordByte(line[at])))
      ++at;
    if (at == line.size()) {
      cursor.at = at;  // still inside the word
      return false;
    }
  }
  cursor = {at, false, false};
  // skipWord skips the word of a failed reading; returns false when it
  // runs to the end of the part.
  const auto skipWord = [&](bool colons) {
    while (at < line.size() && (colons ? scan::isWordByte6(line[at]) : scan::isWordByte(line[at])))
      ++at;
    if (at < line.size()) return true;
    cursor = {at, true, colons};
    return false;
  };
  // The next dot and the next colon from at on, each found by memchr and
  // looked for again only once the scan has passed it.
  const auto nextOf = [&](char c, std::size_t from) {
    const void* found = std::memchr(line.data() + from, c, line.size() - from);
    return found == nullptr
               ? line.size()
               : static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
  };
  std::size_t dot = nextOf('.', at);
  std::size_t colon = nextOf(':', at);
  while (at < line.size()) {
    if (dot < at) dot = nextOf('.', at);
    if (colon < at) colon = nextOf(':', at);
    const std::size_t mark = std::min(dot, colon);
    if (mark == line.size()) break;
    std::size_t start = mark;
    while (start > at && mark - start < 4 && scan::isHexDigit(line[start - 1])) --start;
    if (part == Part::more && line.size() - start < scan::kLookahead) {
      cursor.at = start;
      return false;
    }
    // The byte scan from start to the mark: the first reading that gets
    // past its first mark decides; the others fail at once.
    std::size_t next = mark + 1;
    for (std::size_t s = start; s <= mark; ++s) {
      if (scan::startsPastColon(line, s)) {
        const scan::Attempt6 attempt = scan::attempt6At(line, s);
        if (attempt.ok) {
          if (scan::visitAt(visit6, attempt.value, s)) return true;
          next = attempt.end;
        } else {
          at = s;
          if (!skipWord(true)) return false;
          next = at;
        }
        break;
      }
      if (isDigit(line[s])) {
        const scan::Attempt attempt = scan::attemptAt(line, s);
        if (attempt.ok) {
          if (scan::visitAt(visit4, Ipv4(attempt.value), s)) return true;
          next = attempt.end;
          break;
        }
        if (attempt.pastDot) {
          at = s;
          if (!skipWord(false)) return false;
          next = at;
          break;
        }
      }
    }
    at = next;
  }
  // The last hex digits may lead up to a mark in the next part.
  cursor.at = part == Part::more ? std::max(at, line.size() - std::min<std::size_t>(line.size(), 4))
                                 : line.size();
  return false;
}

// Holding is what a line holds: no address, only addresses outside the
// set, or an address of the set.
enum class Holding { none, outside, inside };

// GrepSet is the set grep selects by: the index of each family it looks
// for. As grepcidr, grep looks only for the families the set has: with an
// IPv4 set, a line of IPv6 addresses alone holds none, and the dotted quad
// of "::ffff:10.0.0.1" is an IPv4 address; with both, it is not.
struct GrepSet {
  const AddressSetIndex* v4 = nullptr;
  const AddressSetIndex6* v6 = nullptr;
};

// forEachAddressOf calls visit4 and visit6 with each address of the
// families the set has written in the whole text, in order, as LineScan
// reads them; each visit returns whether to stop, and may take the offset
// where its reading started as a second argument. No reading crosses a
// newline (no byte of an address, its word or its lookahead is one), so a
// text of many lines gives the addresses of each line in turn.
template <class Visit4, class Visit6>
void forEachAddressOf(std::string_view line, const GrepSet& set, Visit4&& visit4, Visit6&& visit6) {
  Cursor cursor;
  if (set.v4 != nullptr && set.v6 != nullptr) {
    (void)forEachEitherAddressInPart(line, Part::last, cursor, visit4, visit6);
  } else if (set.v4 != nullptr) {
    (void)forEachAddressInPart(line, Part::last, cursor, visit4);
  } else if (set.v6 != nullptr) {
    (void)forEachAddress6InPart(line, Part::last, cursor, visit6);
  }
}

// kBatchAddresses is how many addresses grep gathers from a block at most
// before it looks them up, so that its memory stays bounded however dense
// the addresses are; a line that holds more is decided by LineScan alone.
inline constexpr std::size_t kBatchAddresses = 4096;

// LineScan decides what a line holds, from its parts in order.
class LineScan {
 public:
  explicit LineScan(const GrepSet& set) noexcept : set_(&set) {}

  // scan reads a part of the line: the whole line, or the bytes from
  // keep() of the part before on, followed by more of the line.
  void scan(std::string_view part, Part which) {
    if (holding_ == Holding::inside) return;
    const auto visit4 = [this](Ipv4 address) { return seen(set_->v4->contains(address)); };
    const auto visit6 = [this](Ipv6 address) { return seen(set_->v6->contains(address)); };
    if (set_->v4 != nullptr && set_->v6 != nullptr) {
      (void)forEachEitherAddressInPart(part, which, v4_, visit4, visit6);
      return;
    }
    if (set_->v4 != nullptr && forEachAddressInPart(part, which, v4_, visit4)) return;
    if (set_->v6 != nullptr) (void)forEachAddress6InPart(part, which, v6_, visit6);
  }

  // keep returns the first byte of the part just scanned that the next
  // scan must see again, and moves the cursors to count from it.
  [[nodiscard]] std::size_t keep(std::size_t partSize) noexcept {
    if (holding_ == Holding::inside) return partSize;
    std::size_t from = partSize;
    if (set_->v4 != nullptr) from = std::min(from, v4_.at);
    // A scan of both families keeps its one cursor in v4_.
    if (set_->v6 != nullptr && set_->v4 == nullptr) from = std::min(from, v6_.at);
    v4_.at -= std::min(v4_.at, from);
    v6_.at -= std::min(v6_.at, from);
    return from;
  }

  [[nodiscard]] Holding holding() const noexcept { return holding_; }

 private:
  bool seen(bool inside) noexcept {
    holding_ = inside ? Holding::inside : Holding::outside;
    return inside;
  }

  const GrepSet* set_;
  Cursor v4_;
  Cursor v6_;
  Holding holding_ = Holding::none;
};

// holdingOf returns what the line holds.
[[nodiscard]] inline Holding holdingOf(std::string_view line, const GrepSet& set) {
  LineScan scan(set);
  scan.scan(line, Part::last);
  return scan.holding();
}

}  // namespace quarvel::cli
