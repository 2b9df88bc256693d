// quarvel/set.hpp: sets of addresses of both families and their algebra.
//
// A BasicAddressSet<A> holds any set of addresses of one family as its
// canonical intervals: sorted, disjoint and never adjacent, so that two
// equal sets have equal intervals and compare equal. It costs one interval
// (8 bytes for IPv4; 32, and 8 more for its search, for IPv6) per run of
// addresses, never per address.
// A Builder takes addresses, blocks and intervals in any order and builds the
// set by one sort and one sweep; union, intersection, difference and
// complement are merge sweeps in linear time. Because union is associative
// and commutative, sets built apart (on many threads or machines) unite to
// the set one build of everything gives. `AddressSet` is the IPv4 set,
// `AddressSet6` the IPv6 one, and `IpSet` holds one of each.
#pragma once

#include <quarvel/address.hpp>
#include <quarvel/count.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/internal/width.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/prefix.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quarvel {

template <class A>
class BasicAddressSet;

namespace internal {
// SetAccess is the library's own door to the private parts of sets
// (src/set.cpp).
struct SetAccess;
// IndexSlice is one slice of an index, a cache line: the number of the
// set's interval ends below the slice, how many fall in it, and the first
// 28 of those as 16-bit keys (the bits of the end just below the slice's
// own), biased to compare as signed numbers; unused keys are the least.
struct alignas(64) IndexSlice {
  static constexpr std::size_t kKeys = 28;
  std::uint32_t below = 0;
  std::uint32_t count = 0;
  std::array<std::int16_t, kKeys> keys{};
};
// EndDirectory is the IPv4 index's layout for sets of 4096 to 3 * 2^16
// intervals whose slices would be wider than 2^16 addresses
// (src/end_directory.hpp): every interval end's low 16 bits, ascending, and
// for each /16 where its ends begin in lows. Both are empty where the index
// keeps slices instead.
struct EndDirectory {
  std::vector<std::uint32_t> starts;
  std::vector<std::uint16_t> lows;
};
// IndexLayout is what an index is built as: what suits the set, or (for
// the tests and benchmarks that hold the two equal) one of them.
enum class IndexLayout : std::uint8_t { suited, slices, directory };
// NoHighs is the IPv4 set's search aid: none, and no bytes.
struct NoHighs {
  friend bool operator==(NoHighs, NoHighs) noexcept = default;
};
// Highs6 is the IPv6 set's search aid: the high half of each interval's
// last address, and, for a large set, for each top-16-bit block of the space
// the place of the first of those at or above the block (65,537 places, the
// last the number of intervals), so that a search covers one block's.
struct Highs6 {
  std::vector<std::uint64_t> highs;
  std::vector<std::uint32_t> starts;
  friend bool operator==(const Highs6&, const Highs6&) = default;
};
// HighsOf is the type of a set's search aid.
template <class A>
using HighsOf = std::conditional_t<kWidthOf<A> == 32, NoHighs, Highs6>;
// EntryRange is a range of what a builder B takes: addresses, blocks,
// intervals or sets. An interval is a range of its addresses, but it is
// taken whole, never address by address.
template <class R, class B>
concept EntryRange =
    std::ranges::input_range<R> && !std::same_as<std::remove_cvref_t<R>, Interval> &&
    !std::same_as<std::remove_cvref_t<R>, Interval6> &&
    requires(B & builder, std::ranges::range_reference_t<R> entry) {
  builder.add(entry);
};
}  // namespace internal

// BasicPrefixCover is the lazy range of the fewest CIDR blocks that hold
// exactly the addresses of a set, in ascending order, as prefixes() returns
// it. It reads the set's intervals as it goes and holds no block list; it is
// valid while the set lives and does not change.
template <class A>
class QUARVEL_API BasicPrefixCover {
 public:
  // iterator yields the blocks by value.
  class QUARVEL_API iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = BasicPrefix<A>;
    using difference_type = std::ptrdiff_t;
    using reference = BasicPrefix<A>;

    iterator() = default;

    [[nodiscard]] BasicPrefix<A> operator*() const noexcept { return block_; }
    iterator& operator++() noexcept {
      advance();
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator old = *this;
      advance();
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.at_ == b.at_ && (a.at_ == a.end_ || a.block_ == b.block_);
    }

