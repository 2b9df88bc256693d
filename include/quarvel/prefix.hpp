// quarvel/prefix.hpp: CIDR blocks and intervals of addresses.
//
// This header holds `Prefix`, a CIDR block (a network address whose host
// bits are zero and a length), `Interval`, an inclusive first..last run of
// addresses, and what network engineers do with them: the subnets of a
// block as a lazy range, its supernet, the next and previous block, the
// smallest block covering many, the fewest blocks covering an interval, and
// one reader for every text form of an entry of an address list.
#pragma once

#include <quarvel/internal/counting_iterator.hpp>
#include <quarvel/ipv4.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>

namespace quarvel {

class Prefix;
class PrefixRange;
class PrefixList;

namespace internal {
struct PrefixAccess;
// throwBadLength throws Error (NotAPrefix) for a prefix length off 0..32.
[[noreturn]] void throwBadLength(int length);
}  // namespace internal

// Interval is the addresses first to last, both included; first <= last.
// Intervals order by first, then last.
struct Interval {
  Ipv4 first;
  Ipv4 last;

  // size returns the number of addresses, 1 to 2^32.
  [[nodiscard]] constexpr std::uint64_t size() const noexcept {
    return std::uint64_t{last.value()} - first.value() + 1;
  }
  // contains returns whether address lies in the interval.
  [[nodiscard]] constexpr bool contains(Ipv4 address) const noexcept {
    return first <= address && address <= last;
  }
  // contains returns whether every address of other lies in the interval.
  [[nodiscard]] constexpr bool contains(Interval other) const noexcept {
    return first <= other.first && other.last <= last;
  }
  // overlaps returns whether the two intervals share an address.
  [[nodiscard]] constexpr bool overlaps(Interval other) const noexcept {
    return first <= other.last && other.first <= last;
  }

  friend constexpr bool operator==(Interval, Interval) noexcept = default;
  friend constexpr auto operator<=>(Interval, Interval) noexcept = default;
};

// Prefix is a CIDR block: a network address with its host bits zero and a
// length from 0 to 32. Prefix() is 0.0.0.0/0. Blocks order by network
// address, then length, so a block sorts just before its own subnets.
class Prefix {
 public:
  // Prefix returns 0.0.0.0/0, the whole address space.
  constexpr Prefix() noexcept = default;

  // containing returns the block of the given length that holds address:
  // its host bits are cleared. Throws Error (NotAPrefix) unless
  // 0 <= length <= 32.
  // Example: Prefix::containing(Ipv4(10, 1, 2, 3), 8) is 10.0.0.0/8.
  [[nodiscard]] static constexpr Prefix containing(Ipv4 address, int length) {
    if (length < 0 || length > 32) internal::throwBadLength(length);
    return {Ipv4(address.value() & maskBits(length)), length};
  }

  // network returns the first address of the block.
  [[nodiscard]] constexpr Ipv4 network() const noexcept { return network_; }
  // length returns the number of leading bits the block fixes, 0 to 32.
  [[nodiscard]] constexpr int length() const noexcept { return length_; }
  // mask returns the subnet mask of the block: length ones, then zeros.
  [[nodiscard]] constexpr Ipv4 mask() const noexcept { return Ipv4(maskBits(length_)); }
  // last returns the last address of the block (its broadcast address).
  [[nodiscard]] constexpr Ipv4 last() const noexcept {
    return Ipv4(network_.value() | ~maskBits(length_));
  }
  // size returns the number of addresses, 2^(32 - length): 1 to 2^32.
  [[nodiscard]] constexpr std::uint64_t size() const noexcept {
    return std::uint64_t{1} << static_cast<unsigned>(32 - length_);
  }
  // interval returns the block's addresses as an interval.
  [[nodiscard]] constexpr Interval interval() const noexcept { return {network_, last()}; }
  // contains returns whether address lies in the block.
  [[nodiscard]] constexpr bool contains(Ipv4 address) const noexcept {
    return (address.value() & maskBits(length_)) == network_.value();
  }
  // contains returns whether every address of other lies in the block.
  [[nodiscard]] constexpr bool contains(Prefix other) const noexcept {
    return other.length_ >= length_ && contains(other.network_);
  }
  // overlaps returns whether the blocks share an address: one holds the other.
  [[nodiscard]] constexpr bool overlaps(Prefix other) const noexcept {
    return contains(other) || other.contains(*this);
  }
  // usableHosts returns the addresses a host may take (RFC 3021): a /32 its
  // one address, a /31 both, any other block all but its first and last.
  // Example: parsePrefix("10.0.0.0/30").usableHosts() is 10.0.0.1-10.0.0.2.
  [[nodiscard]] constexpr Interval usableHosts() const noexcept {
    if (length_ >= 31) return interval();
    return {Ipv4(network_.value() + 1), Ipv4(last().value() - 1)};
  }

