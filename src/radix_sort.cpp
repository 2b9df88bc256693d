// The sorts of a set build. A build of 10^7 IPv4 entries (80 MB) is bound by
// memory: four least-significant-digit passes over all of it wrote 640 MB,
// and its 80 MB of fresh scratch cost as much again in page faults. The
// IPv4 sort here makes one pass over the whole array by the top eight
// varying bits, so that each bucket (about 300 KB at 10^7) fits in the
// second-level cache, and sorts each bucket there; the sweep takes each
// bucket as it comes out of the cache, so no pass over memory is left for
// it.
#include "radix_sort.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "set_internal.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quarvel::internal {

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21U;
  // Below a few huge pages the faults cost little, and a huge page may
  // hold more than the buffer.
  if (bytes < 4 * kHuge) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);  // NOLINT: the page's address
  const std::uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (at + bytes) & ~(kHuge - 1);
  // Advice only: where the kernel refuses it, the pages are as they were.
  if (end > begin) {
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // NOLINT
  }
#endif
}

template <class A>
void comparisonSortByFirst(std::span<BasicInterval<A>> intervals) noexcept {
  std::sort(intervals.begin(), intervals.end(),
            [](BasicInterval<A> a, BasicInterval<A> b) { return a.first < b.first; });
}

namespace {

// Sweep merges intervals that come in ascending order of first address into
// canonical ones, written from out on. It may write over what it has read:
// it never writes past the place of the interval it takes.
template <class A>
class Sweep {
 public:
  explicit Sweep(BasicInterval<A>* out) noexcept : out_(out) {}
  void add(BasicInterval<A> next) noexcept {
    if (!started_) {
      current_ = next;
      started_ = true;
    } else if (touches<A>(bitsOf(current_.last), bitsOf(next.first))) {
      current_.last = std::max(current_.last, next.last);
    } else {
      out_[kept_++] = current_;
      current_ = next;
    }
  }
  void add(const BasicInterval<A>* run, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) add(run[i]);
  }
  // finish closes the pending interval and returns how many were written.
  [[nodiscard]] std::size_t finish() noexcept {
    if (started_) out_[kept_++] = current_;
    return kept_;
  }

 private:
  BasicInterval<A>* out_;
  std::size_t kept_ = 0;
  bool started_ = false;
  BasicInterval<A> current_{};
};

// Copy writes the sorted intervals from out on, as they come.
class Copy {
 public:
  explicit Copy(Interval* out) noexcept : out_(out) {}
  void add(const Interval* run, std::size_t count) noexcept {
    if (run != out_) std::memmove(out_, run, count * sizeof(Interval));
    out_ += count;
  }

 private:
  Interval* out_;
};

[[nodiscard]] std::uint32_t keyOf(Interval interval) noexcept { return interval.first.value(); }

// A bucket of at most this many entries (512 KiB, with as much again for
// the passes' other side) is sorted in the cache, by least significant
// digit first; a larger one is split by its top bits first.
constexpr std::size_t kInCache = std::size_t{1} << 16U;
// Below this many entries std::sort beats the passes and their counters.
constexpr std::size_t kFew = 64;
// Splits go by eight bits: 256 write heads stay in the first-level cache.
constexpr unsigned kSplitBits = 8;
constexpr std::size_t kSplitBuckets = std::size_t{1} << kSplitBits;
// In the cache, a pass may take up to 12 bits: 2 passes for the 24 bits a
// bucket of a split over the whole space has left, where 8-bit digits
// took 3 and about twice as long.
constexpr unsigned kMostDigitBits = 12;
constexpr unsigned kMostPasses = 3;  // 32 bits of 11

// RadixSort hands the entries of a range to its sink in ascending order of
// first address. Every range it sorts has a twin of the same size: the
// other of the entries array and the scratch array, where a split writes
// its buckets. The sink writes into the entries array behind what has been
// handed to it, never over an entry still to come.
template <class Sink>
class RadixSort {
 public:
  RadixSort(Sink& sink, Interval* room) noexcept : sink_(sink), room_(room) {}

  // sort sorts the count entries at from, whose first addresses agree on
  // every bit from bit `bits` up, using twin as scratch.
  void sort(Interval* from, Interval* twin, std::size_t count, unsigned bits) noexcept {
    if (count <= kFew) {
      comparisonSortByFirst<Ipv4>(std::span<Interval>(from, count));
      sink_.add(from, count);
    } else if (count <= kInCache) {
      sortInCache(from, count, bits);
    } else {
      split(from, twin, count, bits);
    }
  }