   private:
    friend class BasicPrefixCover;
    iterator(const BasicInterval<A>* at, const BasicInterval<A>* end) noexcept;
    // advance steps to the next block, of this interval or the next one.
    void advance() noexcept;
    // settle makes block_ the largest block that starts at start and stays
    // in the interval at_.
    void settle(internal::BitsOf<A> start) noexcept;

    const BasicInterval<A>* at_ = nullptr;
    const BasicInterval<A>* end_ = nullptr;
    BasicPrefix<A> block_;
  };
  using const_iterator = iterator;
  using value_type = BasicPrefix<A>;

  [[nodiscard]] iterator begin() const noexcept {
    return {intervals_.data(), intervals_.data() + intervals_.size()};
  }
  [[nodiscard]] iterator end() const noexcept {
    return {intervals_.data() + intervals_.size(), intervals_.data() + intervals_.size()};
  }
  // empty returns whether the set is empty, so that no block follows.
  [[nodiscard]] bool empty() const noexcept { return intervals_.empty(); }

 private:
  friend struct internal::SetAccess;
  explicit BasicPrefixCover(std::span<const BasicInterval<A>> intervals) noexcept
      : intervals_(intervals) {}
  std::span<const BasicInterval<A>> intervals_;
};
using PrefixCover = BasicPrefixCover<Ipv4>;
using PrefixCover6 = BasicPrefixCover<Ipv6>;

// BasicAddressSet is a set of addresses of one family held as its canonical
// intervals. The empty set is BasicAddressSet(). Every const operation is
// safe from many threads at once.
template <class A>
class QUARVEL_API BasicAddressSet {
 public:
  using Address = A;
  using Prefix = BasicPrefix<A>;
  using Interval = BasicInterval<A>;
  // Count is the type of size(): std::uint64_t for IPv4, AddressCount for IPv6.
  using Count = internal::CountOf<A>;

  // Builder collects addresses, blocks, intervals and sets in any order and
  // with any overlap, and builds their union in O(n log n) for n entries.
  // Example: AddressSet::Builder b; b.add(Ipv4(10, 0, 0, 1)).add(Ipv4(10, 0, 0, 0));
  // b.build().intervals() is {10.0.0.0-10.0.0.1}.
  class Builder {
   public:
    Builder() = default;

    // reserve makes room for entries intervals without reallocating.
    // Throws std::bad_alloc only.
    void reserve(std::size_t entries);
    // size returns the number of intervals added since the last build.
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

    // add adds one address.
    Builder& add(A address) {
      entries_.push_back({address, address});
      return *this;
    }
    // add adds the addresses of a block.
    Builder& add(Prefix block) {
      entries_.push_back(block.interval());
      return *this;
    }
    // add adds the addresses of an interval; one whose first address is
    // above its last holds none and adds nothing.
    Builder& add(Interval interval) {
      if (interval.first <= interval.last) entries_.push_back(interval);
      return *this;
    }
    // add adds every address of a set.
    Builder& add(const BasicAddressSet& set) {
      entries_.insert(entries_.end(), set.intervals_.begin(), set.intervals_.end());
      return *this;
    }
    // addAll adds every address, block, interval or set of a range.
    template <std::ranges::input_range R>
    Builder& addAll(R&& entries) {
      if constexpr (std::ranges::sized_range<R>) reserve(size() + std::ranges::size(entries));
      for (auto&& entry : entries) add(entry);
      return *this;
    }

    // build returns the set of every address added, and leaves the builder
    // empty for reuse. Throws std::bad_alloc only, and then keeps every entry.
    [[nodiscard]] BasicAddressSet build();

   private:
    std::vector<Interval> entries_;
  };

