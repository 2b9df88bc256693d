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
#include <optional>
#include <utility>

#include "set_internal.hpp"

namespace quarvel::internal {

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
// From this many entries on, a build splits in place rather than into a
// twin array: 80 MB of fresh scratch at 10^7 entries cost more in page
// faults than the in-place split's extra moves.
constexpr std::size_t kInPlaceFrom = std::size_t{1} << 20U;
// A split in place moves entries in blocks of this many (512 bytes): the
// 256 block buffers (128 KiB) stay in the second-level cache.
constexpr std::size_t kBlock = 64;
// Each split in place takes eight bits or more of the 32: at most four are
// under way at once, each holding its buffers.
constexpr std::size_t kLevels = 4;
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
  // room holds kInCache entries; buffers (kLevels * kSplitBuckets + 2) *
  // kBlock entries and owners a byte for each kBlock entries of the largest
  // range split in place, or both are null where no split is done in place.
  RadixSort(Sink& sink, Interval* room, Interval* buffers, std::uint8_t* owners) noexcept
      : sink_(sink), room_(room), buffers_(buffers), owners_(owners) {}

  // sort sorts the count entries at from, whose first addresses agree on
  // every bit from bit `bits` up, using twin as scratch.
  void sort(Interval* from, Interval* twin, std::size_t count, unsigned bits) noexcept {
    if (count <= kFew) {
      comparisonSortByFirst<Ipv4>(std::span<Interval>(from, count));
      sink_.add(from, count);
    } else if (count <= kInCache) {
      sortInCache(from, count, bits);
    } else {
      Starts start{};
      const std::optional<Digit> digit = digitOf(from, count, bits, start);
      if (!digit) {
        sink_.add(from, count);  // every first address is the same
      } else if (twin != nullptr) {
        split(from, twin, start, *digit);
      } else {
        splitInPlace(from, start, *digit);
      }
    }
  }

 private:
  using Starts = std::array<std::size_t, kSplitBuckets + 1>;

  // Digit is the bits of a first address a split goes by:
  // (first >> shift) & mask.
  struct Digit {
    unsigned shift;
    std::uint32_t mask;
  };

  // digitOf finds the top eight bits below `bits` on which the entries
  // differ, skipping digits every entry shares, and fills start with where
  // each bucket of that digit begins. Returns nothing when every first
  // address is the same.
  static std::optional<Digit> digitOf(const Interval* from, std::size_t count, unsigned bits,
                                      Starts& start) noexcept {
    for (;;) {
      if (bits == 0) return std::nullopt;
      const unsigned shift = bits - std::min(bits, kSplitBits);
      const std::uint32_t mask = (std::uint32_t{1} << (bits - shift)) - 1;
      start.fill(0);
      for (std::size_t i = 0; i < count; ++i) ++start[((keyOf(from[i]) >> shift) & mask) + 1];
      if (std::find(start.begin(), start.end(), count) == start.end()) {
        for (std::size_t b = 1; b <= kSplitBuckets; ++b) start[b] += start[b - 1];
        return Digit{shift, mask};
      }
      bits = shift;  // one bucket holds them all
    }
  }

