// Address sets: the build (sort, then sweep), lookups by binary search, and
// the algebra as merge sweeps over two canonical interval lists.
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>

#include "prefix_internal.hpp"
#include "set_internal.hpp"

namespace quarvel {

namespace internal {

struct SetAccess {
  static AddressSet make(std::vector<Interval> canonical) noexcept {
    return AddressSet(std::move(canonical));
  }
};

namespace {

constexpr unsigned kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr unsigned kPasses = 3;  // 11 + 11 + 10 bits
// Below this many entries the comparison sort is faster than three passes
// over the buckets.
constexpr std::size_t kRadixThreshold = 1024;

[[nodiscard]] std::size_t digitOf(Interval interval, unsigned pass) noexcept {
  return (interval.first.value() >> (pass * kDigitBits)) & (kBuckets - 1);
}

}  // namespace

void comparisonSortByFirst(std::span<Interval> intervals) noexcept {
  std::sort(intervals.begin(), intervals.end(),
            [](Interval a, Interval b) { return a.first < b.first; });
}

void radixSortByFirst(std::vector<Interval>& intervals) {
  std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
  for (const Interval interval : intervals) {
    for (unsigned pass = 0; pass < kPasses; ++pass) ++counts[pass][digitOf(interval, pass)];
  }
  std::vector<Interval> scratch(intervals.size());
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::array<std::size_t, kBuckets>& count = counts[pass];
    // A digit every entry shares moves nothing: skip its pass.
    if (std::find(count.begin(), count.end(), intervals.size()) != count.end()) continue;
    std::size_t offset = 0;
    for (std::size_t& bucket : count) offset += std::exchange(bucket, offset);
    for (const Interval interval : intervals) scratch[count[digitOf(interval, pass)]++] = interval;
    intervals.swap(scratch);
  }
}

std::size_t sweep(std::span<Interval> sorted) noexcept {
  if (sorted.empty()) return 0;
  std::size_t kept = 0;
  Interval current = sorted[0];
  for (const Interval next : sorted.subspan(1)) {
    if (std::uint64_t{next.first.value()} <= std::uint64_t{current.last.value()} + 1) {
      current.last = std::max(current.last, next.last);
    } else {
      sorted[kept++] = current;
      current = next;
    }
  }
  sorted[kept++] = current;
  return kept;
}

}  // namespace internal

namespace {

using internal::SetAccess;

// canonicalize sorts and sweeps entries in place into a canonical list,
// giving the memory a large merge leaves unused back. It allocates before it
// moves anything: on std::bad_alloc the entries are as they were.
void canonicalize(std::vector<Interval>& entries) {
  if (entries.size() >= internal::kRadixThreshold) {
    internal::radixSortByFirst(entries);
  } else {
    internal::comparisonSortByFirst(entries);
  }
  entries.resize(internal::sweep(entries));
  if (entries.capacity() - entries.size() > entries.size() / 8) entries.shrink_to_fit();
}

// Output collects the intervals of an algebra sweep in scratch room for
// the most it may hold. The sweeps write every candidate and advance the end
// only over those they keep, so that an unpredictable choice costs no
// branch; the room is never cleared, and the set gets an exact copy of what
// was kept.
class Output {
 public:
  explicit Output(std::size_t room)
      : room_(room), data_(std::allocator<Interval>().allocate(room)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { std::allocator<Interval>().deallocate(data_, room_); }

  // put writes the candidate at place `at`, which must be below the room.
  void put(std::size_t at, Interval interval) noexcept { std::construct_at(data_ + at, interval); }
  // take returns the set of the first `kept` intervals written.
  [[nodiscard]] AddressSet take(std::size_t kept) const {
    return SetAccess::make(std::vector<Interval>(data_, data_ + kept));
  }

 private:
  std::size_t room_;
  Interval* data_;
};

// choose returns a when c holds, else b, by masking. The choices of a
// sweep over random sets go either way at random: a branch would be
// mispredicted half the time, so the mask is hidden from the optimizer,
// which would turn it back into one.
[[nodiscard]] inline std::uint64_t choose(bool c, std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(c);
#if defined(__GNUC__)
  __asm__("" : "+r"(mask));
#endif
  return b ^ ((a ^ b) & mask);
}
[[nodiscard]] inline std::uint64_t larger(std::uint64_t a, std::uint64_t b) noexcept {
  return choose(a > b, a, b);
}
[[nodiscard]] inline std::uint64_t smaller(std::uint64_t a, std::uint64_t b) noexcept {
  return choose(a < b, a, b);
}
[[nodiscard]] inline Interval intervalOf(std::uint64_t first, std::uint64_t last) noexcept {
  return {Ipv4(static_cast<std::uint32_t>(first)), Ipv4(static_cast<std::uint32_t>(last))};
}

// Joiner merges intervals that come in ascending order of first address
// into canonical ones: an interval that overlaps or touches the pending one
// extends it, any other closes it.
class Joiner {
 public:
  Joiner(Output& out, Interval first) noexcept
      : out_(out), first_(first.first.value()), last_(first.last.value()) {}
  void add(std::uint64_t first, std::uint64_t last) noexcept {
    const bool join = first <= last_ + 1;
    out_.put(kept_, intervalOf(first_, last_));
    kept_ += static_cast<std::size_t>(!join);
    first_ = choose(join, first_, first);
    last_ = choose(join, larger(last_, last), last);
  }
  void add(Interval next) noexcept { add(next.first.value(), next.last.value()); }
  // finish closes the pending interval and returns how many were kept.
  [[nodiscard]] std::size_t finish() noexcept {
    out_.put(kept_, intervalOf(first_, last_));
    return kept_ + 1;
  }