  // BasicAddressSet returns the empty set.
  BasicAddressSet() = default;
  BasicAddressSet(const BasicAddressSet&) = default;
  BasicAddressSet& operator=(const BasicAddressSet&) = default;
  // A moved-from set is the empty set, and usable as any other.
  BasicAddressSet(BasicAddressSet&& other) noexcept
      : intervals_(std::exchange(other.intervals_, {})), highs_(std::exchange(other.highs_, {})) {}
  BasicAddressSet& operator=(BasicAddressSet&& other) noexcept {
    intervals_ = std::exchange(other.intervals_, {});
    highs_ = std::exchange(other.highs_, {});
    return *this;
  }
  ~BasicAddressSet() = default;
  // BasicAddressSet returns the set of the given intervals.
  // Example: AddressSet{Interval{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 9)}}.size() == 10.
  BasicAddressSet(std::initializer_list<Interval> intervals);
  // BasicAddressSet returns the set of the given blocks' addresses.
  BasicAddressSet(std::initializer_list<Prefix> blocks);
  // BasicAddressSet returns the set of the given addresses.
  BasicAddressSet(std::initializer_list<A> addresses);
  // BasicAddressSet returns the set of every address, block, interval or set
  // of a range, in any order.
  // Example: AddressSet(std::vector{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 2)}).size() == 2.
  template <internal::EntryRange<Builder> R>
  explicit BasicAddressSet(R&& entries) {  // NOLINT(bugprone-forwarding-reference-overload)
    Builder builder;
    builder.addAll(std::forward<R>(entries));
    *this = builder.build();
  }

  // all returns the set of every address of the family.
  [[nodiscard]] static BasicAddressSet all();

  // contains returns whether address is in the set, in O(log n). For many
  // lookups in a large set, BasicAddressSetIndex answers faster.
  [[nodiscard]] bool contains(A address) const noexcept;
  // contains returns whether every address of the block is in the set.
  [[nodiscard]] bool contains(Prefix block) const noexcept;
  // contains returns whether every address of the interval is in the set.
  [[nodiscard]] bool contains(Interval interval) const noexcept;
  // overlaps returns whether the interval shares an address with the set.
  [[nodiscard]] bool overlaps(Interval interval) const noexcept;
  // overlaps returns whether the two sets share an address, in
  // O(m log n) for the smaller set's m intervals.
  [[nodiscard]] bool overlaps(const BasicAddressSet& other) const noexcept;

  // size returns the exact number of addresses: up to 2^32 for IPv4, 2^128
  // for IPv6.
  [[nodiscard]] Count size() const noexcept;
  // empty returns whether the set holds no address.
  [[nodiscard]] bool empty() const noexcept { return intervals_.empty(); }
  // intervals returns the canonical intervals: ascending, disjoint, and with
  // a gap of at least one address between any two. The view is the set's
  // own memory: a temporary set has none to lend, so it is refused.
  [[nodiscard]] std::span<const Interval> intervals() const& noexcept { return intervals_; }
  std::span<const Interval> intervals() const&& = delete;
  // prefixes returns the fewest CIDR blocks that hold exactly the set's
  // addresses, ascending, as a lazy range over the intervals; refused on a
  // temporary set, whose intervals die with it.
  // Example: AddressSet{parseInterval("10.0.0.1-10.0.0.6")}.prefixes() yields
  // 10.0.0.1/32, 10.0.0.2/31, 10.0.0.4/31, 10.0.0.6/32.
  [[nodiscard]] BasicPrefixCover<A> prefixes() const& noexcept;
  BasicPrefixCover<A> prefixes() const&& = delete;

  friend bool operator==(const BasicAddressSet&, const BasicAddressSet&) = default;

 private:
  friend struct internal::SetAccess;

  std::vector<Interval> intervals_;
  // highs_ (IPv6 only) holds the high half of each interval's last
  // address: a lookup's binary search runs over these 8 bytes per interval,
  // as an IPv4 one runs over its 8-byte intervals, and reads one 32-byte
  // interval at the end. A set of 2^16 intervals or more also keeps where
  // each top-16-bit block's begin (256 KiB), and searches only the
  // address's block. The IPv4 set has no such member and stays 24 bytes.
  [[no_unique_address]] internal::HighsOf<A> highs_;
};
using AddressSet = BasicAddressSet<Ipv4>;
using AddressSet6 = BasicAddressSet<Ipv6>;

// unite returns the addresses in either set, in O(n + m).
// Example: unite(AddressSet{Ipv4(10, 0, 0, 1)}, AddressSet{Ipv4(10, 0, 0, 2)})
// is {10.0.0.1-10.0.0.2}.
template <class A>
[[nodiscard]] QUARVEL_API BasicAddressSet<A> unite(const BasicAddressSet<A>& a,
                                                   const BasicAddressSet<A>& b);
