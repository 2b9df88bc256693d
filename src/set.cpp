// Address sets of both families: the build (sort, then sweep), lookups by
// binary search, and the algebra as merge sweeps over two canonical interval
// lists. One code serves both widths; the sweeps compute in a type one bit
// wider than the address where there is one (IPv4), and test the top of the
// space where there is none (IPv6).
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "end_directory.hpp"
#include "prefix_internal.hpp"
#include "set_internal.hpp"

namespace quarvel {

namespace internal {

// The bits of an index key.
constexpr unsigned kKeyBits = 16;

// IndexView is what a lookup reads of an index.
template <class A>
struct IndexView {
  std::span<const BasicInterval<A>> intervals;
  const IndexSlice* slices;
  BitsOf<A> base;
  BitsOf<A> mask;       // the prefix of the block the slices split
  std::size_t lastEnd;  // the last interval end's number
  unsigned shift;       // an offset in the block >> shift is its slice
  unsigned right;       // and (offset >> right) << left, to 16 bits, its key
  unsigned left;
  bool exact;  // whether the keys hold every bit below the slice
  bool high;   // whether the prefix, slice and key are in the high half (IPv6)
};

struct SetAccess {
  // make returns the set of canonical intervals. Throws std::bad_alloc
  // only (for IPv6, whose search keeps the high halves beside them), and
  // then leaves canonical as it was.
  template <class A>
  static BasicAddressSet<A> make(std::vector<BasicInterval<A>>&& canonical) {
    BasicAddressSet<A> set;
    if constexpr (kWidthOf<A> != 32) {
      set.highs_.highs.reserve(canonical.size());
      for (const BasicInterval<A> v : canonical) set.highs_.highs.push_back(v.last.high());
      // The places are 32-bit: a set of 2^32 intervals or more searches them all.
      if (canonical.size() >= kBlockStartsFrom &&
          canonical.size() <= std::numeric_limits<std::uint32_t>::max()) {
        set.highs_.starts = blockStarts(set.highs_.highs);
      }
    }
    set.intervals_ = std::move(canonical);
    return set;
  }
  template <class A>
  static std::span<const std::uint64_t> highsOf(const BasicAddressSet<A>& set) noexcept {
    return set.highs_.highs;
  }
  static std::span<const std::uint32_t> startsOf(const AddressSet6& set) noexcept {
    return set.highs_.starts;
  }
  static AddressSet6 withBlockStarts(AddressSet6 set) {
    set.highs_.starts = blockStarts(set.highs_.highs);
    return set;
  }
  static AddressSet6 withoutBlockStarts(AddressSet6 set) noexcept {
    set.highs_.starts = {};
    return set;
  }
  template <class A>
  static std::vector<BasicInterval<A>>& intervalsOf(BasicAddressSet<A>& set) noexcept {
    return set.intervals_;
  }
  template <class A>
  static IndexView<A> view(const BasicAddressSetIndex<A>& index) noexcept {
    return {index.intervals_, index.slices_.data(), index.base_, index.mask_,  index.lastEnd_,
            index.shift_,     index.right_,         index.left_, index.exact_, index.high_};
  }
  // indexOf returns the index of set built as layout, so that the tests
  // and benchmarks can hold the layouts equal.
  template <class A>
  static BasicAddressSetIndex<A> indexOf(const BasicAddressSet<A>& set, IndexLayout layout) {
    return BasicAddressSetIndex<A>(set, layout);
  }
  template <class A>
  static bool usesDirectory(const BasicAddressSetIndex<A>& index) noexcept {
    return !index.directory_.lows.empty();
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
  // Halving whose number of steps depends on the size alone, so the loop
  // itself never mispredicts (g++ still branches on each comparison).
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
//
// Where the set keeps where each top-16-bit block's high halves begin,
// the search covers only the address's block (about 15 places at 10^6
// random intervals): every high half before it is below the block, every
// one after it above, so the place found is the one the search over all
// of them would find.
[[nodiscard]] inline const Interval6* holderIn(std::span<const Interval6> intervals,
                                               std::span<const std::uint64_t> highs,
                                               std::span<const std::uint32_t> starts,
                                               Ipv6 address) noexcept {
  const auto keyOf = [](std::uint64_t high) { return high; };
  std::size_t at = 0;
  if (starts.empty()) {
    at = firstAtOrAbove(highs.data(), highs.size(), address.high(), keyOf);
  } else {
    const std::size_t block = address.high() >> internal::kBlockShift;
    const std::size_t begin = starts[block];
    at = begin +
         firstAtOrAbove(highs.data() + begin, starts[block + 1] - begin, address.high(), keyOf);
  }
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
    return holderIn(set.intervals(), SetAccess::highsOf(set), SetAccess::startsOf(set), address);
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
  entries_.reserve(entries);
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

using internal::IndexSlice;
using internal::IndexView;
using internal::kKeyBits;

// Place is where a lookup reads: its slice and its key there.
struct Place {
  const IndexSlice* slice;
  std::int16_t key;
};

// keyOf returns the key of an offset in the index's block, biased so that
// keys compare as signed numbers in the order of the offsets' bits.
template <class A>
[[nodiscard]] inline std::int16_t keyOf(const IndexView<A>& index, BitsOf<A> offset) noexcept {
  const auto bits =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset >> index.right) << index.left);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits ^ 0x8000U));
}

// placeOf returns where address is looked up, or no slice when it is
// outside the block the slices split, where the set holds nothing.
template <class A>
[[nodiscard]] inline Place placeOf(const IndexView<A>& index, A address) noexcept {
  if constexpr (internal::kWidthOf<A> == 128) {
    if (index.high) {
      // The usual IPv6 index, of a set spread over a block of /64 or
      // larger: the low halves play no part, and 64-bit steps do.
      const auto base = static_cast<std::uint64_t>(index.base >> 64U);
      if ((address.high() & static_cast<std::uint64_t>(index.mask >> 64U)) != base) {
        return {nullptr, 0};
      }
      const std::uint64_t offset = address.high() - base;
      const auto key = static_cast<std::uint16_t>(offset >> (index.right - 64U));
      return {index.slices + (offset >> (index.shift - 64U)),
              static_cast<std::int16_t>(static_cast<std::uint16_t>(key ^ 0x8000U))};
    }
  }
  const BitsOf<A> bits = bitsOf(address);
  if ((bits & index.mask) != index.base) return {nullptr, 0};
  const BitsOf<A> offset = bits - index.base;
  return {index.slices + static_cast<std::size_t>(offset >> index.shift), keyOf(index, offset)};
}

// atOrBelow returns 1 when the set's interval end `end` is at or below
// address, else 0: ends 2i and 2i + 1 are the first address of interval i
// and the one past its last. It picks the address to compare by its place
// in the interval, not by a branch, as a lookup's ties go either way.
template <class A>
[[nodiscard]] inline std::uint32_t atOrBelow(const IndexView<A>& index, std::size_t end,
                                             A address) noexcept {
  static_assert(std::is_trivially_copyable_v<A> && sizeof(BasicInterval<A>) == 2 * sizeof(A));
  const auto past = static_cast<std::uint32_t>(end % 2);
  A bound;
  std::memcpy(&bound, reinterpret_cast<const char*>(&index.intervals[end / 2]) + past * sizeof(A),
              sizeof(A));
  const BitsOf<A> e = bitsOf(bound);
  const BitsOf<A> x = bitsOf(address);
  return static_cast<std::uint32_t>(e < x) | (static_cast<std::uint32_t>(e == x) & (past ^ 1U));
}

// crowded answers for a slice of more ends than its line holds, by the
// binary search of the intervals that have an end in it, and the one
// before: the holder is among them if any interval holds address.
template <class A>
[[nodiscard]] bool crowded(const IndexView<A>& index, const IndexSlice& slice, A address) noexcept {
  const std::size_t low = slice.below / 2;
  const std::size_t high = std::min<std::size_t>(
      (std::size_t{slice.below} + slice.count - 1) / 2 + 1, index.intervals.size());
  const std::span<const BasicInterval<A>> candidates = index.intervals.subspan(low, high - low);
  const BasicInterval<A>* holder = holderOf<A>(candidates, address);
  return holder != candidates.data() + candidates.size() && holder->first <= address;
}

// tied answers where some ends' keys equal the address's but do not hold
// all their bits: the ends before the tied ones are below address, those
// after above, and the tied ones are read from the set.
template <class A>
[[nodiscard]] bool tied(const IndexView<A>& index, const IndexSlice& slice,
                        internal::SliceMasks masks, A address) noexcept {
  std::uint32_t equal = masks.equal >> internal::kSliceHeaderLanes;
  auto end = static_cast<std::size_t>(std::countr_zero(equal));
  equal >>= end;
  std::size_t below = end;
  for (; (equal & 1U) != 0 && atOrBelow(index, slice.below + end, address) != 0; equal >>= 1U) {
    ++below;
    ++end;
  }
  return ((slice.below + below) & 1U) != 0;
}

// Pending is a lookup whose slice has been read: the parity of the ends
// known to be at or below the address (bit 0 of ends), and the ends tied
// with it that are still to be read from the set: `end` when bit 0 of
// ties is set, and the one after it when bit 1 is.
struct Pending {
  std::size_t end;
  std::uint32_t ends;
  std::uint32_t ties;
};

// pendingOf reads the slice of a lookup. Where it has more ends than its
// line holds, or the address ties with more than two, the set is searched
// at once and the answer is left with no ties.
template <class A>
[[nodiscard]] inline Pending pendingOf(const IndexView<A>& index, Place at, A address) noexcept {
  if (at.slice == nullptr) return {0, 0, 0};
  const IndexSlice& slice = *at.slice;
  if (slice.count > IndexSlice::kKeys) [[unlikely]] {
    return {0, static_cast<std::uint32_t>(crowded(index, slice, address)), 0};
  }
  internal::SliceMasks masks = internal::sliceMasks(slice, at.key);
  // The ends at or below address are those of the slices before and the
  // slice's own not above it; only the parity of their number is needed.
  const std::uint32_t ends = slice.below ^ slice.count ^ internal::parity(masks.above);
  if (index.exact) return {0, ends, 0};
  // Unused keys are the least key, which is an address's too.
  masks.equal &= ((std::uint32_t{1} << slice.count) - 1) << internal::kSliceHeaderLanes;
  if ((masks.equal & (masks.equal >> 1U) & (masks.equal >> 2U)) != 0) [[unlikely]] {
    return {0, static_cast<std::uint32_t>(tied(index, slice, masks, address)), 0};
  }
  // The tied ends are counted as above the address until they are read.
  const std::uint32_t run = masks.equal >> internal::kSliceHeaderLanes;
  const auto lane = static_cast<unsigned>(std::countr_zero(run | (std::uint32_t{1} << 31U)));
  // Without a tie, the first interval, which stays in the cache.
  const std::size_t end =
      std::min((slice.below + lane) & (std::size_t{0} - std::size_t{run != 0}), index.lastEnd);
  return {end, ends ^ internal::parity(masks.equal), (run >> lane) & 3U};
}

// settle returns the answer of a pending lookup: its tied ends count where
// they are at or below the address. A lookup near an interval ties with
// its first and past-last ends as often as not, so they are read without
// a branch.
template <class A>
[[nodiscard]] inline bool settle(const IndexView<A>& index, Pending pending, A address) noexcept {
  if (index.exact || index.intervals.empty()) return (pending.ends & 1U) != 0;
  const std::uint32_t first = pending.ties & atOrBelow(index, pending.end, address);
  const std::uint32_t second =
      (pending.ties >> 1U) & atOrBelow(index, std::min(pending.end + 1, index.lastEnd), address);
  return ((pending.ends ^ first ^ second) & 1U) != 0;
}

// lookUp returns whether the set holds address, which is in the slice at:
// pendingOf and settle in one step, for a single lookup.
template <class A>
[[nodiscard]] inline bool lookUp(const IndexView<A>& index, Place at, A address) noexcept {
  if (at.slice == nullptr) return false;
  const IndexSlice& slice = *at.slice;
  if (slice.count > IndexSlice::kKeys) [[unlikely]] {
    return crowded(index, slice, address);
  }
  internal::SliceMasks masks = internal::sliceMasks(slice, at.key);
  std::uint32_t ends = slice.below ^ slice.count ^ internal::parity(masks.above);
  if (!index.exact) {
    masks.equal &= ((std::uint32_t{1} << slice.count) - 1) << internal::kSliceHeaderLanes;
    if ((masks.equal & (masks.equal >> 1U) & (masks.equal >> 2U)) != 0) [[unlikely]] {
      return tied(index, slice, masks, address);
    }
    const std::uint32_t run = masks.equal >> internal::kSliceHeaderLanes;
    const auto lane = static_cast<unsigned>(std::countr_zero(run | (std::uint32_t{1} << 31U)));
    const std::size_t end =
        std::min((slice.below + lane) & (std::size_t{0} - std::size_t{run != 0}), index.lastEnd);
    const std::uint32_t first =
        static_cast<std::uint32_t>(run != 0) & atOrBelow(index, end, address);
    const std::uint32_t second =
        ((run >> lane) >> 1U) & 1U & atOrBelow(index, std::min(end + 1, index.lastEnd), address);
    ends ^= internal::parity(masks.equal) ^ first ^ second;
  }
  return (ends & 1U) != 0;
}

}  // namespace