 private:
  Output& out_;
  std::size_t kept_ = 0;
  std::uint64_t first_;  // the pending interval
  std::uint64_t last_;
};

// holderOf returns the first interval whose last address is at or above
// address: the one that holds address if any does.
[[nodiscard]] const Interval* holderOf(std::span<const Interval> intervals, Ipv4 address) noexcept {
  // Branch-free halving: the loop's length depends on the size alone.
  const Interval* base = intervals.data();
  std::size_t length = intervals.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    // Fetch both places the next probe may be while this one is compared.
    const std::size_t nextHalf = (length - half) / 2;
    if (nextHalf > 0) {
      __builtin_prefetch(base + nextHalf - 1);
      __builtin_prefetch(base + half + nextHalf - 1);
    }
    base = base[half - 1].last < address ? base + half : base;
    length -= half;
  }
  if (length == 1 && base->last < address) ++base;
  return base;
}

}  // namespace

AddressSet AddressSet::Builder::build() {
  // In place, so that a build that fails for memory leaves every entry added.
  canonicalize(entries_);
  return AddressSet(std::exchange(entries_, {}));
}

AddressSet::AddressSet(std::initializer_list<Interval> intervals) {
  Builder builder;
  for (const Interval interval : intervals) builder.add(interval);
  *this = builder.build();
}

AddressSet::AddressSet(std::initializer_list<Prefix> blocks) {
  Builder builder;
  for (const Prefix block : blocks) builder.add(block);
  *this = builder.build();
}

AddressSet::AddressSet(std::initializer_list<Ipv4> addresses) {
  Builder builder;
  for (const Ipv4 address : addresses) builder.add(address);
  *this = builder.build();
}

AddressSet AddressSet::all() { return AddressSet{Prefix()}; }

bool AddressSet::contains(Ipv4 address) const noexcept {
  const Interval* holder = holderOf(intervals_, address);
  return holder != intervals_.data() + intervals_.size() && holder->first <= address;
}

bool AddressSet::contains(Prefix block) const noexcept { return contains(block.interval()); }

bool AddressSet::contains(Interval interval) const noexcept {
  const Interval* holder = holderOf(intervals_, interval.first);
  return holder != intervals_.data() + intervals_.size() && holder->contains(interval);
}

bool AddressSet::overlaps(Interval interval) const noexcept {
  const Interval* holder = holderOf(intervals_, interval.first);
  return holder != intervals_.data() + intervals_.size() && holder->first <= interval.last;
}

bool AddressSet::overlaps(const AddressSet& other) const noexcept {
  const AddressSet& small = other.intervals_.size() < intervals_.size() ? other : *this;
  const AddressSet& large = &small == this ? other : *this;
  return std::any_of(small.intervals_.begin(), small.intervals_.end(),
                     [&](Interval interval) { return large.overlaps(interval); });
}

std::uint64_t AddressSet::size() const noexcept {
  std::uint64_t total = 0;
  for (const Interval interval : intervals_) total += interval.size();
  return total;
}

AddressSet unite(const AddressSet& a, const AddressSet& b) {
  const std::span<const Interval> left = a.intervals();
  const std::span<const Interval> right = b.intervals();
  if (left.empty()) return b;
  if (right.empty()) return a;
  Output out(left.size() + right.size());
  std::size_t i = 0;
  std::size_t j = 0;
  Joiner joiner(out, std::min(left[0], right[0]));
  while (i < left.size() && j < right.size()) {
    const bool fromLeft = left[i].first <= right[j].first;
    joiner.add(choose(fromLeft, left[i].first.value(), right[j].first.value()),
               choose(fromLeft, left[i].last.value(), right[j].last.value()));
    i += static_cast<std::size_t>(fromLeft);
    j += static_cast<std::size_t>(!fromLeft);
  }
  for (; i < left.size(); ++i) joiner.add(left[i]);
  for (; j < right.size(); ++j) joiner.add(right[j]);
  return out.take(joiner.finish());
}

// Pieces of two canonical lists never touch, so each piece an intersection
// sweep finds is an interval of the result as it is.
AddressSet intersect(const AddressSet& a, const AddressSet& b) {
  const std::span<const Interval> left = a.intervals();
  const std::span<const Interval> right = b.intervals();
  Output out(left.size() + right.size());
  std::size_t kept = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    const std::uint64_t first = larger(left[i].first.value(), right[j].first.value());
    const std::uint64_t leftLast = left[i].last.value();
    const std::uint64_t rightLast = right[j].last.value();
    const std::uint64_t last = smaller(leftLast, rightLast);
    out.put(kept, intervalOf(first, last));
    kept += static_cast<std::size_t>(first <= last);
    const bool leftEndsFirst = leftLast < rightLast;
    i += static_cast<std::size_t>(leftEndsFirst);
    j += static_cast<std::size_t>(!leftEndsFirst);
  }
  return out.take(kept);
}