// intersect returns the addresses in both sets, in O(n + m).
template <class A>
[[nodiscard]] QUARVEL_API BasicAddressSet<A> intersect(const BasicAddressSet<A>& a,
                                                       const BasicAddressSet<A>& b);
// subtract returns the addresses of a that are not in b, in O(n + m).
// Example: subtract(AddressSet{parsePrefix("10.0.0.0/30")}, AddressSet{Ipv4(10, 0, 0, 1)})
// is {10.0.0.0, 10.0.0.2-10.0.0.3}.
template <class A>
[[nodiscard]] QUARVEL_API BasicAddressSet<A> subtract(const BasicAddressSet<A>& a,
                                                      const BasicAddressSet<A>& b);
// complement returns every address of the family not in the set, in O(n).
// Example: complement(AddressSet{}).size() == 1ULL << 32.
template <class A>
[[nodiscard]] QUARVEL_API BasicAddressSet<A> complement(const BasicAddressSet<A>& set);

// BasicAddressSetIndex answers contains for one set by reading about one
// cache line where the set's own binary search reads one per level below
// the cache: it splits the smallest block that holds the whole set into
// slices, about one for every eight to sixteen interval ends, and keeps
// each slice's ends as 16-bit keys in a 64-byte line of its own (8 to 16
// bytes an interval). A lookup counts the ends below the address on that
// line; the parity of the count says whether the address is in the set.
// It reads the set's intervals only where a key cannot tell (an end whose
// key equals the address's, or a slice of more than 28 ends); it is valid
// while the set lives and does not change, so an index of a temporary set
// is refused. An IPv4 set of 4096 to 3 * 2^16 intervals, whose slices
// would be wider than 2^16 addresses and their keys cut short, is indexed
// instead by the low 16 bits of its ends and where each /16's begin
// (256 KiB and 4 bytes an interval), which never reads the set.
// Example: AddressSetIndex(set).contains(parseIpv4("10.0.0.1")) ==
// set.contains(parseIpv4("10.0.0.1")).
template <class A>
class QUARVEL_API BasicAddressSetIndex {
 public:
  // BasicAddressSetIndex indexes set in O(n). Throws std::bad_alloc only.
  explicit BasicAddressSetIndex(const BasicAddressSet<A>& set);
  explicit BasicAddressSetIndex(const BasicAddressSet<A>&& set) = delete;

  // contains returns whether address is in the indexed set.
  [[nodiscard]] bool contains(A address) const noexcept;
  // containsEach sets out[i] to contains(addresses[i]) for every i, and is
  // faster than one contains per address on a set larger than the cache:
  // it looks up 16 addresses at a time, so that their memory reads overlap.
  // Throws std::invalid_argument when out is not as long as addresses.
  // Example: std::array<bool, 2> in{};
  // index.containsEach(std::array{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 2)}, in);
  void containsEach(std::span<const A> addresses, std::span<bool> out) const;

 private:
  friend struct internal::SetAccess;
  QUARVEL_LOCAL BasicAddressSetIndex(const BasicAddressSet<A>& set, internal::IndexLayout layout);
  std::span<const BasicInterval<A>> intervals_;
  // slices_ holds one line per slice, slice h being the addresses whose
  // (address - base_) >> shift_ is h; addresses outside the block of
  // length_ at base_ hold nothing.
  std::vector<internal::IndexSlice> slices_;
  internal::BitsOf<A> base_ = 0;
  internal::BitsOf<A> mask_ = 0;  // the block's prefix
  std::size_t lastEnd_ = 0;       // the number of the set's last interval end
  // A slice's offset in the block >> shift_ is its slice, and
  // (offset >> right_) << left_, cut to 16 bits, its key; the keys are
  // exact_ where they hold every bit below the slice's. high_ tells that
  // the block's prefix, the slice and the key all lie in an IPv6
  // address's high half.
  std::uint8_t shift_ = 0;
  std::uint8_t right_ = 0;
  std::uint8_t left_ = 0;
  bool exact_ = false;
  bool high_ = false;
  // directory_ is what IPv4 lookups read instead of slices_ when its lows
  // are not empty.
  internal::EndDirectory directory_;
};
using AddressSetIndex = BasicAddressSetIndex<Ipv4>;
using AddressSetIndex6 = BasicAddressSetIndex<Ipv6>;