  friend constexpr bool operator==(Prefix, Prefix) noexcept = default;
  friend constexpr auto operator<=>(Prefix, Prefix) noexcept = default;

 private:
  friend struct internal::PrefixAccess;
  constexpr Prefix(Ipv4 network, int length) noexcept
      : network_(network), length_(static_cast<std::uint8_t>(length)) {}

  [[nodiscard]] static constexpr std::uint32_t maskBits(int length) noexcept {
    return length == 0 ? 0U : ~std::uint32_t{0} << static_cast<unsigned>(32 - length);
  }

  Ipv4 network_;
  std::uint8_t length_ = 0;
};

namespace internal {
// PrefixAccess makes blocks whose network is known to have its host bits zero.
struct PrefixAccess {
  [[nodiscard]] static constexpr Prefix trusted(std::uint32_t network, int length) noexcept {
    return {Ipv4(network), length};
  }
};
}  // namespace internal

// kMaxPrefixText is the longest text formatTo writes: "255.255.255.255/32".
inline constexpr std::size_t kMaxPrefixText = 18;
// formatTo writes "a.b.c.d/len" at out, which must have room for
// kMaxPrefixText, and returns the end of what it wrote.
char* formatTo(Prefix block, char* out) noexcept;
// toString returns the block as "a.b.c.d/len".
// Example: toString(Prefix::containing(Ipv4(10, 1, 2, 3), 8)) == "10.0.0.0/8".
[[nodiscard]] std::string toString(Prefix block);
// operator<< writes the block as "a.b.c.d/len".
std::ostream& operator<<(std::ostream& out, Prefix block);

// kMaxIntervalText is the longest text formatTo writes for an interval.
inline constexpr std::size_t kMaxIntervalText = 2 * kMaxIpv4Text + 1;
// formatTo writes "first-last" at out (just "first" for one address), which
// must have room for kMaxIntervalText, and returns the end of what it wrote.
char* formatTo(Interval interval, char* out) noexcept;
// toString returns the interval as "first-last", or "first" for one address.
// Example: toString(Interval{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 9)}) == "10.0.0.1-10.0.0.9".
[[nodiscard]] std::string toString(Interval interval);
// operator<< writes the interval as toString does.
std::ostream& operator<<(std::ostream& out, Interval interval);

// parsePrefix returns the block "a.b.c.d/len" or "a.b.c.d/m.m.m.m" (a
// contiguous mask) names; the address and a mask are read in the given
// spelling. Throws Error: NotAPrefix for host bits set, as
// `not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8)`,
// for a bad length, as `not a prefix length: "/33" (0 to 32)`, for a bad
// or non-contiguous mask, as `not a prefix mask: "255.0.255.0" (its ones are
// not contiguous)`, and for a missing "/"; NotAnAddress, as parseIpv4
// throws it, for a bad address before the "/".
// Example: parsePrefix("192.168.0.0/255.255.0.0") is 192.168.0.0/16.
[[nodiscard]] Prefix parsePrefix(std::string_view text, Spelling spelling = Spelling::strict);
// tryParsePrefix returns the block text names, or nullopt where parsePrefix
// throws.
[[nodiscard]] std::optional<Prefix> tryParsePrefix(std::string_view text,
                                                   Spelling spelling = Spelling::strict) noexcept;

// parseInterval returns the interval "a.b.c.d-e.f.g.h" or "a.b.c.d - e.f.g.h"
// names; spaces beside the dash are dropped. Throws Error (NotAnInterval)
// naming the text and the fault for no dash or a first address above the
// last, as `not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above
// 10.0.0.1)`; NotAnAddress, as parseIpv4 throws it, for a bad address.
// Example: parseInterval("10.0.0.1 - 10.0.0.9").size() == 9.
[[nodiscard]] Interval parseInterval(std::string_view text, Spelling spelling = Spelling::strict);
// tryParseInterval returns the interval text names, or nullopt where
// parseInterval throws.
[[nodiscard]] std::optional<Interval> tryParseInterval(
    std::string_view text, Spelling spelling = Spelling::strict) noexcept;

// HostBits says what an entry "a.b.c.d/len" with host bits set stands for.
enum class HostBits {
  refuse,  // it is an error, as parsePrefix says
  allow,   // it stands for its whole block, as iprange and Python's strict=False read it
};

// EntryOptions tunes parseEntry.
struct EntryOptions {
  HostBits hostBits = HostBits::refuse;
};

// parseEntry reads one entry of an address list in any of its forms:
// "a.b.c.d", "a.b.c.d/len", "a.b.c.d/m.m.m.m", "a.b.c.d-e.f.g.h" or
// "a.b.c.d - e.f.g.h", and returns its addresses. Allocates nothing unless it
// throws. Throws Error as parseIpv4, parsePrefix or parseInterval does for
// the form the text has (a "/" makes it a block, else a "-" an interval).
// Example: parseEntry("10.1.2.3/8", Spelling::strict, {HostBits::allow}) is
// 10.0.0.0-10.255.255.255.
[[nodiscard]] Interval parseEntry(std::string_view text, Spelling spelling = Spelling::strict,
                                  EntryOptions options = {});
// tryParseEntry returns the addresses of the entry, or nullopt where
// parseEntry throws.
[[nodiscard]] std::optional<Interval> tryParseEntry(std::string_view text,
                                                    Spelling spelling = Spelling::strict,
                                                    EntryOptions options = {}) noexcept;

// PrefixRange is a lazy, sized, random-access view of consecutive blocks of
// one length, as subnets returns them. It holds three numbers, never the
// blocks: the /32s of 0.0.0.0/0 cost no memory.
class PrefixRange {
 public:
  // BlockAt makes the n-th block of the range: n blocks of the length
  // above base (the first block's network).
  struct BlockAt {
    std::uint32_t base = 0;
    int length = 32;
    [[nodiscard]] Prefix operator()(std::uint64_t n) const noexcept {
      return internal::PrefixAccess::trusted(
          static_cast<std::uint32_t>(n << static_cast<unsigned>(32 - length)) | base, length);
    }
  };
  // iterator yields the blocks of the range by value.
  using iterator = internal::CountingIterator<BlockAt>;
  using const_iterator = iterator;
  using value_type = Prefix;
  using size_type = std::uint64_t;