// subtract intersects a with the gaps of b, read off b as the sweep goes.
AddressSet subtract(const AddressSet& a, const AddressSet& b) {
  const std::span<const Interval> left = a.intervals();
  const std::span<const Interval> right = b.intervals();
  if (left.empty() || right.empty()) return a;
  Output out(left.size() + right.size() + 1);
  std::size_t kept = 0;
  std::size_t i = 0;
  std::size_t k = 0;           // the gap below right[k] is the one at hand
  std::uint64_t gapFirst = 0;  // its first address
  if (right[0].first.value() == 0) {
    gapFirst = std::uint64_t{right[0].last.value()} + 1;
    k = 1;
  }
  // Every gap below an interval of b holds an address: b is canonical.
  while (i < left.size() && k < right.size()) {
    const std::uint64_t gapLast = std::uint64_t{right[k].first.value()} - 1;
    const std::uint64_t leftLast = left[i].last.value();
    const std::uint64_t first = larger(left[i].first.value(), gapFirst);
    const std::uint64_t last = smaller(leftLast, gapLast);
    out.put(kept, intervalOf(first, last));
    kept += static_cast<std::size_t>(first <= last);
    const bool leftEndsFirst = leftLast < gapLast;
    i += static_cast<std::size_t>(leftEndsFirst);
    gapFirst = choose(leftEndsFirst, gapFirst, std::uint64_t{right[k].last.value()} + 1);
    k += static_cast<std::size_t>(!leftEndsFirst);
  }
  // Above the last interval of b, the last gap runs to the top (and is
  // empty when b ends there).
  for (; i < left.size() && k == right.size(); ++i) {
    const std::uint64_t first = larger(left[i].first.value(), gapFirst);
    out.put(kept, intervalOf(first, left[i].last.value()));
    kept += static_cast<std::size_t>(first <= left[i].last.value());
  }
  return out.take(kept);
}

AddressSet complement(const AddressSet& set) {
  Output out(set.intervals().size() + 1);
  std::size_t kept = 0;
  std::uint64_t start = 0;  // the first address above the intervals seen
  for (const Interval interval : set.intervals()) {
    out.put(kept, intervalOf(start, interval.first.value() - std::uint64_t{1}));
    kept += static_cast<std::size_t>(interval.first.value() > start);
    start = std::uint64_t{interval.last.value()} + 1;
  }
  if (start <= 0xFFFFFFFFU) out.put(kept++, intervalOf(start, 0xFFFFFFFFU));
  return out.take(kept);
}

AddressSetIndex::AddressSetIndex(const AddressSet& set)
    : intervals_(set.intervals()), starts_((std::size_t{1} << 16U) + 1) {
  std::size_t at = 0;
  for (std::size_t h = 0; h < starts_.size() - 1; ++h) {
    const std::uint64_t bottom = std::uint64_t{h} << 16U;
    while (at < intervals_.size() && intervals_[at].last.value() < bottom) ++at;
    starts_[h] = static_cast<std::uint32_t>(at);
  }
  starts_.back() = static_cast<std::uint32_t>(intervals_.size());
}

bool AddressSetIndex::contains(Ipv4 address) const noexcept {
  const std::size_t h = address.value() >> 16U;
  // The holder, if any, is at or after the first interval reaching this /16
  // and at or before the first reaching the next one.
  const std::size_t low = starts_[h];
  const std::size_t high = std::min<std::size_t>(starts_[h + 1] + 1, intervals_.size());
  const std::span<const Interval> candidates = intervals_.subspan(low, high - low);
  const Interval* holder = holderOf(candidates, address);
  return holder != candidates.data() + candidates.size() && holder->first <= address;
}

std::string toString(const AddressSet& set) {
  std::string text = "{";
  std::array<char, kMaxIntervalText> buffer{};
  for (const Interval interval : set.intervals()) {
    if (text.size() > 1) text += ", ";
    text.append(buffer.data(), formatTo(interval, buffer.data()));
  }
  text += '}';
  return text;
}

std::ostream& operator<<(std::ostream& out, const AddressSet& set) { return out << toString(set); }

PrefixCover::iterator::iterator(const Interval* at, const Interval* end) noexcept
    : at_(at), end_(end) {
  if (at_ != end_) settle(at_->first.value());
}

void PrefixCover::iterator::settle(std::uint64_t start) noexcept {
  block_ = internal::PrefixAccess::trusted(static_cast<std::uint32_t>(start),
                                           internal::largestBlockAt(start, at_->last.value()));
}

void PrefixCover::iterator::advance() noexcept {
  const std::uint64_t next = std::uint64_t{block_.network().value()} + block_.size();
  if (next > at_->last.value()) {
    ++at_;
    if (at_ != end_) settle(at_->first.value());
    return;
  }
  settle(next);
}

}  // namespace quarvel
