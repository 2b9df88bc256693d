// quarvel/set.hpp: sets of IPv4 addresses and their algebra.
//
// An AddressSet holds any set of addresses as its canonical intervals:
// sorted, disjoint and never adjacent, so that two equal sets have equal
// intervals and compare equal. It costs 8 bytes per interval, never per
// address. A Builder takes addresses, blocks and intervals in any order and
// builds the set by one sort and one sweep; union, intersection, difference
// and complement are merge sweeps in linear time. Because union is
// associative and commutative, sets built apart (on many threads or
// machines) unite to the set one build of everything gives.
#pragma once

#include <quarvel/internal/export.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/prefix.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {

class AddressSet;

namespace internal {
struct SetAccess;
// EntryRange is a range of what a builder B takes: addresses, blocks,
// intervals or sets.
template <class R, class B>
concept EntryRange = std::ranges::input_range<R> &&
    requires(B& builder, std::ranges::range_reference_t<R> entry) {
  builder.add(entry);
};
}  // namespace internal

// PrefixCover is the lazy range of the fewest CIDR blocks that hold exactly
// the addresses of a set, in ascending order, as AddressSet::prefixes
// returns it. It reads the set's intervals as it goes and holds no block
// list; it is valid while the set lives and does not change.
class QUARVEL_API PrefixCover {
 public:
  // iterator yields the blocks by value.
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = Prefix;
    using difference_type = std::ptrdiff_t;
    using reference = Prefix;

    iterator() = default;

    [[nodiscard]] Prefix operator*() const noexcept { return block_; }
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
    friend class PrefixCover;
    iterator(const Interval* at, const Interval* end) noexcept;
    // advance steps to the next block, of this interval or the next one.
    void advance() noexcept;
    // settle makes block_ the largest block that starts at start and stays
    // in the interval at_.
    void settle(std::uint64_t start) noexcept;

    const Interval* at_ = nullptr;
    const Interval* end_ = nullptr;
    Prefix block_;
  };
  using const_iterator = iterator;
  using value_type = Prefix;

  [[nodiscard]] iterator begin() const noexcept {
    return {intervals_.data(), intervals_.data() + intervals_.size()};
  }
  [[nodiscard]] iterator end() const noexcept {
    return {intervals_.data() + intervals_.size(), intervals_.data() + intervals_.size()};
  }
  // empty returns whether the set is empty, so that no block follows.
  [[nodiscard]] bool empty() const noexcept { return intervals_.empty(); }

 private:
  friend class AddressSet;
  explicit PrefixCover(std::span<const Interval> intervals) noexcept : intervals_(intervals) {}
  std::span<const Interval> intervals_;
};

// AddressSet is a set of IPv4 addresses held as its canonical intervals.
// AddressSet() is the empty set. Every const operation is safe from many
// threads at once.
class QUARVEL_API AddressSet {
 public:
  // Builder collects addresses, blocks, intervals and sets in any order and
  // with any overlap, and builds their union in O(n log n) for n entries.
  // Example: AddressSet::Builder b; b.add(Ipv4(10, 0, 0, 1)); b.add(Ipv4(10, 0, 0, 0));
  // b.build().intervals() is {10.0.0.0-10.0.0.1}.
  class Builder {
   public:
    Builder() = default;

    // reserve makes room for entries intervals without reallocating.
    void reserve(std::size_t entries) { entries_.reserve(entries); }
    // size returns the number of intervals added since the last build.
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

    // add adds one address.
    Builder& add(Ipv4 address) {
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
    Builder& add(const AddressSet& set);
    // addAll adds every address, block, interval or set of a range.
    template <std::ranges::input_range R>
    Builder& addAll(R&& entries) {
      if constexpr (std::ranges::sized_range<R>) reserve(size() + std::ranges::size(entries));
      for (auto&& entry : entries) add(entry);
      return *this;
    }

    // build returns the set of every address added, and leaves the builder
    // empty for reuse. Throws std::bad_alloc only, and then keeps every entry.
    [[nodiscard]] AddressSet build();

   private:
    std::vector<Interval> entries_;
  };

  // AddressSet returns the empty set.
  AddressSet() = default;
  AddressSet(const AddressSet&) = default;
  AddressSet& operator=(const AddressSet&) = default;
  // A moved-from set is the empty set, and usable as any other.
  AddressSet(AddressSet&& other) noexcept : intervals_(std::exchange(other.intervals_, {})) {}
  AddressSet& operator=(AddressSet&& other) noexcept {
    intervals_ = std::exchange(other.intervals_, {});
    return *this;
  }
  ~AddressSet() = default;
  // AddressSet returns the set of the given intervals.
  // Example: AddressSet{Interval{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 9)}}.size() == 10.
  AddressSet(std::initializer_list<Interval> intervals);
  // AddressSet returns the set of the given blocks' addresses.
  AddressSet(std::initializer_list<Prefix> blocks);
  // AddressSet returns the set of the given addresses.
  AddressSet(std::initializer_list<Ipv4> addresses);
  // AddressSet returns the set of every address, block, interval or set of
  // a range, in any order.
  // Example: AddressSet(std::vector{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 2)}).size() == 2.
  template <internal::EntryRange<Builder> R>
  explicit AddressSet(R&& entries) {  // NOLINT(bugprone-forwarding-reference-overload)
    Builder builder;
    builder.addAll(std::forward<R>(entries));
    *this = builder.build();
  }

