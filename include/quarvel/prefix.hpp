// quarvel/prefix.hpp: CIDR blocks and intervals of addresses of both families.
//
// This header holds `BasicPrefix<A>`, a CIDR block (a network address whose
// host bits are zero and a length), `BasicInterval<A>`, an inclusive
// first..last run of addresses, for A = Ipv4 (`Prefix`, `Interval`) and
// A = Ipv6 (`Prefix6`, `Interval6`), and what network engineers do with
// them: the subnets of a block as a lazy range, its supernet, the next and
// previous block, the smallest block covering many, the fewest blocks
// covering an interval, and one reader for every text form of an entry of
// an IPv4 address list. Both families share one code: only the width differs.
#pragma once

#include <quarvel/count.hpp>
#include <quarvel/internal/counting_iterator.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/internal/width.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>

#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>

namespace quarvel {

template <class A>
class BasicPrefix;
template <class A>
class BasicPrefixList;

namespace internal {
// PrefixAccess is the library's own door to the private parts of blocks and
// their lists (src/prefix_internal.hpp).
struct PrefixAccess;
// throwBadLength throws Error (NotAPrefix) for a prefix length off 0..width.
[[noreturn]] QUARVEL_API void throwBadLength(int length, int width);
}  // namespace internal

// BasicInterval is the addresses first to last, both included; first <= last.
// Intervals order by first, then last. It is a range of its addresses.
template <class A>
struct QUARVEL_API BasicInterval {
  using Address = A;
  // Count is the type of size(): std::uint64_t for IPv4, AddressCount for IPv6.
  using Count = internal::CountOf<A>;

  A first;
  A last;

  // size returns the number of addresses, 1 to 2^32 (2^128 for IPv6).
  [[nodiscard]] constexpr Count size() const noexcept {
    return internal::AddressTraits<A>::countOf(internal::bitsOf(first), internal::bitsOf(last));
  }
  // contains returns whether address lies in the interval.
  [[nodiscard]] constexpr bool contains(A address) const noexcept {
    return first <= address && address <= last;
  }
  // contains returns whether every address of other lies in the interval.
  [[nodiscard]] constexpr bool contains(BasicInterval other) const noexcept {
    return first <= other.first && other.last <= last;
  }
  // overlaps returns whether the two intervals share an address.
  [[nodiscard]] constexpr bool overlaps(BasicInterval other) const noexcept {
    return first <= other.last && other.first <= last;
  }

  // iterator yields the addresses first to last, ascending; the interval
  // may end at the top of the space.
  class iterator {
   public:
    using iterator_concept = std::bidirectional_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = A;
    using difference_type = std::ptrdiff_t;
    using reference = A;

    iterator() = default;
    [[nodiscard]] constexpr A operator*() const noexcept { return internal::addressOf<A>(at_); }
    constexpr iterator& operator++() noexcept {
      // One past the last address is the end, also at the top of the space.
      if (at_ == last_) {
        past_ = true;
      } else {
        ++at_;
      }
      return *this;
    }
    constexpr iterator operator++(int) noexcept {
      iterator old = *this;
      ++*this;
      return old;
    }
    constexpr iterator& operator--() noexcept {
      if (past_) {
        past_ = false;
      } else {
        --at_;
      }
      return *this;
    }
    constexpr iterator operator--(int) noexcept {
      iterator old = *this;
      --*this;
      return old;
    }
    friend constexpr bool operator==(const iterator&, const iterator&) noexcept = default;

   private:
    friend struct BasicInterval;
    constexpr iterator(internal::BitsOf<A> at, internal::BitsOf<A> last, bool past) noexcept
        : at_(at), last_(last), past_(past) {}
    internal::BitsOf<A> at_{};
    internal::BitsOf<A> last_{};
    bool past_ = true;
  };
  [[nodiscard]] constexpr iterator begin() const noexcept {
    return {internal::bitsOf(first), internal::bitsOf(last), false};
  }
  [[nodiscard]] constexpr iterator end() const noexcept {
    return {internal::bitsOf(last), internal::bitsOf(last), true};
  }

  friend constexpr bool operator==(BasicInterval, BasicInterval) noexcept = default;
  friend constexpr auto operator<=>(BasicInterval, BasicInterval) noexcept = default;
};

// BasicPrefix is a CIDR block: a network address with its host bits zero and
// a length from 0 to the width (32 or 128). BasicPrefix() is 0.0.0.0/0 or
// ::/0. Blocks order by network address, then length, so a block sorts just
// before its own subnets.
template <class A>
class QUARVEL_API BasicPrefix {
  using Bits = internal::BitsOf<A>;
  static constexpr int kWidth = internal::kWidthOf<A>;