  // split moves the entries to buckets in twin by the digit whose buckets
  // begin at start, and sorts each.
  void split(Interval* from, Interval* twin, const Starts& start, Digit digit) noexcept {
    const auto [shift, mask] = digit;
    const std::size_t count = start.back();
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

  // splitInPlace moves the entries to buckets as split does, within their
  // own array. Read from the top down, each entry waits in its bucket's
  // block buffer, and a full block is written back at the top, behind the
  // reading; the blocks are then put in bucket order a whole block at a
  // time. They end up above where their buckets begin, by at most the
  // entries still in the buffers, so each bucket in turn moves down to its
  // place (into the cache, just before it is sorted) over room that only
  // buckets already sorted held.
  void splitInPlace(Interval* from, const Starts& start, Digit digit) noexcept {
    const auto [shift, mask] = digit;
    const std::size_t count = start.back();
    // A bucket split again in place takes the next level's buffers, while
    // this level's still hold the entries left in them.
    Interval* const buffers = buffers_ + level_ * kSplitBuckets * kBlock;
    std::array<std::size_t, kSplitBuckets> held{};
    std::size_t written = 0;
    for (std::size_t i = count; i-- > 0;) {
      const Interval entry = from[i];
      const std::size_t b = (keyOf(entry) >> shift) & mask;
      Interval* buffer = buffers + b * kBlock;
      buffer[held[b]++] = entry;
      if (held[b] == kBlock) {
        written += kBlock;
        // written <= count - i: only entries already read are written over.
        std::memcpy(from + count - written, buffer, sizeof(Interval) * kBlock);
        owners_[written / kBlock - 1] = static_cast<std::uint8_t>(b);
        held[b] = 0;
      }
    }
    // Block place p is at base + p * kBlock, and the block written j-th was
    // at place blocks - 1 - j.
    const std::size_t blocks = written / kBlock;
    Interval* const base = from + (count - written);
    std::reverse(owners_, owners_ + blocks);
    const auto block = [base](std::size_t place) noexcept { return base + place * kBlock; };
    // Bucket b's whole blocks go to the places firstBlock[b] on, in cycles
    // as an American flag sort moves entries, through two spare blocks.
    std::array<std::size_t, kSplitBuckets + 1> firstBlock{};
    for (std::size_t b = 0; b < kSplitBuckets; ++b) {
      firstBlock[b + 1] = firstBlock[b] + (start[b + 1] - start[b]) / kBlock;
    }
    std::array<std::size_t, kSplitBuckets> next{};
    std::copy(firstBlock.begin(), firstBlock.end() - 1, next.begin());
    Interval* moving = buffers_ + kLevels * kSplitBuckets * kBlock;
    Interval* other = moving + kBlock;
    for (std::size_t b = 0; b < kSplitBuckets; ++b) {
      while (next[b] < firstBlock[b + 1]) {
        std::size_t to = owners_[next[b]];
        if (to == b) {
          ++next[b];
          continue;
        }
        std::memcpy(moving, block(next[b]), sizeof(Interval) * kBlock);
        while (to != b) {
          // A place of bucket to still holds another bucket's block: the
          // one moving is one of to's and not yet placed.
          while (owners_[next[to]] == to) ++next[to];
          const std::size_t place = next[to]++;
          const std::size_t owner = owners_[place];
          std::memcpy(other, block(place), sizeof(Interval) * kBlock);
          std::memcpy(block(place), moving, sizeof(Interval) * kBlock);
          owners_[place] = static_cast<std::uint8_t>(to);
          std::swap(moving, other);
          to = owner;
        }
        std::memcpy(block(next[b]), moving, sizeof(Interval) * kBlock);
        owners_[next[b]++] = static_cast<std::uint8_t>(b);
      }
    }
    // Bucket b's blocks are at base + firstBlock[b] * kBlock, at or above
    // start[b]: count - written is the entries of every buffer, and start[b]
    // less firstBlock[b] * kBlock those of the buffers below b.
    ++level_;
    for (std::size_t b = 0; b < kSplitBuckets; ++b) {
      const std::size_t size = start[b + 1] - start[b];
      if (size == 0) continue;
      const std::size_t whole = (firstBlock[b + 1] - firstBlock[b]) * kBlock;
      Interval* const place = from + start[b];
      if (whole > 0 && place != block(firstBlock[b])) {
        std::memmove(place, block(firstBlock[b]), sizeof(Interval) * whole);
      }
      if (held[b] > 0) std::memcpy(place + whole, buffers + b * kBlock, sizeof(Interval) * held[b]);
      sort(place, nullptr, size, shift);
    }
    --level_;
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
  Interval* buffers_;
  std::uint8_t* owners_;   // the bucket of each block written back
  std::size_t level_ = 0;  // how many splits in place hold their buffers
  std::array<std::array<std::uint32_t, kDigits>, kMostPasses> counts_{};
};

// Scratch is uninitialised room for count values of T.
template <class T>
class Scratch {
 public:
  explicit Scratch(std::size_t count) : count_(count), data_(std::allocator<T>().allocate(count)) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::allocator<T>().deallocate(data_, count_); }
  [[nodiscard]] T* data() const noexcept { return data_; }

 private:
  std::size_t count_;
  T* data_;
};

// Below this many entries the comparison sort beats any radix sort.
constexpr std::size_t kRadixThreshold = 1024;

// sortInto sorts entries into the sink: as they are when they come sorted,
// else by comparison when few, else by radix, splitting into a twin or in
// place as room says.
template <class Sink>
void sortInto(std::span<Interval> entries, Sink& sink, SplitRoom room) {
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
  const bool split = size > kInCache;
  const bool inPlace =
      split && (room == SplitRoom::inPlace || (room == SplitRoom::bySize && size >= kInPlaceFrom));
  // Every allocation comes first: on std::bad_alloc nothing has moved.
  const Scratch<Interval> cache(std::min(size, kInCache));
  using Entries = Scratch<Interval>;
  const std::unique_ptr<Entries> twin =
      split && !inPlace ? std::make_unique<Entries>(size) : nullptr;
  const std::unique_ptr<Entries> buffers =
      inPlace ? std::make_unique<Entries>((kLevels * kSplitBuckets + 2) * kBlock) : nullptr;
  const std::unique_ptr<Scratch<std::uint8_t>> owners =
      inPlace ? std::make_unique<Scratch<std::uint8_t>>(size / kBlock + 1) : nullptr;
  auto radix = std::make_unique<RadixSort<Sink>>(
      sink, cache.data(), buffers ? buffers->data() : nullptr, owners ? owners->data() : nullptr);
  radix->sort(entries.data(), twin ? twin->data() : nullptr, size, 32);
}

}  // namespace

void radixSortByFirst(std::span<Interval> intervals, SplitRoom room) {
  Copy copy(intervals.data());
  sortInto(intervals, copy, room);
}

std::size_t sortAndSweep(std::span<Interval> entries, SplitRoom room) {
  Sweep<Ipv4> sweep(entries.data());
  sortInto(entries, sweep, room);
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