// toString returns the set's intervals as "{a-b, c}" (an interval of one
// address as the address alone).
[[nodiscard]] QUARVEL_API std::string toString(const AddressSet& set);
// operator<< writes the set as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, const AddressSet& set);
// toString returns the IPv6 set's intervals as "{a-b, c}".
[[nodiscard]] QUARVEL_API std::string toString(const AddressSet6& set);
// operator<< writes the set as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, const AddressSet6& set);

// The set operators: | unites, & intersects, - subtracts, ^ keeps the
// addresses in exactly one set, ~ complements; each has its compound form.
// Example: (AddressSet{Ipv4(10, 0, 0, 1)} | AddressSet{Ipv4(10, 0, 0, 2)}).size() == 2.
template <class A>
[[nodiscard]] BasicAddressSet<A> operator|(const BasicAddressSet<A>& a,
                                           const BasicAddressSet<A>& b) {
  return unite(a, b);
}
template <class A>
[[nodiscard]] BasicAddressSet<A> operator&(const BasicAddressSet<A>& a,
                                           const BasicAddressSet<A>& b) {
  return intersect(a, b);
}
template <class A>
[[nodiscard]] BasicAddressSet<A> operator-(const BasicAddressSet<A>& a,
                                           const BasicAddressSet<A>& b) {
  return subtract(a, b);
}
template <class A>
[[nodiscard]] BasicAddressSet<A> operator^(const BasicAddressSet<A>& a,
                                           const BasicAddressSet<A>& b) {
  return unite(subtract(a, b), subtract(b, a));
}
template <class A>
[[nodiscard]] BasicAddressSet<A> operator~(const BasicAddressSet<A>& set) {
  return complement(set);
}
template <class A>
BasicAddressSet<A>& operator|=(BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  return a = unite(a, b);
}
template <class A>
BasicAddressSet<A>& operator&=(BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  return a = intersect(a, b);
}
template <class A>
BasicAddressSet<A>& operator-=(BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  return a = subtract(a, b);
}
template <class A>
BasicAddressSet<A>& operator^=(BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  return a = a ^ b;
}

// IpPrefix is a block of either family, as IpSet::prefixes yields them.
using IpPrefix = std::variant<Prefix, Prefix6>;

// IpPrefixCover is the lazy range of the fewest blocks of an IpSet: those
// of its IPv4 set, then those of its IPv6 set. It is valid while the set
// lives and does not change.
class IpPrefixCover {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = IpPrefix;
    using difference_type = std::ptrdiff_t;
    using reference = IpPrefix;

    iterator() = default;
    [[nodiscard]] IpPrefix operator*() const noexcept {
      if (v4_ != v4End_) return *v4_;
      return *v6_;
    }
    iterator& operator++() noexcept {
      if (v4_ != v4End_) {
        ++v4_;
      } else {
        ++v6_;
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator&, const iterator&) noexcept = default;

   private:
    friend class IpPrefixCover;
    iterator(PrefixCover::iterator v4, PrefixCover::iterator v4End,
             PrefixCover6::iterator v6) noexcept
        : v4_(v4), v4End_(v4End), v6_(v6) {}
    PrefixCover::iterator v4_;
    PrefixCover::iterator v4End_;
    PrefixCover6::iterator v6_;
  };
  using const_iterator = iterator;
  using value_type = IpPrefix;

  IpPrefixCover(PrefixCover v4, PrefixCover6 v6) noexcept : v4_(v4), v6_(v6) {}
  [[nodiscard]] iterator begin() const noexcept { return {v4_.begin(), v4_.end(), v6_.begin()}; }
  [[nodiscard]] iterator end() const noexcept { return {v4_.end(), v4_.end(), v6_.end()}; }
  [[nodiscard]] bool empty() const noexcept { return v4_.empty() && v6_.empty(); }

 private:
  PrefixCover v4_;
  PrefixCover6 v6_;
};