 public:
  using Address = A;
  using Count = internal::CountOf<A>;
  // kMaxLength is the longest length: 32 for IPv4, 128 for IPv6.
  static constexpr int kMaxLength = kWidth;

  // BasicPrefix returns the whole address space.
  constexpr BasicPrefix() noexcept = default;

  // containing returns the block of the given length that holds address:
  // its host bits are cleared. Throws Error (NotAPrefix) unless
  // 0 <= length <= kMaxLength.
  // Example: Prefix::containing(Ipv4(10, 1, 2, 3), 8) is 10.0.0.0/8.
  [[nodiscard]] static constexpr BasicPrefix containing(A address, int length) {
    if (length < 0 || length > kWidth) internal::throwBadLength(length, kWidth);
    return {internal::addressOf<A>(internal::bitsOf(address) & internal::maskOf<A>(length)),
            length};
  }

  // network returns the first address of the block.
  [[nodiscard]] constexpr A network() const noexcept { return network_; }
  // length returns the number of leading bits the block fixes.
  [[nodiscard]] constexpr int length() const noexcept { return length_; }
  // mask returns the subnet mask of the block: length ones, then zeros.
  [[nodiscard]] constexpr A mask() const noexcept {
    return internal::addressOf<A>(internal::maskOf<A>(length_));
  }
  // last returns the last address of the block (for IPv4 its broadcast address).
  [[nodiscard]] constexpr A last() const noexcept {
    return internal::addressOf<A>(internal::bitsOf(network_) |
                                  static_cast<Bits>(~internal::maskOf<A>(length_)));
  }
  // size returns the number of addresses, 2^(width - length): exact, up to
  // 2^32 for IPv4 and 2^128 for IPv6.
  [[nodiscard]] constexpr Count size() const noexcept { return interval().size(); }
  // interval returns the block's addresses as an interval.
  [[nodiscard]] constexpr BasicInterval<A> interval() const noexcept { return {network_, last()}; }
  // contains returns whether address lies in the block.
  [[nodiscard]] constexpr bool contains(A address) const noexcept {
    return (internal::bitsOf(address) & internal::maskOf<A>(length_)) == internal::bitsOf(network_);
  }
  // contains returns whether every address of other lies in the block.
  [[nodiscard]] constexpr bool contains(BasicPrefix other) const noexcept {
    return other.length_ >= length_ && contains(other.network_);
  }
  // overlaps returns whether the blocks share an address: one holds the other.
  [[nodiscard]] constexpr bool overlaps(BasicPrefix other) const noexcept {
    return contains(other) || other.contains(*this);
  }
  // usableHosts returns the addresses a host may take. For IPv4 (RFC 3021):
  // a /32 its one address, a /31 both, any other block all but its first
  // and last. For IPv6, which has no broadcast address, every address of
  // the block, as Go and Python count them.
  // Example: parsePrefix("10.0.0.0/30").usableHosts() is 10.0.0.1-10.0.0.2.
  [[nodiscard]] constexpr BasicInterval<A> usableHosts() const noexcept {
    if constexpr (kWidth == 32) {
      if (length_ >= 31) return interval();
      return {internal::addressOf<A>(internal::bitsOf(network_) + 1),
              internal::addressOf<A>(internal::bitsOf(last()) - 1)};
    } else {
      return interval();
    }
  }

  friend constexpr bool operator==(BasicPrefix, BasicPrefix) noexcept = default;
  friend constexpr auto operator<=>(BasicPrefix, BasicPrefix) noexcept = default;

 private:
  friend struct internal::PrefixAccess;
  constexpr BasicPrefix(A network, int length) noexcept
      : network_(network), length_(static_cast<std::uint8_t>(length)) {}

