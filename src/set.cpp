// Address sets: the build (sort, then sweep), lookups by binary search, and
// the algebra as merge sweeps over two canonical interval lists.
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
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

// canonicalOf sorts and sweeps entries into a canonical list, giving the
// memory a large merge leaves unused back.
[[nodiscard]] std::vector<Interval> canonicalOf(std::vector<Interval> entries) {
  if (entries.size() >= internal::kRadixThreshold) {
    internal::radixSortByFirst(entries);
  } else {
    internal::comparisonSortByFirst(entries);
  }
  entries.resize(internal::sweep(entries));
  if (entries.capacity() - entries.size() > entries.size() / 8) entries.shrink_to_fit();
  return entries;
}

// Appender adds intervals in ascending order of first address and merges
// each with the last one kept when they overlap or touch.
class Appender {
 public:
  explicit Appender(std::size_t room) { out_.reserve(room); }
  void add(Interval next) {
    if (!out_.empty() &&
        std::uint64_t{next.first.value()} <= std::uint64_t{out_.back().last.value()} + 1) {
      out_.back().last = std::max(out_.back().last, next.last);
    } else {
      out_.push_back(next);
    }
  }
  // push adds an interval known to sit above the last one with a gap.
  void push(Interval next) { out_.push_back(next); }
  [[nodiscard]] AddressSet take() && { return SetAccess::make(std::move(out_)); }

 private:
  std::vector<Interval> out_;
};

// holderOf returns the first interval whose last address is at or above
// address: the one that holds address if any does.
[[nodiscard]] const Interval* holderOf(std::span<const Interval> intervals, Ipv4 address) noexcept {
  // Branch-free halving: the loop's length depends on the size alone.
  const Interval* base = intervals.data();
  std::size_t length = intervals.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    base = base[half - 1].last < address ? base + half : base;
    length -= half;
  }
  if (length == 1 && base->last < address) ++base;
  return base;
}

}  // namespace

AddressSet AddressSet::Builder::build() {
  std::vector<Interval> entries = std::exchange(entries_, {});
  return AddressSet(canonicalOf(std::move(entries)));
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
  Appender out(left.size() + right.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    out.add(left[i].first <= right[j].first ? left[i++] : right[j++]);
  }
  for (; i < left.size(); ++i) out.add(left[i]);
  for (; j < right.size(); ++j) out.add(right[j]);
  return std::move(out).take();
}

AddressSet intersect(const AddressSet& a, const AddressSet& b) {
  const std::span<const Interval> left = a.intervals();
  const std::span<const Interval> right = b.intervals();
  Appender out(std::min(left.size(), right.size()) * 2);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    const Ipv4 first = std::max(left[i].first, right[j].first);
    const Ipv4 last = std::min(left[i].last, right[j].last);
    // Pieces of canonical sets never touch: each goes out as it is.
    if (first <= last) out.push({first, last});
    if (left[i].last < right[j].last) {
      ++i;
    } else {
      ++j;
    }
  }
  return std::move(out).take();
}

AddressSet subtract(const AddressSet& a, const AddressSet& b) {
  const std::span<const Interval> left = a.intervals();
  const std::span<const Interval> right = b.intervals();
  Appender out(left.size() + right.size());
  std::size_t j = 0;
  for (const Interval interval : left) {
    std::uint64_t start = interval.first.value();  // the first address not yet settled
    const std::uint64_t last = interval.last.value();
    while (j < right.size() && right[j].last.value() < start) ++j;
    for (std::size_t k = j; k < right.size() && right[k].first.value() <= last; ++k) {
      if (right[k].first.value() > start) {
        out.push({Ipv4(static_cast<std::uint32_t>(start)), Ipv4(right[k].first.value() - 1)});
      }
      start = std::uint64_t{right[k].last.value()} + 1;
      if (start > last) break;
    }
    if (start <= last) {
      out.push({Ipv4(static_cast<std::uint32_t>(start)), interval.last});
    }
  }
  return std::move(out).take();
}

AddressSet complement(const AddressSet& set) {
  const std::span<const Interval> intervals = set.intervals();
  Appender out(intervals.size() + 1);
  std::uint64_t start = 0;  // the first address above the last interval seen
  for (const Interval interval : intervals) {
    if (interval.first.value() > start) {
      out.push({Ipv4(static_cast<std::uint32_t>(start)), Ipv4(interval.first.value() - 1)});
    }
    start = std::uint64_t{interval.last.value()} + 1;
  }
  if (start <= 0xFFFFFFFFU) {
    out.push({Ipv4(static_cast<std::uint32_t>(start)), Ipv4(0xFFFFFFFFU)});
  }
  return std::move(out).take();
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