// IpSet is a set of addresses of both families: an AddressSet and an
// AddressSet6, with the same algebra applied to each. The families never
// mix: ::ffff:10.0.0.1 is in the IPv6 set only.
// Example: IpSet::Builder{}.add(Ipv4(10, 0, 0, 1)).add(Ipv6(0, 1)).build().prefixes()
// yields 10.0.0.1/32, then ::1/128.
class QUARVEL_API IpSet {
 public:
  // Builder collects entries of either family, in any order.
  class Builder {
   public:
    Builder& add(Ipv4 address) { return v4(address); }
    Builder& add(Ipv6 address) { return v6(address); }
    Builder& add(IpAddress address) {
      return address.isIpv4() ? v4(address.ipv4()) : v6(address.ipv6());
    }
    Builder& add(Prefix block) { return v4(block); }
    Builder& add(Prefix6 block) { return v6(block); }
    Builder& add(const IpPrefix& block) {
      return std::visit([this](auto b) -> Builder& { return add(b); }, block);
    }
    Builder& add(Interval interval) { return v4(interval); }
    Builder& add(Interval6 interval) { return v6(interval); }
    Builder& add(const AddressSet& set) { return v4(set); }
    Builder& add(const AddressSet6& set) { return v6(set); }
    Builder& add(const IpSet& set) { return v4(set.v4_).v6(set.v6_); }
    // addAll adds every entry of a range.
    template <std::ranges::input_range R>
    Builder& addAll(R&& entries) {
      for (auto&& entry : entries) add(entry);
      return *this;
    }
    // build returns the set of every address added and leaves the builder
    // empty. Throws std::bad_alloc only.
    [[nodiscard]] IpSet build() { return {v4_.build(), v6_.build()}; }

   private:
    template <class E>
    Builder& v4(const E& entry) {
      v4_.add(entry);
      return *this;
    }
    template <class E>
    Builder& v6(const E& entry) {
      v6_.add(entry);
      return *this;
    }
    AddressSet::Builder v4_;
    AddressSet6::Builder v6_;
  };

  // IpSet returns the empty set.
  IpSet() = default;
  // IpSet returns the set of both families' sets.
  IpSet(AddressSet v4, AddressSet6 v6) noexcept : v4_(std::move(v4)), v6_(std::move(v6)) {}
  // IpSet returns the set of one family's set.
  explicit IpSet(AddressSet v4) noexcept : v4_(std::move(v4)) {}
  explicit IpSet(AddressSet6 v6) noexcept : v6_(std::move(v6)) {}

  // all returns every address of both families.
  [[nodiscard]] static IpSet all() { return {AddressSet::all(), AddressSet6::all()}; }

  // ipv4 and ipv6 return the set of each family.
  [[nodiscard]] const AddressSet& ipv4() const& noexcept { return v4_; }
  [[nodiscard]] const AddressSet6& ipv6() const& noexcept { return v6_; }
  const AddressSet& ipv4() const&& = delete;
  const AddressSet6& ipv6() const&& = delete;

  [[nodiscard]] bool contains(Ipv4 address) const noexcept { return v4_.contains(address); }
  [[nodiscard]] bool contains(Ipv6 address) const noexcept { return v6_.contains(address); }
  [[nodiscard]] bool contains(IpAddress address) const noexcept {
    return address.isIpv4() ? v4_.contains(address.ipv4()) : v6_.contains(address.ipv6());
  }
  [[nodiscard]] bool contains(Prefix block) const noexcept { return v4_.contains(block); }
  [[nodiscard]] bool contains(Prefix6 block) const noexcept { return v6_.contains(block); }
  [[nodiscard]] bool contains(Interval interval) const noexcept { return v4_.contains(interval); }
  [[nodiscard]] bool contains(Interval6 interval) const noexcept { return v6_.contains(interval); }
  // overlaps returns whether the sets share an address.
  [[nodiscard]] bool overlaps(const IpSet& other) const noexcept {
    return v4_.overlaps(other.v4_) || v6_.overlaps(other.v6_);
  }
  [[nodiscard]] bool empty() const noexcept { return v4_.empty() && v6_.empty(); }
  // size returns the number of addresses of both families. Throws
  // std::overflow_error when it is above 2^128, which only a set holding
  // every IPv6 address and some IPv4 ones reaches.
  [[nodiscard]] AddressCount size() const { return AddressCount(v4_.size()) + v6_.size(); }
  // prefixes returns the fewest blocks of the set, IPv4 first.
  [[nodiscard]] IpPrefixCover prefixes() const& noexcept {
    return {v4_.prefixes(), v6_.prefixes()};
  }
  IpPrefixCover prefixes() const&& = delete;