template <class A>
BasicAddressSetIndex<A>::BasicAddressSetIndex(const BasicAddressSet<A>& set)
    : BasicAddressSetIndex(set, internal::IndexLayout::suited) {}

template <class A>
BasicAddressSetIndex<A>::BasicAddressSetIndex(const BasicAddressSet<A>& set,
                                              internal::IndexLayout layout)
    : intervals_(set.intervals()) {
  constexpr int kWidth = internal::kWidthOf<A>;
  const std::size_t ends = 2 * intervals_.size();
  int length = 0;
  if (!intervals_.empty()) {
    // Slice the smallest block that holds the whole set, so that a set in
    // one corner of the space still spreads over every slice.
    const BitsOf<A> first = bitsOf(intervals_.front().first);
    const BitsOf<A> last = bitsOf(intervals_.back().last);
    length = internal::countlZero(static_cast<BitsOf<A>>(first ^ last));
    base_ = first & internal::maskOf<A>(length);
  } else {
    // No address matches the top under the empty prefix: the empty set's
    // lookups read nothing.
    base_ = internal::kTopOf<A>;
  }
  mask_ = internal::maskOf<A>(length);
  lastEnd_ = std::max<std::size_t>(ends, 1) - 1;
  // About one slice for every 8 to 16 ends: a slice holds more than its
  // line's 28 about once in a thousand for ends spread at random.
  constexpr std::size_t kMeanEnds = 16;
  int bits = 0;
  while (bits < kWidth - length && (std::size_t{kMeanEnds} << static_cast<unsigned>(bits)) < ends) {
    ++bits;
  }
  // At least two slices when the block is the whole space, so that no
  // shift is as wide as the address.
  if (length + bits == 0) bits = 1;
  constexpr int kKey = static_cast<int>(kKeyBits);
  const int shift = kWidth - length - bits;
  shift_ = static_cast<std::uint8_t>(shift);
  right_ = static_cast<std::uint8_t>(std::max(shift - kKey, 0));
  left_ = static_cast<std::uint8_t>(std::max(kKey - shift, 0));
  exact_ = shift <= kKey;
  high_ = kWidth == 128 && length <= 64 && shift - kKey >= 64;
  if constexpr (kWidth == 32) {
    if (layout == internal::IndexLayout::directory ||
        (layout == internal::IndexLayout::suited &&
         internal::directoryServes(intervals_.size(), exact_))) {
      directory_ = internal::buildDirectory(intervals_);
      return;
    }
  }
  slices_.resize(std::size_t{1} << static_cast<unsigned>(bits));
  for (IndexSlice& slice : slices_) slice.keys.fill(std::numeric_limits<std::int16_t>::min());
  const IndexView<A> view = SetAccess::view(*this);
  // Ends in ascending order: the first address of each interval and the
  // one past its last, but for one past the block (or the space).
  const auto place = [&](std::size_t end, BitsOf<A> value) {
    const BitsOf<A> offset = value - base_;
    const auto h = static_cast<std::size_t>(offset >> view.shift);
    if (h >= slices_.size() || (value & view.mask) != base_) return;
    IndexSlice& slice = slices_[h];
    if (slice.count == 0) slice.below = static_cast<std::uint32_t>(end);
    if (slice.count < IndexSlice::kKeys) slice.keys[slice.count] = keyOf(view, offset);
    ++slice.count;
  };
  for (std::size_t i = 0; i < intervals_.size(); ++i) {
    place(2 * i, bitsOf(intervals_[i].first));
    if (bitsOf(intervals_[i].last) != internal::kTopOf<A>) {
      place(2 * i + 1, static_cast<BitsOf<A>>(bitsOf(intervals_[i].last) + 1));
    }
  }
  // A slice without ends has as many below it as the next slice with some.
  std::size_t below = 0;
  for (IndexSlice& slice : slices_) {
    if (slice.count == 0) slice.below = static_cast<std::uint32_t>(below);
    below = std::size_t{slice.below} + slice.count;
  }
}