  A network_;
  std::uint8_t length_ = 0;
};

// The IPv4 forms keep their names; the IPv6 ones add a 6.
using Prefix = BasicPrefix<Ipv4>;
using Interval = BasicInterval<Ipv4>;
using Prefix6 = BasicPrefix<Ipv6>;
using Interval6 = BasicInterval<Ipv6>;

// kMaxPrefixText is the longest text formatTo writes: "255.255.255.255/32".
inline constexpr std::size_t kMaxPrefixText = 18;
// formatTo writes "a.b.c.d/len" at out, which must have room for
// kMaxPrefixText, and returns the end of what it wrote.
QUARVEL_API char* formatTo(Prefix block, char* out) noexcept;
// toString returns the block as "a.b.c.d/len".
// Example: toString(Prefix::containing(Ipv4(10, 1, 2, 3), 8)) == "10.0.0.0/8".
[[nodiscard]] QUARVEL_API std::string toString(Prefix block);
// operator<< writes the block as "a.b.c.d/len".
QUARVEL_API std::ostream& operator<<(std::ostream& out, Prefix block);

// kMaxIntervalText is the longest text formatTo writes for an interval.
inline constexpr std::size_t kMaxIntervalText = 2 * kMaxIpv4Text + 1;
// formatTo writes "first-last" at out (just "first" for one address), which
// must have room for kMaxIntervalText, and returns the end of what it wrote.
QUARVEL_API char* formatTo(Interval interval, char* out) noexcept;
// toString returns the interval as "first-last", or "first" for one address.
// Example: toString(Interval{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 9)}) == "10.0.0.1-10.0.0.9".
[[nodiscard]] QUARVEL_API std::string toString(Interval interval);
// operator<< writes the interval as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, Interval interval);

// HostBits says what an entry "a.b.c.d/len" with host bits set stands for.
enum class HostBits {
  refuse,  // it is an error, as parsePrefix says
  allow,   // it stands for its whole block, as iprange and Python's strict=False read it
};

// parsePrefix returns the block "a.b.c.d/len" or "a.b.c.d/m.m.m.m" (a
// contiguous mask) names; the address and a mask are read in the given
// spelling. Throws Error: NotAPrefix for host bits set, as
// `not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8)`,
// for a bad length, as `not a prefix length: "/33" (0 to 32)`, for a bad
// or non-contiguous mask, as `not a prefix mask: "255.0.255.0" (its ones are
// not contiguous)`, and for a missing "/"; NotAnAddress, as parseIpv4
// throws it, for a bad address before the "/".
// Example: parsePrefix("192.168.0.0/255.255.0.0") is 192.168.0.0/16.
[[nodiscard]] QUARVEL_API Prefix parsePrefix(std::string_view text,
                                             Spelling spelling = Spelling::strict);
// tryParsePrefix returns the block text names, or nullopt where parsePrefix
// throws.
[[nodiscard]] QUARVEL_API std::optional<Prefix> tryParsePrefix(
    std::string_view text, Spelling spelling = Spelling::strict) noexcept;

// parsePrefix with HostBits::allow reads a block whose address has host
// bits set as the block that holds it (Python's strict=False); with
// HostBits::refuse it is parsePrefix above. Throws as parsePrefix does
// otherwise.
// Example: parsePrefix("10.1.2.3/8", Spelling::strict, HostBits::allow) is 10.0.0.0/8.
[[nodiscard]] QUARVEL_API Prefix parsePrefix(std::string_view text, Spelling spelling,
                                             HostBits hostBits);
// tryParsePrefix returns the block text names, or nullopt where parsePrefix
// with the same arguments throws.
[[nodiscard]] QUARVEL_API std::optional<Prefix> tryParsePrefix(std::string_view text,
                                                               Spelling spelling,
                                                               HostBits hostBits) noexcept;

// parseInterval returns the interval "a.b.c.d-e.f.g.h" or "a.b.c.d - e.f.g.h"
// names; spaces beside the dash are dropped. Throws Error (NotAnInterval)
// naming the text and the fault for no dash, a first address above the
// last, as `not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above
// 10.0.0.1)`, or a side left blank, as parseEntry does (`not a range:
// "10.0.0.1-" (no last address after the '-')`); NotAnAddress, as parseIpv4
// throws it, for a bad address.
// Example: parseInterval("10.0.0.1 - 10.0.0.9").size() == 9.
[[nodiscard]] QUARVEL_API Interval parseInterval(std::string_view text,
                                                 Spelling spelling = Spelling::strict);
// tryParseInterval returns the interval text names, or nullopt where
// parseInterval throws.
[[nodiscard]] QUARVEL_API std::optional<Interval> tryParseInterval(
    std::string_view text, Spelling spelling = Spelling::strict) noexcept;

// EntryOptions tunes parseEntry.
struct EntryOptions {
  HostBits hostBits = HostBits::refuse;
};

// parseEntry reads one entry of an address list in any of its forms:
// "a.b.c.d", "a.b.c.d/len", "a.b.c.d/m.m.m.m", "a.b.c.d-e.f.g.h" or
// "a.b.c.d - e.f.g.h", and returns its addresses. Allocates nothing unless it
// throws. Throws Error (NotAnInterval) for a range missing an end, as
// `not a range: "-1.2.3.4" (no first address before the '-')`, else as
// parseIpv4, parsePrefix or parseInterval does for the form the text has
// (a "/" makes it a block, else a "-" an interval).
// Example: parseEntry("10.1.2.3/8", Spelling::strict, {HostBits::allow}) is
// 10.0.0.0-10.255.255.255.
[[nodiscard]] QUARVEL_API Interval parseEntry(std::string_view text,
                                              Spelling spelling = Spelling::strict,
                                              EntryOptions options = {});
// tryParseEntry returns the addresses of the entry, or nullopt where
// parseEntry throws.
[[nodiscard]] QUARVEL_API std::optional<Interval> tryParseEntry(
    std::string_view text, Spelling spelling = Spelling::strict,
    EntryOptions options = {}) noexcept;

// The IPv6 text forms: the address as parseIpv6 reads it and formatTo
// writes it (RFC 5952), a "/" and a decimal length 0 to 128 without leading
// zeros; an IPv6 block has no mask form.

// kMaxPrefix6Text is the longest text formatTo writes for an IPv6 block.
inline constexpr std::size_t kMaxPrefix6Text = kMaxIpv6Text + 4;
// formatTo writes "address/len" at out, which must have room for
// kMaxPrefix6Text, and returns the end of what it wrote.
QUARVEL_API char* formatTo(Prefix6 block, char* out) noexcept;
// toString returns the block as "address/len".
// Example: toString(parsePrefix6("2001:DB8::/32")) == "2001:db8::/32".
[[nodiscard]] QUARVEL_API std::string toString(Prefix6 block);
// operator<< writes the block as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, Prefix6 block);

// kMaxInterval6Text is the longest text formatTo writes for an IPv6 interval.
inline constexpr std::size_t kMaxInterval6Text = 2 * kMaxIpv6Text + 1;
// formatTo writes "first-last" at out (just "first" for one address), which
// must have room for kMaxInterval6Text, and returns the end of what it wrote.
QUARVEL_API char* formatTo(Interval6 interval, char* out) noexcept;
// toString returns the interval as "first-last", or "first" for one address.
// Example: toString(Interval6{Ipv6(0, 1), Ipv6(0, 9)}) == "::1-::9".
[[nodiscard]] QUARVEL_API std::string toString(Interval6 interval);
// operator<< writes the interval as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, Interval6 interval);

// parsePrefix6 returns the block "address/len" names. Throws Error:
// NotAPrefix for host bits set (unless hostBits allows them, and then the
// block holding the address), as `not a CIDR block: "2001:db8::1/32" (host
// bits set; the block is 2001:db8::/32)`, for a bad length, as `not a prefix
// length: "/129" (0 to 128)`, and for a missing "/"; NotAnAddress, as
// parseIpv6 throws it, for a bad address before the "/".
// Example: parsePrefix6("2001:db8::/32").size() == AddressCount::powerOfTwo(96).
[[nodiscard]] QUARVEL_API Prefix6 parsePrefix6(std::string_view text,
                                               HostBits hostBits = HostBits::refuse);
// tryParsePrefix6 returns the block text names, or nullopt where
// parsePrefix6 throws.
[[nodiscard]] QUARVEL_API std::optional<Prefix6> tryParsePrefix6(
    std::string_view text, HostBits hostBits = HostBits::refuse) noexcept;
// parseInterval6 returns the interval "first-last" or "first - last" names.
// Throws Error (NotAnInterval) for no dash, a first address above the
// last, as `not an address interval: "::9-::1" (::9 is above ::1)`, or a
// side left blank, as parseEntry6 does (`not a range: "-::1" (no first
// address before the '-')`); NotAnAddress, as parseIpv6 throws it, for a
// bad address.
// Example: parseInterval6("::1 - ::9").size() == AddressCount(9).
[[nodiscard]] QUARVEL_API Interval6 parseInterval6(std::string_view text);
// tryParseInterval6 returns the interval text names, or nullopt where
// parseInterval6 throws.
[[nodiscard]] QUARVEL_API std::optional<Interval6> tryParseInterval6(
    std::string_view text) noexcept;
// parseEntry6 reads one IPv6 entry of an address list: an address, a block
// or an interval, and returns its addresses; a "/" makes it a block, else a
// "-" an interval. Allocates nothing unless it throws; throws Error
// (NotAnInterval) for a range missing an end, as parseEntry does, else as
// parseIpv6, parsePrefix6 or parseInterval6 does for the form the text has.
// Example: parseEntry6("2001:db8::1/32", {HostBits::allow}).first == parseIpv6("2001:db8::").
[[nodiscard]] QUARVEL_API Interval6 parseEntry6(std::string_view text, EntryOptions options = {});
// tryParseEntry6 returns the addresses of the entry, or nullopt where
// parseEntry6 throws.
[[nodiscard]] QUARVEL_API std::optional<Interval6> tryParseEntry6(
    std::string_view text, EntryOptions options = {}) noexcept;

// BasicPrefixRange is a lazy, sized, random-access view of consecutive
// blocks of one length, as subnets returns them. It holds three numbers,
// never the blocks: the /32s of 0.0.0.0/0 cost no memory.
template <class A>
class QUARVEL_API BasicPrefixRange {
  using Bits = internal::BitsOf<A>;