  friend bool operator==(const IpSet&, const IpSet&) = default;

  // The algebra, family by family.
  [[nodiscard]] friend IpSet unite(const IpSet& a, const IpSet& b) {
    return {unite(a.v4_, b.v4_), unite(a.v6_, b.v6_)};
  }
  [[nodiscard]] friend IpSet intersect(const IpSet& a, const IpSet& b) {
    return {intersect(a.v4_, b.v4_), intersect(a.v6_, b.v6_)};
  }
  [[nodiscard]] friend IpSet subtract(const IpSet& a, const IpSet& b) {
    return {subtract(a.v4_, b.v4_), subtract(a.v6_, b.v6_)};
  }
  [[nodiscard]] friend IpSet complement(const IpSet& set) {
    return {complement(set.v4_), complement(set.v6_)};
  }
  [[nodiscard]] friend IpSet operator|(const IpSet& a, const IpSet& b) { return unite(a, b); }
  [[nodiscard]] friend IpSet operator&(const IpSet& a, const IpSet& b) { return intersect(a, b); }
  [[nodiscard]] friend IpSet operator-(const IpSet& a, const IpSet& b) { return subtract(a, b); }
  [[nodiscard]] friend IpSet operator^(const IpSet& a, const IpSet& b) {
    return {a.v4_ ^ b.v4_, a.v6_ ^ b.v6_};
  }
  [[nodiscard]] friend IpSet operator~(const IpSet& set) { return complement(set); }
  friend IpSet& operator|=(IpSet& a, const IpSet& b) { return a = a | b; }
  friend IpSet& operator&=(IpSet& a, const IpSet& b) { return a = a & b; }
  friend IpSet& operator-=(IpSet& a, const IpSet& b) { return a = a - b; }
  friend IpSet& operator^=(IpSet& a, const IpSet& b) { return a = a ^ b; }

 private:
  AddressSet v4_;
  AddressSet6 v6_;
};

// toString returns the set's intervals as the sets of each family write
// them, the IPv4 ones first, in one pair of braces; a mapped IPv6 address
// is written as one, with its dotted tail.
// Example: toString(IpSet::Builder{}.add(Ipv4(10, 0, 0, 1)).add(Ipv6(0, 1)).build())
// == "{10.0.0.1, ::1}".
[[nodiscard]] QUARVEL_API std::string toString(const IpSet& set);
// operator<< writes the set as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, const IpSet& set);

// The sets are compiled once in the library, for both families.
extern template class BasicPrefixCover<Ipv4>;
extern template class BasicPrefixCover<Ipv6>;
extern template class BasicAddressSet<Ipv4>;
extern template class BasicAddressSet<Ipv6>;
extern template class BasicAddressSetIndex<Ipv4>;
extern template class BasicAddressSetIndex<Ipv6>;
extern template QUARVEL_API AddressSet unite<Ipv4>(const AddressSet&, const AddressSet&);
extern template QUARVEL_API AddressSet6 unite<Ipv6>(const AddressSet6&, const AddressSet6&);
extern template QUARVEL_API AddressSet intersect<Ipv4>(const AddressSet&, const AddressSet&);
extern template QUARVEL_API AddressSet6 intersect<Ipv6>(const AddressSet6&, const AddressSet6&);
extern template QUARVEL_API AddressSet subtract<Ipv4>(const AddressSet&, const AddressSet&);
extern template QUARVEL_API AddressSet6 subtract<Ipv6>(const AddressSet6&, const AddressSet6&);
extern template QUARVEL_API AddressSet complement<Ipv4>(const AddressSet&);
extern template QUARVEL_API AddressSet6 complement<Ipv6>(const AddressSet6&);

}  // namespace quarvel