 private:
  // split moves the entries to buckets in twin by the top eight of their
  // bits below `bits`, skipping digits every entry shares, and sorts each.
  void split(Interval* from, Interval* twin, std::size_t count, unsigned bits) noexcept {
    std::array<std::size_t, kSplitBuckets + 1> start{};
    unsigned shift = 0;
    for (;;) {
      if (bits == 0) {  // every first address is the same
        sink_.add(from, count);
        return;
      }
      shift = bits - std::min(bits, kSplitBits);
      const std::uint32_t mask = (std::uint32_t{1} << (bits - shift)) - 1;
      start.fill(0);
      for (std::size_t i = 0; i < count; ++i) ++start[((keyOf(from[i]) >> shift) & mask) + 1];
      if (std::find(start.begin(), start.end(), count) == start.end()) break;
      bits = shift;  // one bucket holds them all
    }
    const std::uint32_t mask = (std::uint32_t{1} << (bits - shift)) - 1;
    for (std::size_t b = 1; b <= kSplitBuckets; ++b) start[b] += start[b - 1];
    std::array<std::size_t, kSplitBuckets> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (std::size_t i = 0; i < count; ++i) {
      const Interval entry = from[i];
      twin[next[(keyOf(entry) >> shift) & mask]++] = entry;
    }
    for (std::size_t b = 0; b < kSplitBuckets; ++b) {
      const std::size_t size = start[b + 1] - start[b];
      if (size > 0) sort(twin + start[b], from + start[b], size, shift);
    }
  }

  // sortInCache sorts by least significant digit first through room_: as
  // few passes as the bits need, each of at most 12 bits, none over a
  // digit every entry shares.
  void sortInCache(Interval* from, std::size_t count, unsigned bits) noexcept {
    const unsigned passes = std::max(1U, (bits + kMostDigitBits - 1) / kMostDigitBits);
    const unsigned digitBits = (bits + passes - 1) / passes;
    const std::uint32_t mask = (std::uint32_t{1} << digitBits) - 1;
    for (unsigned p = 0; p < passes; ++p) counts_[p].fill(0);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t key = keyOf(from[i]);
      for (unsigned p = 0; p < passes; ++p) ++counts_[p][(key >> (p * digitBits)) & mask];
    }
    Interval* source = from;
    Interval* target = room_;
    for (unsigned p = 0; p < passes; ++p) {
      std::array<std::uint32_t, kDigits>& heads = counts_[p];
      const unsigned shift = p * digitBits;
      if (heads[(keyOf(source[0]) >> shift) & mask] == count) continue;
      std::uint32_t offset = 0;
      for (std::size_t d = 0; d <= mask; ++d) offset += std::exchange(heads[d], offset);
      for (std::size_t i = 0; i < count; ++i) {
        const Interval entry = source[i];
        target[heads[(keyOf(entry) >> shift) & mask]++] = entry;
      }
      std::swap(source, target);
    }
    sink_.add(source, count);
  }

  static constexpr std::size_t kDigits = std::size_t{1} << kMostDigitBits;
  Sink& sink_;
  Interval* room_;  // kInCache entries
  std::array<std::array<std::uint32_t, kDigits>, kMostPasses> counts_{};
};

// Scratch is uninitialised room for entries: a large one is advised to
// huge pages before anything is written to it.
class Scratch {
 public:
  explicit Scratch(std::size_t size)
      : size_(size), data_(std::allocator<Interval>().allocate(size)) {
    adviseHugePages(data_, size * sizeof(Interval));
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::allocator<Interval>().deallocate(data_, size_); }
  [[nodiscard]] Interval* data() const noexcept { return data_; }

 private:
  std::size_t size_;
  Interval* data_;
};

// Below this many entries the comparison sort beats any radix sort.
constexpr std::size_t kRadixThreshold = 1024;