template <class A>
bool BasicAddressSetIndex<A>::contains(A address) const noexcept {
  if constexpr (internal::kWidthOf<A> == 32) {
    if (!directory_.lows.empty()) {
      return internal::directoryContains(directory_.starts.data(), directory_.lows.data(),
                                         address.value());
    }
  }
  const IndexView<A> view = SetAccess::view(*this);
  return lookUp<A>(view, placeOf<A>(view, address), address);
}

template <class A>
void BasicAddressSetIndex<A>::containsEach(std::span<const A> addresses,
                                           std::span<bool> out) const {
  if (out.size() != addresses.size()) {
    throw std::invalid_argument("containsEach: " + std::to_string(out.size()) + " answers for " +
                                std::to_string(addresses.size()) + " addresses");
  }
  if constexpr (internal::kWidthOf<A> == 32) {
    if (!directory_.lows.empty()) {
      internal::directoryContainsEach(directory_, addresses, out);
      return;
    }
  }
  const IndexView<A> view = SetAccess::view(*this);
  // A group's slices are asked for together before any is read, so that
  // their cache misses wait at once instead of one after another; then the
  // intervals their ties read, the same way.
  constexpr std::size_t kGroup = 16;
  std::array<Place, kGroup> places{};
  std::array<Pending, kGroup> pending{};
  for (std::size_t at = 0; at < addresses.size(); at += kGroup) {
    const std::size_t count = std::min(kGroup, addresses.size() - at);
    for (std::size_t i = 0; i < count; ++i) {
      places[i] = placeOf<A>(view, addresses[at + i]);
      __builtin_prefetch(places[i].slice);
    }
    for (std::size_t i = 0; i < count; ++i) {
      pending[i] = pendingOf<A>(view, places[i], addresses[at + i]);
      if (!view.exact && !view.intervals.empty()) {
        __builtin_prefetch(&view.intervals[pending[i].end / 2]);
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      out[at + i] = settle<A>(view, pending[i], addresses[at + i]);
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

AddressSetIndex internal::indexAs(const AddressSet& set, IndexLayout layout) {
  return SetAccess::indexOf(set, layout);
}
bool internal::usesDirectory(const AddressSetIndex& index) noexcept {
  return SetAccess::usesDirectory(index);
}
bool internal::hasBlockStarts(const AddressSet6& set) noexcept {
  return !SetAccess::startsOf(set).empty();
}
AddressSet6 internal::withBlockStarts(AddressSet6 set) {
  return SetAccess::withBlockStarts(std::move(set));
}
AddressSet6 internal::withoutBlockStarts(AddressSet6 set) noexcept {
  return SetAccess::withoutBlockStarts(std::move(set));
}
template AddressSet unite<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 unite<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet intersect<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 intersect<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet subtract<Ipv4>(const AddressSet&, const AddressSet&);
template AddressSet6 subtract<Ipv6>(const AddressSet6&, const AddressSet6&);
template AddressSet complement<Ipv4>(const AddressSet&);
template AddressSet6 complement<Ipv6>(const AddressSet6&);

}  // namespace quarvel