  // all returns the set of every address, 0.0.0.0 to 255.255.255.255.
  [[nodiscard]] static AddressSet all();

  // contains returns whether address is in the set, in O(log n).
  [[nodiscard]] bool contains(Ipv4 address) const noexcept;
  // contains returns whether every address of the block is in the set.
  [[nodiscard]] bool contains(Prefix block) const noexcept;
  // contains returns whether every address of the interval is in the set.
  [[nodiscard]] bool contains(Interval interval) const noexcept;
  // overlaps returns whether the interval shares an address with the set.
  [[nodiscard]] bool overlaps(Interval interval) const noexcept;
  // overlaps returns whether the two sets share an address, in
  // O(m log n) for the smaller set's m intervals.
  [[nodiscard]] bool overlaps(const AddressSet& other) const noexcept;

  // size returns the number of addresses, up to 2^32.
  [[nodiscard]] std::uint64_t size() const noexcept;
  // empty returns whether the set holds no address.
  [[nodiscard]] bool empty() const noexcept { return intervals_.empty(); }
  // intervals returns the canonical intervals: ascending, disjoint, and with
  // a gap of at least one address between any two.
  [[nodiscard]] std::span<const Interval> intervals() const noexcept { return intervals_; }
  // prefixes returns the fewest CIDR blocks that hold exactly the set's
  // addresses, ascending, as a lazy range over the intervals.
  // Example: AddressSet{parseInterval("10.0.0.1-10.0.0.6")}.prefixes() yields
  // 10.0.0.1/32, 10.0.0.2/31, 10.0.0.4/31, 10.0.0.6/32.
  [[nodiscard]] PrefixCover prefixes() const noexcept { return PrefixCover(intervals_); }

  friend bool operator==(const AddressSet&, const AddressSet&) = default;

 private:
  friend struct internal::SetAccess;
  explicit AddressSet(std::vector<Interval> canonical) noexcept
      : intervals_(std::move(canonical)) {}

  std::vector<Interval> intervals_;
};

inline AddressSet::Builder& AddressSet::Builder::add(const AddressSet& set) {
  entries_.insert(entries_.end(), set.intervals_.begin(), set.intervals_.end());
  return *this;
}

// unite returns the addresses in either set, in O(n + m).
// Example: unite(AddressSet{Ipv4(10, 0, 0, 1)}, AddressSet{Ipv4(10, 0, 0, 2)}).intervals()
// is {10.0.0.1-10.0.0.2}.
[[nodiscard]] QUARVEL_API AddressSet unite(const AddressSet& a, const AddressSet& b);
// intersect returns the addresses in both sets, in O(n + m).
[[nodiscard]] QUARVEL_API AddressSet intersect(const AddressSet& a, const AddressSet& b);
// subtract returns the addresses of a that are not in b, in O(n + m).
// Example: subtract(AddressSet{parsePrefix("10.0.0.0/30")}, AddressSet{Ipv4(10, 0, 0, 1)})
// is {10.0.0.0, 10.0.0.2-10.0.0.3}.
[[nodiscard]] QUARVEL_API AddressSet subtract(const AddressSet& a, const AddressSet& b);
// complement returns every address not in the set, in O(n).
// Example: complement(AddressSet{}).size() == 1ULL << 32.
[[nodiscard]] QUARVEL_API AddressSet complement(const AddressSet& set);

// AddressSetIndex answers contains for one set with about one cache miss
// where the set's own binary search takes one per level below the cache:
// it keeps, for every /16 of the space, where the set's intervals reach it
// (256 KiB, whatever the set's size), and searches only the few intervals
// between two such places. Build one for a large set that takes many
// lookups; it reads the set's intervals and is valid while the set lives
// and does not change.
// Example: AddressSetIndex(set).contains(parseIpv4("10.0.0.1")) ==
// set.contains(parseIpv4("10.0.0.1")).
class QUARVEL_API AddressSetIndex {
 public:
  // AddressSetIndex indexes set in O(n + 2^16). Throws std::bad_alloc only.
  explicit AddressSetIndex(const AddressSet& set);

  // contains returns whether address is in the indexed set.
  [[nodiscard]] bool contains(Ipv4 address) const noexcept;

 private:
  std::span<const Interval> intervals_;
  // starts_[h] is the first interval whose last address is at or above
  // h.0.0 in the /16 numbering (h * 2^16); starts_[2^16] is the end.
  std::vector<std::uint32_t> starts_;
};

// toString returns the set's intervals as "{a-b, c}" (an interval of one
// address as the address alone).
[[nodiscard]] QUARVEL_API std::string toString(const AddressSet& set);
// operator<< writes the set as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, const AddressSet& set);

}  // namespace quarvel