  // PrefixRange returns the empty range.
  PrefixRange() = default;

  // size returns the number of blocks, up to 2^32.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
  // empty returns whether the range holds no block.
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // operator[] returns the i-th block; i must be below size().
  [[nodiscard]] Prefix operator[](std::uint64_t i) const noexcept {
    return begin()[static_cast<std::int64_t>(i)];
  }
  // front returns the first block; the range must not be empty.
  [[nodiscard]] Prefix front() const noexcept { return *begin(); }
  // back returns the last block; the range must not be empty.
  [[nodiscard]] Prefix back() const noexcept { return *(end() - 1); }
  [[nodiscard]] iterator begin() const noexcept { return {0, BlockAt{base_, length_}}; }
  [[nodiscard]] iterator end() const noexcept { return {size_, BlockAt{base_, length_}}; }

 private:
  friend PrefixRange subnets(Prefix block, int length);
  PrefixRange(std::uint32_t base, int length, std::uint64_t size) noexcept
      : base_(base), length_(length), size_(size) {}

  std::uint32_t base_ = 0;
  int length_ = 32;
  std::uint64_t size_ = 0;
};

// subnets returns the blocks of the given length inside block, in order, as
// a lazy range. Throws Error (NotAPrefix) unless
// block.length() <= length <= 32.
// Example: subnets(parsePrefix("10.0.0.0/24"), 26)[1] is 10.0.0.64/26.
[[nodiscard]] PrefixRange subnets(Prefix block, int length);

// supernet returns the block of the given length that holds block. Throws
// Error (NotAPrefix) unless 0 <= length <= block.length().
// Example: supernet(parsePrefix("10.1.2.0/24"), 16) is 10.1.0.0/16.
[[nodiscard]] Prefix supernet(Prefix block, int length);

// nextPrefix returns the block of the same length just above block, or
// nullopt for the last one (ending at 255.255.255.255).
// Example: nextPrefix(parsePrefix("10.0.0.0/24")) is 10.0.1.0/24.
[[nodiscard]] constexpr std::optional<Prefix> nextPrefix(Prefix block) noexcept {
  if (block.last().value() == ~std::uint32_t{0}) return std::nullopt;
  return internal::PrefixAccess::trusted(block.last().value() + 1, block.length());
}
// previousPrefix returns the block of the same length just below block, or
// nullopt for the first one (starting at 0.0.0.0).
// Example: previousPrefix(parsePrefix("10.0.1.0/24")) is 10.0.0.0/24.
[[nodiscard]] constexpr std::optional<Prefix> previousPrefix(Prefix block) noexcept {
  if (block.network().value() == 0) return std::nullopt;
  return internal::PrefixAccess::trusted(
      static_cast<std::uint32_t>(block.network().value() - block.size()), block.length());
}

// commonPrefix returns the smallest block holding both blocks.
// Example: commonPrefix(parsePrefix("10.0.0.0/24"), parsePrefix("10.0.3.0/24")) is 10.0.0.0/22.
[[nodiscard]] constexpr Prefix commonPrefix(Prefix a, Prefix b) noexcept {
  const int differing = std::countl_zero(a.network().value() ^ b.network().value());
  const int length = std::min({a.length(), b.length(), differing});
  return Prefix::containing(a.network(), length);
}

// commonPrefix returns the smallest block holding every address or block of
// the range, or nullopt for an empty range. It is associative: the common
// prefix of partial results is the common prefix of the whole.
// Example: commonPrefix(std::vector{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 6)}) is 10.0.0.0/29.
template <std::ranges::input_range R>
requires(std::convertible_to<std::ranges::range_reference_t<R>, Prefix> ||
         std::convertible_to<std::ranges::range_reference_t<R>, Ipv4>)
    [[nodiscard]] constexpr std::optional<Prefix> commonPrefix(R&& entries) {
  std::optional<Prefix> common;
  for (auto&& entry : entries) {
    Prefix block;
    if constexpr (std::convertible_to<std::ranges::range_reference_t<R>, Prefix>) {
      block = entry;
    } else {
      block = internal::PrefixAccess::trusted(Ipv4(entry).value(), 32);
    }
    common = common ? commonPrefix(*common, block) : block;
  }
  return common;
}

// PrefixList is a small list of blocks held in place: at most
// kMaxPrefixesOfInterval, no heap. prefixesOf returns one.
inline constexpr std::size_t kMaxPrefixesOfInterval = 62;
class PrefixList {
 public:
  using value_type = Prefix;
  using iterator = const Prefix*;
  using const_iterator = const Prefix*;