 public:
  // BlockAt makes the n-th block of the range: n blocks of the length
  // above base (the first block's network).
  struct BlockAt {
    Bits base = 0;
    int length = internal::kWidthOf<A>;
    [[nodiscard]] constexpr BasicPrefix<A> operator()(std::uint64_t n) const noexcept {
      // The step is below the width: a range of one /0 never steps.
      const auto shift = static_cast<unsigned>(internal::kWidthOf<A> - length);
      Bits offset = 0;
      if constexpr (internal::kWidthOf<A> == 32) {
        offset = static_cast<Bits>(n << shift);  // n < 2^32 and shift <= 32
      } else if (shift < 128) {
        offset = Bits{n} << shift;
      }
      return BasicPrefix<A>::containing(internal::addressOf<A>(base | offset), length);
    }
  };
  // iterator yields the blocks of the range by value.
  using iterator = internal::CountingIterator<BlockAt>;
  using const_iterator = iterator;
  using value_type = BasicPrefix<A>;
  using size_type = std::uint64_t;

  // BasicPrefixRange returns the empty range.
  BasicPrefixRange() = default;

  // size returns the number of blocks: up to 2^32 for IPv4, below 2^63 for IPv6.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
  // empty returns whether the range holds no block.
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // operator[] returns the i-th block; i must be below size().
  [[nodiscard]] BasicPrefix<A> operator[](std::uint64_t i) const noexcept {
    return begin()[static_cast<std::int64_t>(i)];
  }
  // front returns the first block; the range must not be empty.
  [[nodiscard]] BasicPrefix<A> front() const noexcept { return *begin(); }
  // back returns the last block; the range must not be empty.
  [[nodiscard]] BasicPrefix<A> back() const noexcept { return *(end() - 1); }
  [[nodiscard]] iterator begin() const noexcept { return {0, BlockAt{base_, length_}}; }
  [[nodiscard]] iterator end() const noexcept { return {size_, BlockAt{base_, length_}}; }

