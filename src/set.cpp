// Address sets of both families: the build (sort, then sweep), lookups by
// binary search, and the algebra as merge sweeps over two canonical interval
// lists. One code serves both widths; the sweeps compute in a type one bit
// wider than the address where there is one (IPv4), and test the top of the
// space where there is none (IPv6).
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "prefix_internal.hpp"
#include "set_internal.hpp"

namespace quarvel {

namespace internal {

// IndexView is what a lookup reads of an index.
template <class A>
struct IndexView {
  std::span<const BasicInterval<A>> intervals;
  std::span<const std::array<std::uint64_t, 2>> keys;  // IPv6 only
  const std::uint32_t* starts;
  BitsOf<A> base;
  int shift;
  int length;
};

struct SetAccess {
  // make returns the set of canonical intervals. Throws std::bad_alloc
  // only (for IPv6, whose search keeps the high halves beside them), and
  // then leaves canonical as it was.
  template <class A>
  static BasicAddressSet<A> make(std::vector<BasicInterval<A>>&& canonical) {
    BasicAddressSet<A> set;
    if constexpr (kWidthOf<A> != 32) {
      set.highs_.reserve(canonical.size());
      for (const BasicInterval<A> v : canonical) set.highs_.push_back(v.last.high());
    }
    set.intervals_ = std::move(canonical);
    return set;
  }
  template <class A>
  static std::span<const std::uint64_t> highsOf(const BasicAddressSet<A>& set) noexcept {
    return set.highs_;
  }
  template <class A>
  static std::vector<BasicInterval<A>>& intervalsOf(BasicAddressSet<A>& set) noexcept {
    return set.intervals_;
  }
  template <class A>
  static IndexView<A> view(const BasicAddressSetIndex<A>& index) noexcept {
    return {index.intervals_, index.keys_,  index.starts_.data(),
            index.base_,      index.shift_, index.length_};
  }
  template <class A>
  static BasicPrefixCover<A> cover(std::span<const BasicInterval<A>> intervals) noexcept {
    return BasicPrefixCover<A>(intervals);
  }
};

}  // namespace internal

namespace {

using internal::bitsOf;
using internal::BitsOf;
using internal::SetAccess;
using internal::Wide;

// canonicalize sorts and sweeps entries in place into a canonical list,
// giving the memory a large merge leaves unused back. It allocates before it
// moves anything: on std::bad_alloc the entries are as they were.
template <class A>
void canonicalize(std::vector<BasicInterval<A>>& entries) {
  entries.resize(internal::sortAndSweep(entries));
  if (entries.capacity() - entries.size() > entries.size() / 8) entries.shrink_to_fit();
}

// Output collects the intervals of an algebra sweep in scratch room for
// the most it may hold. The sweeps write every candidate and advance the end
// only over those they keep, so that an unpredictable choice costs no
// branch; the room is never cleared, and the set gets an exact copy of what
// was kept.
template <class A>
class Output {
 public:
  explicit Output(std::size_t room)
      : room_(room), data_(std::allocator<BasicInterval<A>>().allocate(room)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { std::allocator<BasicInterval<A>>().deallocate(data_, room_); }

  // put writes the candidate at place `at`, which must be below the room.
  void put(std::size_t at, Wide<A> first, Wide<A> last) noexcept {
    std::construct_at(data_ + at,
                      BasicInterval<A>{internal::addressOf<A>(static_cast<BitsOf<A>>(first)),
                                       internal::addressOf<A>(static_cast<BitsOf<A>>(last))});
  }
  // take returns the set of the first `kept` intervals written.
  [[nodiscard]] BasicAddressSet<A> take(std::size_t kept) const {
    return SetAccess::make<A>(std::vector<BasicInterval<A>>(data_, data_ + kept));
  }

 private:
  std::size_t room_;
  BasicInterval<A>* data_;
};

// choose returns a when c holds, else b, by masking. The choices of a
// sweep over random sets go either way at random: a branch would be
// mispredicted half the time, so the mask is hidden from the optimizer,
// which would turn it back into one.
template <class W>
[[nodiscard]] inline W choose(bool c, W a, W b) noexcept {
  W mask = W{0} - static_cast<W>(c);
#if defined(__GNUC__)
  if constexpr (sizeof(W) <= 8) {
    __asm__("" : "+r"(mask));
  } else {
    auto high = static_cast<std::uint64_t>(mask >> 64U);
    auto low = static_cast<std::uint64_t>(mask);
    __asm__("" : "+r"(high), "+r"(low));
    mask = (W{high} << 64U) | low;
  }
#endif
  return b ^ ((a ^ b) & mask);
}
template <class W>
[[nodiscard]] inline W larger(W a, W b) noexcept {
  return choose(a > b, a, b);
}
template <class W>
[[nodiscard]] inline W smaller(W a, W b) noexcept {
  return choose(a < b, a, b);
}

template <class A>
[[nodiscard]] inline Wide<A> wide(A address) noexcept {
  return Wide<A>{bitsOf(address)};
}

// Joiner merges intervals that come in ascending order of first address
// into canonical ones: an interval that overlaps or touches the pending one
// extends it, any other closes it.
template <class A>
class Joiner {
 public:
  Joiner(Output<A>& out, BasicInterval<A> first) noexcept
      : out_(out), first_(wide(first.first)), last_(wide(first.last)) {}
  void add(Wide<A> first, Wide<A> last) noexcept {
    const bool join = internal::touches<A>(last_, first);
    out_.put(kept_, first_, last_);
    kept_ += static_cast<std::size_t>(!join);
    first_ = choose(join, first_, first);
    last_ = choose(join, larger(last_, last), last);
  }
  void add(BasicInterval<A> next) noexcept { add(wide(next.first), wide(next.last)); }
  // finish closes the pending interval and returns how many were kept.
  [[nodiscard]] std::size_t finish() noexcept {
    out_.put(kept_, first_, last_);
    return kept_ + 1;
  }