  // size returns the number of blocks, 1 to kMaxPrefixesOfInterval.
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] Prefix operator[](std::size_t i) const noexcept { return blocks_[i]; }
  [[nodiscard]] const Prefix* begin() const noexcept { return blocks_.data(); }
  [[nodiscard]] const Prefix* end() const noexcept { return blocks_.data() + size_; }

 private:
  friend PrefixList prefixesOf(Interval interval) noexcept;
  std::array<Prefix, kMaxPrefixesOfInterval> blocks_{};
  std::size_t size_ = 0;
};

// prefixesOf returns the fewest CIDR blocks that together hold exactly the
// interval's addresses, in ascending order: at most 62.
// Example: prefixesOf(parseInterval("10.0.0.1-10.0.0.6")) is 10.0.0.1/32,
// 10.0.0.2/31, 10.0.0.4/31, 10.0.0.6/32.
[[nodiscard]] PrefixList prefixesOf(Interval interval) noexcept;

}  // namespace quarvel

template <>
struct std::hash<quarvel::Prefix> {
  std::size_t operator()(quarvel::Prefix block) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{block.network().value()} << 8U) |
                                      static_cast<std::uint64_t>(block.length()));
  }
};

template <>
struct std::hash<quarvel::Interval> {
  std::size_t operator()(quarvel::Interval interval) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{interval.first.value()} << 32U) |
                                      interval.last.value());
  }
};