 private:
  friend struct internal::PrefixAccess;
  BasicPrefixRange(Bits base, int length, std::uint64_t size) noexcept
      : base_(base), length_(length), size_(size) {}

  Bits base_ = 0;
  int length_ = internal::kWidthOf<A>;
  std::uint64_t size_ = 0;
};
using PrefixRange = BasicPrefixRange<Ipv4>;
using PrefixRange6 = BasicPrefixRange<Ipv6>;

// subnets returns the blocks of the given length inside block, in order, as
// a lazy range. Throws Error (NotAPrefix) unless
// block.length() <= length <= kMaxLength; for IPv6 also when there would
// be 2^63 blocks or more (length - block.length() above 62).
// Example: subnets(parsePrefix("10.0.0.0/24"), 26)[1] is 10.0.0.64/26.
template <class A>
[[nodiscard]] QUARVEL_API BasicPrefixRange<A> subnets(BasicPrefix<A> block, int length);

// supernet returns the block of the given length that holds block. Throws
// Error (NotAPrefix) unless 0 <= length <= block.length().
// Example: supernet(parsePrefix("10.1.2.0/24"), 16) is 10.1.0.0/16.
template <class A>
[[nodiscard]] QUARVEL_API BasicPrefix<A> supernet(BasicPrefix<A> block, int length);

// nextPrefix returns the block of the same length just above block, or
// nullopt for the last one (ending at the top of the space).
// Example: nextPrefix(parsePrefix("10.0.0.0/24")) is 10.0.1.0/24.
template <class A>
[[nodiscard]] constexpr std::optional<BasicPrefix<A>> nextPrefix(BasicPrefix<A> block) noexcept {
  const internal::BitsOf<A> last = internal::bitsOf(block.last());
  if (last == internal::kTopOf<A>) return std::nullopt;
  return BasicPrefix<A>::containing(internal::addressOf<A>(last + 1), block.length());
}
// previousPrefix returns the block of the same length just below block, or
// nullopt for the first one (starting at 0.0.0.0 or ::).
// Example: previousPrefix(parsePrefix("10.0.1.0/24")) is 10.0.0.0/24.
template <class A>
[[nodiscard]] constexpr std::optional<BasicPrefix<A>> previousPrefix(
    BasicPrefix<A> block) noexcept {
  const internal::BitsOf<A> network = internal::bitsOf(block.network());
  if (network == 0) return std::nullopt;
  return BasicPrefix<A>::containing(internal::addressOf<A>(network - 1), block.length());
}

// nextAddress returns the address just above address, or nullopt at the top
// of the space (255.255.255.255, ffff:...:ffff).
// Example: nextAddress(Ipv4(10, 0, 0, 255)) == Ipv4(10, 0, 1, 0).
template <internal::IsAddress A>
[[nodiscard]] constexpr std::optional<A> nextAddress(A address) noexcept {
  const internal::BitsOf<A> bits = internal::bitsOf(address);
  if (bits == internal::kTopOf<A>) return std::nullopt;
  return internal::addressOf<A>(bits + 1);
}
// previousAddress returns the address just below address, or nullopt at
// 0.0.0.0 and ::.
// Example: previousAddress(Ipv4(10, 0, 1, 0)) == Ipv4(10, 0, 0, 255).
template <internal::IsAddress A>
[[nodiscard]] constexpr std::optional<A> previousAddress(A address) noexcept {
  const internal::BitsOf<A> bits = internal::bitsOf(address);
  if (bits == 0) return std::nullopt;
  return internal::addressOf<A>(bits - 1);
}

// commonPrefix returns the smallest block holding both blocks.
// Example: commonPrefix(parsePrefix("10.0.0.0/24"), parsePrefix("10.0.3.0/24")) is 10.0.0.0/22.
template <class A>
[[nodiscard]] constexpr BasicPrefix<A> commonPrefix(BasicPrefix<A> a, BasicPrefix<A> b) noexcept {
  const int differing =
      internal::countlZero(internal::bitsOf(a.network()) ^ internal::bitsOf(b.network()));
  const int shorter = a.length() < b.length() ? a.length() : b.length();
  const int length = shorter < differing ? shorter : differing;
  return BasicPrefix<A>::containing(a.network(), length);
}

namespace internal {
// CommonFamily is the address type of the blocks or addresses a range of R
// yields, for commonPrefix.
template <class R>
using EntryReference = std::ranges::range_reference_t<R>;
template <class R>
struct CommonFamily {};
template <class R>
requires(std::convertible_to<EntryReference<R>, BasicPrefix<Ipv4>> ||
         std::convertible_to<EntryReference<R>, Ipv4>) struct CommonFamily<R> {
  using type = Ipv4;
};
template <class R>
requires(std::convertible_to<EntryReference<R>, BasicPrefix<Ipv6>> ||
         std::convertible_to<EntryReference<R>, Ipv6>) struct CommonFamily<R> {
  using type = Ipv6;
};
}  // namespace internal

// commonPrefix returns the smallest block holding every address or block of
// the range, or nullopt for an empty range. It is associative: the common
// prefix of partial results is the common prefix of the whole.
// Example: commonPrefix(std::vector{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 6)}) is 10.0.0.0/29.
template <std::ranges::input_range R, class A = typename internal::CommonFamily<R>::type>
[[nodiscard]] constexpr std::optional<BasicPrefix<A>> commonPrefix(R&& entries) {
  std::optional<BasicPrefix<A>> common;
  for (auto&& entry : entries) {
    BasicPrefix<A> block;
    if constexpr (std::convertible_to<internal::EntryReference<R>, BasicPrefix<A>>) {
      block = entry;
    } else {
      block = BasicPrefix<A>::containing(A(entry), internal::kWidthOf<A>);
    }
    common = common ? commonPrefix(*common, block) : block;
  }
  return common;
}

// kMaxPrefixesOf is the most blocks prefixesOf may return: 62 for IPv4,
// 254 for IPv6.
template <class A>
inline constexpr std::size_t kMaxPrefixesOf = 2 * static_cast<std::size_t>(internal::kWidthOf<A>) -
                                              2;
inline constexpr std::size_t kMaxPrefixesOfInterval = kMaxPrefixesOf<Ipv4>;

// BasicPrefixList is a small list of blocks held in place: at most
// kMaxPrefixesOf<A>, no heap. prefixesOf returns one.
template <class A>
class QUARVEL_API BasicPrefixList {
 public:
  using value_type = BasicPrefix<A>;
  using iterator = const BasicPrefix<A>*;
  using const_iterator = const BasicPrefix<A>*;