 private:
  Output<A>& out_;
  std::size_t kept_ = 0;
  Wide<A> first_;  // the pending interval
  Wide<A> last_;
};

// firstAtOrAbove returns the first place in [0, length) whose key (of
// type K, by keyOf) is at or above key, or length if none is.
template <class T, class K, class KeyOf>
[[nodiscard]] std::size_t firstAtOrAbove(const T* data, std::size_t length, K key,
                                         KeyOf keyOf) noexcept {
  constexpr std::size_t kFew = 32;
  if (length <= kFew) {
    // The few candidates of an index's slice: five steps whatever their
    // number, so that no loop branch mispredicts and lookups overlap. A
    // step is taken while the keys below it are all below key.
    std::size_t below = 0;
    for (std::size_t step = kFew / 2; step > 0; step /= 2) {
      const std::size_t probe = std::min(below + step, length);
      below = probe == below + step && probe > 0 && keyOf(data[probe - 1]) < key ? probe : below;
    }
    // Five steps count up to 31; the last place settles 32.
    if (below < length && keyOf(data[below]) < key) ++below;
    return below;
  }
  // Branch-free halving: the loop's length depends on the size alone.
  const T* base = data;
  while (length > 1) {
    const std::size_t half = length / 2;
    // Fetch both places the next probe may be while this one is compared.
    const std::size_t nextHalf = (length - half) / 2;
    if (nextHalf > 0) {
      __builtin_prefetch(base + nextHalf - 1);
      __builtin_prefetch(base + half + nextHalf - 1);
    }
    // On the numbers, as one wide comparison: the pairwise order of the
    // two halves of an IPv6 address would branch on the high one.
    base = keyOf(base[half - 1]) < key ? base + half : base;
    length -= half;
  }
  if (length == 1 && keyOf(*base) < key) ++base;
  return static_cast<std::size_t>(base - data);
}

// holderOf returns the first interval whose last address is at or above
// address: the one that holds address if any does.
template <class A>
[[nodiscard]] const BasicInterval<A>* holderOf(std::span<const BasicInterval<A>> intervals,
                                               A address) noexcept {
  return intervals.data() + firstAtOrAbove(intervals.data(), intervals.size(), bitsOf(address),
                                           [](BasicInterval<A> v) { return bitsOf(v.last); });
}

// holderIn is holderOf for IPv6 intervals and the high halves of their
// last addresses: it searches the high halves first, a quarter of the
// intervals' bytes, so that as much of the search stays in the cache as
// for IPv4, and reads one interval at the end.
[[nodiscard]] inline const Interval6* holderIn(std::span<const Interval6> intervals,
                                               std::span<const std::uint64_t> highs,
                                               Ipv6 address) noexcept {
  const std::size_t at = firstAtOrAbove(highs.data(), highs.size(), address.high(),
                                        [](std::uint64_t high) { return high; });
  // An interval whose last address shares the high half may still end
  // below address. Then the holder is the next interval, unless that too
  // ends in the same high half: the run of those is searched in full. A
  // lookup beside an interval finds such a tie about as often as not, so
  // the tie is settled without a branch.
  const std::uint64_t high = address.high();
  const std::size_t size = highs.size();
  if (size == 0) return intervals.data();
  const std::size_t probe = std::min(at, size - 1);
  const auto bit = [](bool b) { return static_cast<std::size_t>(b); };
  const std::size_t tie =
      bit(at < size) & bit(highs[probe] == high) & bit(intervals[probe].last.low() < address.low());
  const std::size_t next = at + tie;
  if ((tie & bit(next < size) & bit(highs[std::min(next, size - 1)] == high)) != 0) {
    const std::size_t runEnd =
        high == ~std::uint64_t{0}
            ? size
            : next + firstAtOrAbove(highs.data() + next, size - next, high + 1,
                                    [](std::uint64_t h) { return h; });
    return holderOf<Ipv6>(intervals.subspan(next, runEnd - next), address);
  }
  return intervals.data() + next;
}

// holderIn returns the set's first interval whose last address is at or
// above address.
template <class A>
[[nodiscard]] const BasicInterval<A>* holderIn(const BasicAddressSet<A>& set, A address) noexcept {
  if constexpr (internal::kWidthOf<A> == 32) {
    return holderOf<A>(set.intervals(), address);
  } else {
    return holderIn(set.intervals(), SetAccess::highsOf(set), address);
  }
}

// endsAtTop tells whether the last interval of a canonical list ends at the
// top of the space, past which no gap follows.
template <class A>
[[nodiscard]] bool endsAtTop(std::span<const BasicInterval<A>> intervals) noexcept {
  return !intervals.empty() && bitsOf(intervals.back().last) == internal::kTopOf<A>;
}

}  // namespace

template <class A>
void BasicAddressSet<A>::Builder::reserve(std::size_t entries) {
  if (entries <= entries_.capacity()) return;
  entries_.reserve(entries);
  // The room past the entries is not written yet: its pages may still
  // become huge ones (10^7 IPv4 entries fault in 80 MB as they are added).
  const std::size_t used = entries_.size() * sizeof(Interval);
  internal::adviseHugePages(reinterpret_cast<char*>(entries_.data()) + used,  // NOLINT: bytes
                            entries_.capacity() * sizeof(Interval) - used);
}

template <class A>
BasicAddressSet<A> BasicAddressSet<A>::Builder::build() {
  // In place, so that a build that fails for memory leaves every entry added.
  canonicalize<A>(entries_);
  BasicAddressSet set = SetAccess::make<A>(std::move(entries_));
  entries_ = {};
  return set;
}

template <class A>
BasicAddressSet<A>::BasicAddressSet(std::initializer_list<Interval> intervals) {
  Builder builder;
  for (const Interval interval : intervals) builder.add(interval);
  *this = builder.build();
}

template <class A>
BasicAddressSet<A>::BasicAddressSet(std::initializer_list<Prefix> blocks) {
  Builder builder;
  for (const Prefix block : blocks) builder.add(block);
  *this = builder.build();
}

template <class A>
BasicAddressSet<A>::BasicAddressSet(std::initializer_list<A> addresses) {
  Builder builder;
  for (const A address : addresses) builder.add(address);
  *this = builder.build();
}

template <class A>
BasicAddressSet<A> BasicAddressSet<A>::all() {
  return BasicAddressSet{Prefix()};
}

template <class A>
bool BasicAddressSet<A>::contains(A address) const noexcept {
  const Interval* holder = holderIn<A>(*this, address);
  // On the numbers: the pairwise order of an IPv6 address's halves would
  // branch on the high one, at random between lookups beside an interval
  // and lookups elsewhere.
  return holder != intervals_.data() + intervals_.size() &&
         bitsOf(holder->first) <= bitsOf(address);
}

template <class A>
bool BasicAddressSet<A>::contains(Prefix block) const noexcept {
  return contains(block.interval());
}

template <class A>
bool BasicAddressSet<A>::contains(Interval interval) const noexcept {
  const Interval* holder = holderIn<A>(*this, interval.first);
  return holder != intervals_.data() + intervals_.size() && holder->contains(interval);
}

template <class A>
bool BasicAddressSet<A>::overlaps(Interval interval) const noexcept {
  const Interval* holder = holderIn<A>(*this, interval.first);
  return holder != intervals_.data() + intervals_.size() && holder->first <= interval.last;
}

template <class A>
bool BasicAddressSet<A>::overlaps(const BasicAddressSet& other) const noexcept {
  const BasicAddressSet& small = other.intervals_.size() < intervals_.size() ? other : *this;
  const BasicAddressSet& large = &small == this ? other : *this;
  return std::any_of(small.intervals_.begin(), small.intervals_.end(),
                     [&](Interval interval) { return large.overlaps(interval); });
}

template <class A>
typename BasicAddressSet<A>::Count BasicAddressSet<A>::size() const noexcept {
  Count total{};
  // A canonical set holds at most every address: the sum never exceeds 2^128.
  for (const Interval interval : intervals_) total += interval.size();
  return total;
}

template <class A>
BasicPrefixCover<A> BasicAddressSet<A>::prefixes() const& noexcept {
  return SetAccess::cover<A>(intervals_);
}

template <class A>
BasicAddressSet<A> unite(const BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  const std::span<const BasicInterval<A>> left = a.intervals();
  const std::span<const BasicInterval<A>> right = b.intervals();
  if (left.empty()) return b;
  if (right.empty()) return a;
  Output<A> out(left.size() + right.size());
  std::size_t i = 0;
  std::size_t j = 0;
  Joiner<A> joiner(out, std::min(left[0], right[0]));
  while (i < left.size() && j < right.size()) {
    const bool fromLeft = left[i].first <= right[j].first;
    joiner.add(choose(fromLeft, wide(left[i].first), wide(right[j].first)),
               choose(fromLeft, wide(left[i].last), wide(right[j].last)));
    i += static_cast<std::size_t>(fromLeft);
    j += static_cast<std::size_t>(!fromLeft);
  }
  for (; i < left.size(); ++i) joiner.add(left[i]);
  for (; j < right.size(); ++j) joiner.add(right[j]);
  return out.take(joiner.finish());
}

// Pieces of two canonical lists never touch, so each piece an intersection
// sweep finds is an interval of the result as it is.
template <class A>
BasicAddressSet<A> intersect(const BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  const std::span<const BasicInterval<A>> left = a.intervals();
  const std::span<const BasicInterval<A>> right = b.intervals();
  Output<A> out(left.size() + right.size());
  std::size_t kept = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    const Wide<A> first = larger(wide(left[i].first), wide(right[j].first));
    const Wide<A> leftLast = wide(left[i].last);
    const Wide<A> rightLast = wide(right[j].last);
    const Wide<A> last = smaller(leftLast, rightLast);
    out.put(kept, first, last);
    kept += static_cast<std::size_t>(first <= last);
    const bool leftEndsFirst = leftLast < rightLast;
    i += static_cast<std::size_t>(leftEndsFirst);
    j += static_cast<std::size_t>(!leftEndsFirst);
  }
  return out.take(kept);
}

// subtract intersects a with the gaps of b, read off b as the sweep goes.
template <class A>
BasicAddressSet<A> subtract(const BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  const std::span<const BasicInterval<A>> left = a.intervals();
  const std::span<const BasicInterval<A>> right = b.intervals();
  if (left.empty() || right.empty()) return a;
  Output<A> out(left.size() + right.size() + 1);
  std::size_t kept = 0;
  std::size_t i = 0;
  std::size_t k = 0;     // the gap below right[k] is the one at hand
  Wide<A> gapFirst = 0;  // its first address
  if (bitsOf(right[0].first) == 0) {
    gapFirst = wide(right[0].last) + 1;
    k = 1;
  }
  // Every gap below an interval of b holds an address: b is canonical.
  while (i < left.size() && k < right.size()) {
    const Wide<A> gapLast = wide(right[k].first) - 1;
    const Wide<A> leftLast = wide(left[i].last);
    const Wide<A> first = larger(wide(left[i].first), gapFirst);
    const Wide<A> last = smaller(leftLast, gapLast);
    out.put(kept, first, last);
    kept += static_cast<std::size_t>(first <= last);
    const bool leftEndsFirst = leftLast < gapLast;
    i += static_cast<std::size_t>(leftEndsFirst);
    gapFirst = choose(leftEndsFirst, gapFirst, wide(right[k].last) + 1);
    k += static_cast<std::size_t>(!leftEndsFirst);
  }
  // Above the last interval of b, the last gap runs to the top; there is
  // none when b ends there.
  if (k == right.size() && !endsAtTop<A>(right)) {
    for (; i < left.size(); ++i) {
      const Wide<A> first = larger(wide(left[i].first), gapFirst);
      out.put(kept, first, wide(left[i].last));
      kept += static_cast<std::size_t>(first <= wide(left[i].last));
    }
  }
  return out.take(kept);
}

template <class A>
BasicAddressSet<A> complement(const BasicAddressSet<A>& set) {
  const std::span<const BasicInterval<A>> intervals = set.intervals();
  Output<A> out(intervals.size() + 1);
  std::size_t kept = 0;
  Wide<A> start = 0;  // the first address above the intervals seen
  for (const BasicInterval<A> interval : intervals) {
    out.put(kept, start, wide(interval.first) - Wide<A>{1});
    kept += static_cast<std::size_t>(wide(interval.first) > start);
    start = wide(interval.last) + 1;
  }
  if (!endsAtTop<A>(intervals)) out.put(kept++, start, Wide<A>{internal::kTopOf<A>});
  return out.take(kept);
}

namespace {

using internal::IndexView;

// Candidates are the intervals [low, high) among which a lookup's holder
// is, if any interval holds the address.
struct Candidates {
  std::size_t low = 0;
  std::size_t high = 0;
};

template <class A>
[[nodiscard]] inline Candidates candidatesOf(const IndexView<A>& index, A address) noexcept {
  std::size_t h = 0;
  if constexpr (internal::kWidthOf<A> == 32) {
    h = address.value() >> 16U;
  } else {
    const BitsOf<A> bits = bitsOf(address);
    // Outside the block the slices split, the set holds nothing.
    if ((bits & internal::maskOf<A>(index.length)) != index.base) return {};
    h = static_cast<std::size_t>((bits - index.base) >> static_cast<unsigned>(index.shift));
  }
  // The holder, if any, is at or after the first interval reaching this
  // slice and at or before the first reaching the next one.
  return {index.starts[h],
          std::min<std::size_t>(std::size_t{index.starts[h + 1]} + 1, index.intervals.size())};
}

// keyOf returns the 64 bits of an address of the index's block below the
// block's prefix: the keys of two addresses of the block are in their
// order, or equal.
[[nodiscard]] inline std::uint64_t keyOf(internal::Uint128 bits, int length) noexcept {
  return static_cast<std::uint64_t>((bits << static_cast<unsigned>(length)) >> 64U);
}

template <class A>
[[nodiscard]] bool containsAmong(const IndexView<A>& index, Candidates at, A address) noexcept {
  const std::span<const BasicInterval<A>> candidates =
      index.intervals.subspan(at.low, at.high - at.low);
  if constexpr (internal::kWidthOf<A> == 32) {
    const BasicInterval<A>* holder = holderOf<A>(candidates, address);
    return holder != candidates.data() + candidates.size() && holder->first <= address;
  } else {
    // On the keys: the intervals are read only where a key equals the
    // address's, a lookup within 2^(64 - length) addresses of an end.
    const std::span<const std::array<std::uint64_t, 2>> keys =
        index.keys.subspan(at.low, at.high - at.low);
    const std::uint64_t key = keyOf(bitsOf(address), index.length);
    const std::size_t i = firstAtOrAbove(keys.data(), keys.size(), key,
                                         [](std::array<std::uint64_t, 2> k) { return k[0]; });
    if (i < keys.size() && keys[i][0] == key) {
      const BasicInterval<A>* holder = holderOf<A>(candidates.subspan(i), address);
      return holder != candidates.data() + candidates.size() && holder->first <= address;
    }
    if (i == keys.size()) return false;
    if (keys[i][1] != key) return keys[i][1] < key;
    return candidates[i].first <= address;
  }
}

// prefetchCandidates asks for the memory the search of the candidates
// reads first: the intervals (IPv4) or their keys (IPv6), up to 32
// of them, which is more than a set of 10^6 random intervals has in a slice.
template <class A>
void prefetchCandidates(const IndexView<A>& index, Candidates at) noexcept {
  constexpr std::size_t kMost = 32;
  const std::size_t high = std::min(at.high, at.low + kMost);
  const char* first = nullptr;
  const char* end = nullptr;
  if constexpr (internal::kWidthOf<A> == 32) {
    first = reinterpret_cast<const char*>(index.intervals.data() + at.low);  // NOLINT: bytes
    end = reinterpret_cast<const char*>(index.intervals.data() + high);      // NOLINT: bytes
  } else {
    first = reinterpret_cast<const char*>(index.keys.data() + at.low);  // NOLINT: bytes
    end = reinterpret_cast<const char*>(index.keys.data() + high);      // NOLINT: bytes
  }
  constexpr std::ptrdiff_t kLine = 64;
  for (std::ptrdiff_t offset = 0; offset < end - first; offset += kLine) {
    __builtin_prefetch(first + offset);
  }
}

}  // namespace

template <class A>
BasicAddressSetIndex<A>::BasicAddressSetIndex(const BasicAddressSet<A>& set)
    : intervals_(set.intervals()), starts_((std::size_t{1} << 16U) + 1) {
  constexpr int kWidth = internal::kWidthOf<A>;
  if constexpr (kWidth > 32) {
    // Slice the smallest block that holds the whole set, so that a set in
    // one corner of the space still spreads over every slice.
    if (!intervals_.empty()) {
      const BitsOf<A> first = bitsOf(intervals_.front().first);
      const BitsOf<A> last = bitsOf(intervals_.back().last);
      length_ = std::min(internal::countlZero(static_cast<BitsOf<A>>(first ^ last)), kWidth - 16);
      base_ = first & internal::maskOf<A>(length_);
    }
    shift_ = kWidth - length_ - 16;
    keys_.resize(intervals_.size());
    for (std::size_t i = 0; i < intervals_.size(); ++i) {
      keys_[i] = {keyOf(bitsOf(intervals_[i].last), length_),
                  keyOf(bitsOf(intervals_[i].first), length_)};
    }
  }
  std::size_t at = 0;
  for (std::size_t h = 0; h < starts_.size() - 1; ++h) {
    const Wide<A> bottom = Wide<A>{base_} + (Wide<A>{h} << static_cast<unsigned>(shift_));
    while (at < intervals_.size() && wide(intervals_[at].last) < bottom) ++at;
    starts_[h] = static_cast<std::uint32_t>(at);
  }
  starts_.back() = static_cast<std::uint32_t>(intervals_.size());
}

template <class A>
bool BasicAddressSetIndex<A>::contains(A address) const noexcept {
  const IndexView<A> view = SetAccess::view(*this);
  const Candidates at = candidatesOf<A>(view, address);
  // The search's steps depend on each other: asking for every line of the
  // candidates first lets their misses overlap.
  prefetchCandidates<A>(view, at);
  return containsAmong<A>(view, at, address);
}

template <class A>
void BasicAddressSetIndex<A>::containsEach(std::span<const A> addresses,
                                           std::span<bool> out) const {
  if (out.size() != addresses.size()) {
    throw std::invalid_argument("containsEach: " + std::to_string(out.size()) + " answers for " +
                                std::to_string(addresses.size()) + " addresses");
  }
  const IndexView<A> view = SetAccess::view(*this);
  // A group's candidates are fetched together before any is compared, so
  // that its cache misses wait at once instead of one after another.
  constexpr std::size_t kGroup = 16;
  std::array<Candidates, kGroup> found{};
  for (std::size_t at = 0; at < addresses.size(); at += kGroup) {
    const std::size_t count = std::min(kGroup, addresses.size() - at);
    for (std::size_t i = 0; i < count; ++i) {
      found[i] = candidatesOf<A>(view, addresses[at + i]);
      prefetchCandidates<A>(view, found[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      out[at + i] = containsAmong<A>(view, found[i], addresses[at + i]);
    }
  }
}

namespace {

// appendIntervals writes the set's intervals after text, each after ", "
// unless text holds only the opening brace.
template <class A, std::size_t kRoom>
void appendIntervals(const BasicAddressSet<A>& set, std::string& text) {
  std::array<char, kRoom> buffer{};
  for (const BasicInterval<A> interval : set.intervals()) {
    if (text.size() > 1) text += ", ";
    text.append(buffer.data(), formatTo(interval, buffer.data()));
  }
}

}  // namespace

std::string toString(const AddressSet& set) {
  std::string text = "{";
  appendIntervals<Ipv4, kMaxIntervalText>(set, text);
  return text += '}';
}
std::string toString(const AddressSet6& set) {
  std::string text = "{";
  appendIntervals<Ipv6, kMaxInterval6Text>(set, text);
  return text += '}';
}
std::string toString(const IpSet& set) {
  std::string text = "{";
  appendIntervals<Ipv4, kMaxIntervalText>(set.ipv4(), text);
  appendIntervals<Ipv6, kMaxInterval6Text>(set.ipv6(), text);
  return text += '}';
}
std::ostream& operator<<(std::ostream& out, const IpSet& set) { return out << toString(set); }
std::ostream& operator<<(std::ostream& out, const AddressSet6& set) { return out << toString(set); }
std::ostream& operator<<(std::ostream& out, const AddressSet& set) { return out << toString(set); }

template <class A>
BasicPrefixCover<A>::iterator::iterator(const BasicInterval<A>* at,
                                        const BasicInterval<A>* end) noexcept
    : at_(at), end_(end) {
  if (at_ != end_) settle(bitsOf(at_->first));
}

template <class A>
void BasicPrefixCover<A>::iterator::settle(BitsOf<A> start) noexcept {
  block_ = internal::PrefixAccess::trusted<A>(
      start, internal::largestBlockAt<A>(start, bitsOf(at_->last)));
}

template <class A>
void BasicPrefixCover<A>::iterator::advance() noexcept {
  // The block may end at the top of the space: step only while it is inside.
  const BitsOf<A> end = bitsOf(block_.last());
  if (end >= bitsOf(at_->last)) {
    ++at_;
    if (at_ != end_) settle(bitsOf(at_->first));
    return;
  }
  settle(end + 1);
}

template class BasicPrefixCover<Ipv4>;
template class BasicPrefixCover<Ipv6>;
template class BasicAddressSet<Ipv4>;
template class BasicAddressSet<Ipv6>;
template class BasicAddressSetIndex<Ipv4>;
template class BasicAddressSetIndex<Ipv6>;
template AddressSet unite<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 unite<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet intersect<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 intersect<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet subtract<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 subtract<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet complement<Ipv4>(const AddressSet&);
template AddressSet6 complement<Ipv6>(const AddressSet6&);

}  // namespace quarvel