// sortInto sorts entries into the sink: as they are when they come sorted,
// else by comparison when few, else by radix.
template <class Sink>
void sortInto(std::span<Interval> entries, Sink& sink) {
  const std::size_t size = entries.size();
  if (std::is_sorted(entries.begin(), entries.end(),
                     [](Interval a, Interval b) { return a.first < b.first; })) {
    sink.add(entries.data(), size);
    return;
  }
  if (size < kRadixThreshold) {
    comparisonSortByFirst<Ipv4>(entries);
    sink.add(entries.data(), size);
    return;
  }
  // Both allocations come first: on std::bad_alloc nothing has moved.
  const Scratch room(std::min(size, kInCache));
  const std::unique_ptr<Scratch> twin = size > kInCache ? std::make_unique<Scratch>(size) : nullptr;
  auto radix = std::make_unique<RadixSort<Sink>>(sink, room.data());
  radix->sort(entries.data(), twin ? twin->data() : nullptr, size, 32);
}

}  // namespace

void radixSortByFirst(std::span<Interval> intervals) {
  Copy copy(intervals.data());
  sortInto(intervals, copy);
}

std::size_t sortAndSweep(std::span<Interval> entries) {
  Sweep<Ipv4> sweep(entries.data());
  sortInto(entries, sweep);
  return sweep.finish();
}

namespace {

// Below this many entries a bucket is sorted by comparison.
constexpr std::size_t kSmallBucket = 48;
constexpr unsigned kByteBits = 8;
constexpr std::size_t kByteBuckets = std::size_t{1} << kByteBits;

// spreadByByte sorts intervals by first address, most significant byte
// first: the byte just below the prefix all first addresses share picks the
// bucket, and each bucket is sorted the same way, which shares at least
// eight more bits. The entries move to their buckets in place, cycle by
// cycle; 256 buckets keep every bucket's head in the first-level cache.
void spreadByByte(std::span<Interval6> intervals) noexcept {
  const std::size_t size = intervals.size();
  if (size < kSmallBucket) {
    comparisonSortByFirst<Ipv6>(intervals);
    return;
  }
  const Uint128 base = bitsOf(intervals.front().first);
  Uint128 differ = 0;
  for (const Interval6 interval : intervals) differ |= bitsOf(interval.first) ^ base;
  if (differ == 0) return;  // every first address is the same
  const auto shared = static_cast<unsigned>(countlZero(differ));
  const unsigned shift = 128U - std::min(128U, shared + kByteBits);
  // The bits above the byte are shared, so the byte alone orders the
  // entries; where fewer than eight bits are left, shared ones fill it.
  const auto bucketOf = [shift](Interval6 interval) noexcept {
    return static_cast<std::size_t>(bitsOf(interval.first) >> shift) & (kByteBuckets - 1);
  };
  std::array<std::size_t, kByteBuckets + 1> start{};
  for (const Interval6 interval : intervals) ++start[bucketOf(interval) + 1];
  for (std::size_t b = 1; b <= kByteBuckets; ++b) start[b] += start[b - 1];
  std::array<std::size_t, kByteBuckets> next{};
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (std::size_t b = 0; b < kByteBuckets; ++b) {
    while (next[b] < start[b + 1]) {
      Interval6 moving = intervals[next[b]];
      for (std::size_t to = bucketOf(moving); to != b; to = bucketOf(moving)) {
        std::swap(moving, intervals[next[to]++]);
      }
      intervals[next[b]++] = moving;
    }
  }
  for (std::size_t b = 0; b < kByteBuckets; ++b) {
    if (start[b + 1] - start[b] > 1) {
      spreadByByte(intervals.subspan(start[b], start[b + 1] - start[b]));
    }
  }
}

}  // namespace

void bucketSortByFirst(std::span<Interval6> intervals) noexcept { spreadByByte(intervals); }

template <class A>
std::size_t sweep(std::span<BasicInterval<A>> sorted) noexcept {
  Sweep<A> sweep(sorted.data());
  sweep.add(sorted.data(), sorted.size());
  return sweep.finish();
}

std::size_t sortAndSweep(std::span<Interval6> entries) {
  if (entries.size() >= kRadixThreshold) {
    bucketSortByFirst(entries);
  } else {
    comparisonSortByFirst<Ipv6>(entries);
  }
  return sweep<Ipv6>(entries);
}

template void comparisonSortByFirst<Ipv4>(std::span<Interval>) noexcept;
template void comparisonSortByFirst<Ipv6>(std::span<Interval6>) noexcept;
template std::size_t sweep<Ipv4>(std::span<Interval>) noexcept;
template std::size_t sweep<Ipv6>(std::span<Interval6>) noexcept;

}  // namespace quarvel::internal