  // size returns the number of blocks, 1 to kMaxPrefixesOf<A>.
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] BasicPrefix<A> operator[](std::size_t i) const noexcept { return blocks_[i]; }
  [[nodiscard]] const BasicPrefix<A>* begin() const noexcept { return blocks_.data(); }
  [[nodiscard]] const BasicPrefix<A>* end() const noexcept { return blocks_.data() + size_; }

 private:
  friend struct internal::PrefixAccess;
  std::array<BasicPrefix<A>, kMaxPrefixesOf<A>> blocks_{};
  std::size_t size_ = 0;
};
using PrefixList = BasicPrefixList<Ipv4>;
using PrefixList6 = BasicPrefixList<Ipv6>;

// prefixesOf returns the fewest CIDR blocks that together hold exactly the
// interval's addresses, in ascending order: at most kMaxPrefixesOf<A>.
// Example: prefixesOf(parseInterval("10.0.0.1-10.0.0.6")) is 10.0.0.1/32,
// 10.0.0.2/31, 10.0.0.4/31, 10.0.0.6/32.
template <class A>
[[nodiscard]] QUARVEL_API BasicPrefixList<A> prefixesOf(BasicInterval<A> interval) noexcept;

// The heavy operations are compiled once in the library, for both families.
extern template QUARVEL_API PrefixRange subnets<Ipv4>(Prefix, int);
extern template QUARVEL_API PrefixRange6 subnets<Ipv6>(Prefix6, int);
extern template QUARVEL_API Prefix supernet<Ipv4>(Prefix, int);
extern template QUARVEL_API Prefix6 supernet<Ipv6>(Prefix6, int);
extern template QUARVEL_API PrefixList prefixesOf<Ipv4>(Interval) noexcept;
extern template QUARVEL_API PrefixList6 prefixesOf<Ipv6>(Interval6) noexcept;

// Overloads for each family, so that a braced interval or a value that
// converts to a block picks its family without naming it.
[[nodiscard]] inline PrefixRange subnets(Prefix block, int length) {
  return subnets<Ipv4>(block, length);
}
[[nodiscard]] inline PrefixRange6 subnets(Prefix6 block, int length) {
  return subnets<Ipv6>(block, length);
}
[[nodiscard]] inline Prefix supernet(Prefix block, int length) {
  return supernet<Ipv4>(block, length);
}
[[nodiscard]] inline Prefix6 supernet(Prefix6 block, int length) {
  return supernet<Ipv6>(block, length);
}
[[nodiscard]] inline PrefixList prefixesOf(Interval interval) noexcept {
  return prefixesOf<Ipv4>(interval);
}
[[nodiscard]] inline PrefixList6 prefixesOf(Interval6 interval) noexcept {
  return prefixesOf<Ipv6>(interval);
}

}  // namespace quarvel

template <class A>
struct std::hash<quarvel::BasicPrefix<A>> {
  std::size_t operator()(quarvel::BasicPrefix<A> block) const noexcept {
    return std::hash<A>{}(block.network()) * 31U + static_cast<std::size_t>(block.length());
  }
};

template <class A>
struct std::hash<quarvel::BasicInterval<A>> {
  std::size_t operator()(quarvel::BasicInterval<A> interval) const noexcept {
    return std::hash<A>{}(interval.first) * 0x9E3779B97F4A7C15ULL ^ std::hash<A>{}(interval.last);
  }
};
