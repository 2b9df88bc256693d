// quarvel_set_bench: the value API beside glibc and the standard library on
// the same inputs: parsing and formatting addresses against inet_pton and
// inet_ntop, building address sets by radix sort and by std::sort, lookups,
// the set algebra on sets of a million intervals, and the bytes a set holds.
// Names are "<operation>/<implementation>"; bench/set_compare.py pairs them.
// Every result is checked against its baseline before anything is timed.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "set_internal.hpp"

// ---- live heap bytes, for the memory a set holds ---------------------------

namespace {
// Net bytes asked for through operator new and not yet deleted, program-wide: the standard
// library's array and nothrow forms forward to the ones below by default. It is signed so that two
// readings can be subtracted. Relaxed order is enough because the count publishes no other data.
std::atomic<std::int64_t> liveBytes{0};
}  // namespace

// Each block carries its size in front, so that delete can count it off.
// They stay out of line: inlined into a std::map's node code, g++ 12 takes
// the malloc inside new and the delete after it for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // The header is a whole max_align_t alignment, not just sizeof(std::size_t), so that raw +
  // kHeader stays as aligned as malloc's own pointer. With an alignment of 16, a request for 100
  // bytes takes 116 from malloc, stores 100 at raw and returns raw + 16.
  constexpr std::size_t kHeader = alignof(std::max_align_t);
  auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));  // NOLINT
  if (raw == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(raw) = size;  // NOLINT
  // Counts the size asked for, without the header or malloc's rounding, so the memory figures show
  // what a container requested. Every delete below must take off this same number or the
  // differences drift.
  liveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  return raw + kHeader;
}
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
  // Deleting null is legal and must stop here: there is no header in front of it to read.
  if (pointer == nullptr) return;
  constexpr std::size_t kHeader = alignof(std::max_align_t);
  // Steps back to the address malloc returned, the only one free accepts. The size has to be read
  // out before the free.
  unsigned char* raw = static_cast<unsigned char*>(pointer) - kHeader;
  liveBytes.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(raw)),  // NOLINT
                      std::memory_order_relaxed);
  std::free(raw);  // NOLINT
}
[[gnu::noinline]] void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  // The size passed in is ignored in favour of the stored one, so sized and unsized deletes take
  // off the same amount.
  operator delete(pointer);
}
// The over-aligned forms (an index's slices): the size sits just below the
// block, the alignment's worth of bytes in front of it.
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
  // room is the distance from the raw block to the pointer handed out. It is at least
  // sizeof(std::size_t), so the size fits in front even when the requested alignment is smaller.
  const std::size_t room = std::max(static_cast<std::size_t>(align), sizeof(std::size_t));
  // The length is rounded up to a multiple of room, as aligned_alloc asks, with one extra room in
  // front. For size 100 and alignment 64: (100 + 127) / 64 * 64 = 192, which is 64 in front and
  // 128 for the block; the size then sits at raw + 56 and the caller gets raw + 64.
  auto* raw = static_cast<unsigned char*>(
      std::aligned_alloc(room, (size + 2 * room - 1) / room * room));  // NOLINT
  if (raw == nullptr) throw std::bad_alloc();
  std::memcpy(raw + room - sizeof(std::size_t), &size, sizeof(std::size_t));
  liveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  return raw + room;
}
[[gnu::noinline]] void operator delete(void* pointer, std::align_val_t align) noexcept {
  if (pointer == nullptr) return;
  // Must be the same formula as in the aligned new: the offset is not stored, so a different room
  // here would read the wrong size and free the wrong address.
  const std::size_t room = std::max(static_cast<std::size_t>(align), sizeof(std::size_t));
  unsigned char* raw = static_cast<unsigned char*>(pointer) - room;
  std::size_t size = 0;
  std::memcpy(&size, raw + room - sizeof(std::size_t), sizeof(std::size_t));
  liveBytes.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  std::free(raw);  // NOLINT
}
[[gnu::noinline]] void operator delete(void* pointer, std::size_t /*size*/,
                                       std::align_val_t align) noexcept {
  operator delete(pointer, align);
}

namespace quarvel::bench {
namespace {

// The loops wrap their index with & (kTexts - 1), which works only for a power of two: (4095 + 1)
// & 4095 is 0.
constexpr std::size_t kTexts = 4096;  // a power of two
constexpr std::size_t kEntries = 1000000;
// 65,536, again a power of two because the lookup loops wrap with a mask.
constexpr std::size_t kLookups = 1U << 16U;
constexpr std::size_t kSmallSet = 10000;

void fail(const std::string& what) {
  // Ends the process with status 1, so a failed check leaves no timings behind. Callers rely on it
  // not returning: they go on as if the condition held.
  std::fprintf(stderr, "set_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- inputs ----------------------------------------------------------------

struct Inputs {
  // kTexts addresses; texts[i] is the text of addresses[i], which verify depends on when it
  // compares by index.
  std::vector<Ipv4> addresses;       // random over the whole space
  std::vector<std::string> texts;    // their canonical texts
  // Three of four entries are single addresses and the fourth is a block, so this holds 750,000
  // and entryBlocks 250,000. The two sizes add up to kEntries, the number the build rows report as
  // items.
  std::vector<Ipv4> entryAddresses;  // 10^6 entries: addresses...
  std::vector<Prefix> entryBlocks;   // ...and blocks /24 to /32
  AddressSet a;                      // two sets of 10^6 intervals each
  AddressSet b;
  AddressSet small;  // 10^4 intervals: what contains costs once the set is in cache
  std::vector<Ipv4> lookups;
  // The name that chainedLookups and indexBuild ask of their input; Set6View and MidView offer the
  // same one for other sets.
  [[nodiscard]] const AddressSet& set() const noexcept { return a; }
};

// setOfIntervals returns a set of exactly `count` intervals, their ends
// random over the whole space.
AddressSet setOfIntervals(std::mt19937& random, std::size_t count) {
  // Draws 2 * count sorted points and pairs them up as interval ends. Each round draws 64 more
  // than are lacking, then loses duplicates and points too close together; the loop tops up until
  // enough remain. The points must fit at least two apart, so count has to stay far below 2^30 for
  // the loop to end.
  std::vector<std::uint32_t> points;
  while (points.size() < 2 * count) {
    for (std::size_t i = points.size(); i < 2 * count + 64; ++i) {
      points.push_back(static_cast<std::uint32_t>(random()));
    }
    std::ranges::sort(points);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Keep a gap of two between ends so that no two intervals touch.
    std::vector<std::uint32_t> spaced;
    for (const std::uint32_t p : points) {
      // After 10, the value 11 is dropped and 12 is kept. back() + 1 wraps only when back() is the
      // highest address, and then the sorted list has nothing after it.
      if (spaced.empty() || p > spaced.back() + 1) spaced.push_back(p);
    }
    points = std::move(spaced);
  }
  // Drops the surplus from the top of the sorted list, leaving an even number of points to pair.
  points.resize(2 * count);
  AddressSet::Builder builder;
  for (std::size_t i = 0; i < count; ++i) {
    // The second point of a pair is exclusive, hence the - 1. Points 10, 12, 14, 20 give 10 to 11
    // and 14 to 19; the gap of two keeps each interval non-empty and leaves 12 and 13 out between
    // them.
    builder.add(Interval{Ipv4(points[2 * i]), Ipv4(points[2 * i + 1] - 1)});
  }
  AddressSet set = builder.build();
  // Had two intervals touched or overlapped, the builder would have merged them and the count
  // would be short.
  if (set.intervals().size() != count) fail("the interval set lost intervals");
  return set;
}

const Inputs& inputs() {
  // Built once, on the first call, and shared by the checks and the benchmarks. One generator with
  // a fixed seed feeds everything in turn, so adding or moving a draw changes all the inputs after
  // it.
  static const Inputs built = [] {
    Inputs in;
    std::mt19937 random(20261221);
    for (std::size_t i = 0; i < kTexts; ++i) {
      in.addresses.emplace_back(static_cast<std::uint32_t>(random()));
      in.texts.push_back(toString(in.addresses.back()));
    }
    for (std::size_t i = 0; i < kEntries; ++i) {
      const Ipv4 address(static_cast<std::uint32_t>(random()));
      if (i % 4 == 0) {
        // random() % 9 is 0 to 8, so the lengths run from /24 to /32. Only this branch draws a
        // second number.
        in.entryBlocks.push_back(Prefix::containing(address, 24 + static_cast<int>(random() % 9)));
      } else {
        in.entryAddresses.push_back(address);
      }
    }
    in.a = setOfIntervals(random, kEntries);
    in.b = setOfIntervals(random, kEntries);
    in.small = setOfIntervals(random, kSmallSet);
    for (std::size_t i = 0; i < kLookups; ++i) {
      in.lookups.emplace_back(static_cast<std::uint32_t>(random()));
    }
    return in;
  }();
  return built;
}

// ---- parse and format --------------------------------------------------

std::uint32_t ptonValue(const std::string& text) {
  // inet_pton stores the address in network byte order and Ipv4::value() is a host-order number,
  // so ntohl has to come before any comparison. Octets 1, 2, 3, 4 become 0x01020304.
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) fail("inet_pton refused " + text);
  return ntohl(address.s_addr);
}

void parseQuarvel(benchmark::State& state) {
  // The inputs are fetched before the timed loop, so making them never counts towards a row,
  // whichever benchmark runs first.
  const std::vector<std::string>& texts = inputs().texts;
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize makes the result count as used; without it the compiler could drop a parse
    // whose answer nobody reads.
    benchmark::DoNotOptimize(parseIpv4(texts[i]));
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void parsePton(benchmark::State& state) {
  const std::vector<std::string>& texts = inputs().texts;
  std::size_t i = 0;
  for (auto _ : state) {
    in_addr address{};
    benchmark::DoNotOptimize(inet_pton(AF_INET, texts[i].c_str(), &address));
    // The status alone would not show that the parse was done: the parsed bytes are in address, so
    // that is kept alive too.
    benchmark::DoNotOptimize(address);
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void formatQuarvel(benchmark::State& state) {
  const std::vector<Ipv4>& addresses = inputs().addresses;
  // The longest dotted text has 15 characters, so 16 hold it with a terminator to spare.
  std::array<char, 16> out{};
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = formatTo(addresses[i], out.data());
    benchmark::DoNotOptimize(end);
    // Makes the characters written to out count as read, so that the stores cannot be dropped as
    // overwritten by the next iteration.
    benchmark::ClobberMemory();
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void formatNtop(benchmark::State& state) {
  const std::vector<Ipv4>& addresses = inputs().addresses;
  std::array<char, INET_ADDRSTRLEN> out{};
  std::size_t i = 0;
  for (auto _ : state) {
    // The conversion to network order is inside the timed loop, so this row includes it along with
    // inet_ntop itself.
    const in_addr address{htonl(addresses[i].value())};
    benchmark::DoNotOptimize(inet_ntop(AF_INET, &address, out.data(), out.size()));
    benchmark::ClobberMemory();
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void toStringQuarvel(benchmark::State& state) {
  const std::vector<Ipv4>& addresses = inputs().addresses;
  std::size_t i = 0;
  for (auto _ : state) {
    // Building and destroying the string are both timed, here and in the inet_ntop row.
    std::string text = toString(addresses[i]);
    benchmark::DoNotOptimize(text);
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void toStringNtop(benchmark::State& state) {
  const std::vector<Ipv4>& addresses = inputs().addresses;
  std::size_t i = 0;
  for (auto _ : state) {
    std::array<char, INET_ADDRSTRLEN> out{};
    const in_addr address{htonl(addresses[i].value())};
    // inet_ntop returns out.data() with a terminated text, and the string constructor scans for
    // its length; that scan is part of this row's time.
    std::string text(inet_ntop(AF_INET, &address, out.data(), out.size()));
    benchmark::DoNotOptimize(text);
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- building a set ----------------------------------------------------

void buildBuilder(benchmark::State& state) {
  // Everything from the empty builder to the destruction of the finished set is inside the loop.
  // Items are entries, not sets, so the rate reads as entries per second and compares directly
  // with the radix and std_sort rows.
  const Inputs& in = inputs();
  for (auto _ : state) {
    AddressSet::Builder builder;
    builder.reserve(kEntries);
    for (const Ipv4 address : in.entryAddresses) builder.add(address);
    for (const Prefix block : in.entryBlocks) builder.add(block);
    AddressSet set = builder.build();
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries));
}

// largeEntries returns 10^7 entries of the same kinds, where the sort's
// passes over memory outweigh everything else; sorted, they come ordered
// by first address.
const std::vector<Interval>& largeEntries(bool sorted) {
  constexpr std::size_t kLarge = 10000000;
  // Both lists are made on the first call, whatever sorted says, and live until the program ends.
  // The calls come before the timed loops, so the first large row to run bears the wait but not in
  // its figures.
  static const std::vector<Interval> entries = [] {
    std::mt19937 random(20261223);
    std::vector<Interval> made;
    made.reserve(kLarge);
    for (std::size_t i = 0; i < kLarge; ++i) {
      const Ipv4 address(static_cast<std::uint32_t>(random()));
      made.push_back(
          i % 4 == 0 ? Prefix::containing(address, 24 + static_cast<int>(random() % 9)).interval()
                     : Interval{address, address});
    }
    return made;
  }();
  static const std::vector<Interval> ordered = [] {
    // Copies entries, so this static has to stay below the one it reads.
    std::vector<Interval> copy = entries;
    internal::comparisonSortByFirst(copy);
    return copy;
  }();
  return sorted ? ordered : entries;
}

// A build from 10^7 entries through the builder, as a user makes one;
// kSorted gives them in order (a list kept sorted, or sets' intervals).
template <bool kSorted>
void buildLarge(benchmark::State& state) {
  const std::vector<Interval>& entries = largeEntries(kSorted);
  for (auto _ : state) {
    AddressSet::Builder builder;
    builder.reserve(entries.size());
    for (const Interval entry : entries) builder.add(entry);
    AddressSet set = builder.build();
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}

// The baseline of the 10^7 build: the same entries copied into a vector,
// sorted by std::sort and swept.
void buildLargeStdSort(benchmark::State& state) {
  const std::vector<Interval>& entries = largeEntries(false);
  for (auto _ : state) {
    // The sort works in place, so each iteration needs a fresh copy; reusing one would time the
    // sorting of an already sorted list from the second iteration on.
    std::vector<Interval> copy;
    copy.reserve(entries.size());
    for (const Interval entry : entries) copy.push_back(entry);
    internal::comparisonSortByFirst(copy);
    // sweep merges the sorted entries in place and returns how many intervals remain at the front;
    // resize cuts off the leftovers. It needs its input ordered by first address, so it cannot
    // come before the sort.
    copy.resize(internal::sweep(copy));
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}

// The two sorts the builder may use, each followed by the same sweep.
template <bool kRadix>
void buildSorted(benchmark::State& state) {
  // Both instantiations load the same entries in the same order and differ only in the sort chosen
  // at compile time, so the gap between the two rows is the gap between the sorts.
  const Inputs& in = inputs();
  for (auto _ : state) {
    std::vector<Interval> entries;
    entries.reserve(kEntries);
    for (const Ipv4 address : in.entryAddresses) entries.push_back({address, address});
    for (const Prefix block : in.entryBlocks) entries.push_back(block.interval());
    if constexpr (kRadix) {
      internal::radixSortByFirst(entries);
    } else {
      internal::comparisonSortByFirst(entries);
    }
    entries.resize(internal::sweep(entries));
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries));
}

// ---- lookups and algebra ---------------------------------------------------

void containsQuarvel(benchmark::State& state) {
  // Searches the set itself, with no index. containsStd runs the same lookups over the same
  // intervals and is its baseline.
  const Inputs& in = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.a.contains(in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void containsIndex(benchmark::State& state) {
  const Inputs& in = inputs();
  // Built outside the loop, so these rows show lookups alone; indexBuild times the construction.
  // The library may call a benchmark function several times to settle its iteration count, and
  // each call builds the index again.
  const AddressSetIndex index(in.a);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.contains(in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The lookups of the rows above are independent: each one's address is
// known before the one before it answers, so the processor overlaps their
// memory reads. A chained lookup takes its next address by the answer of
// the last, so each waits for the one before: the latency of one lookup.
template <class Index, class In>
void chainedLookups(benchmark::State& state, const In& in) {
  // In must provide set() and a lookups list of kLookups elements, since the index wraps by that
  // mask.
  const Index index(in.set());
  std::size_t i = 0;
  for (auto _ : state) {
    const bool held = index.contains(in.lookups[i]);
    // The answer becomes part of the next position: a miss moves on by one, a hit by two. From
    // 65,535 a hit gives 65,537 & 65,535 = 1.
    i = (i + 1 + static_cast<std::size_t>(held)) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// An index built from the set of 10^6 intervals, per interval, and the
// bytes it holds for each interval.
template <class Index, class In>
void indexBuild(benchmark::State& state, const In& in) {
  double perInterval = 0;
  for (auto _ : state) {
    // Read anew in each iteration, while no index from an earlier one is alive.
    const std::int64_t before = liveBytes.load();
    const Index index(in.set());
    // The index is still alive here, so the difference is the heap it holds; scratch memory freed
    // inside the constructor cancels out, and the index object itself, being on the stack, is not
    // counted. A difference of 8,000,000 bytes over 1,000,000 intervals reads as 8. The last
    // iteration's figure is the one reported.
    perInterval = static_cast<double>(liveBytes.load() - before) /
                  static_cast<double>(in.set().intervals().size());
    benchmark::DoNotOptimize(index);
  }
  state.counters["bytes_per_interval"] = perInterval;
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(in.set().intervals().size()));
}

// containsEach answers all the lookups per iteration, 16 at a time.
void containsEachIndex(benchmark::State& state) {
  const Inputs& in = inputs();
  const AddressSetIndex index(in.a);
  // A plain array, because std::vector<bool> packs its bits and cannot back a span of bool. It
  // needs one slot per lookup.
  const auto answers = std::make_unique<bool[]>(kLookups);  // NOLINT: a bool buffer
  const std::span<bool> out(answers.get(), kLookups);
  for (auto _ : state) {
    index.containsEach(in.lookups, out);
    benchmark::ClobberMemory();
  }
  // One iteration answers kLookups addresses, so the multiplication makes the rate comparable with
  // the one-at-a-time rows.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLookups));
}

void containsSmall(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.small.contains(in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

bool containsUpperBound(std::span<const Interval> intervals, Ipv4 address) {
  // Finds the first interval that starts beyond the address. The intervals are sorted and
  // disjoint, so only the one before it can hold the address. With 10 to 11 and 14 to 19, address
  // 12 lands on the second, and 12 <= 11 fails for the first.
  const auto after = std::upper_bound(intervals.begin(), intervals.end(), address,
                                      [](Ipv4 x, Interval v) { return x < v.first; });
  // When no interval starts at or below the address, or the set is empty, after is begin(); the
  // test must come first, as there is nothing before it to read.
  return after != intervals.begin() && address <= (after - 1)->last;
}

void containsStd(benchmark::State& state) {
  const Inputs& in = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(containsUpperBound(in.a.intervals(), in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The operation is a template argument of an exact function type, which picks the AddressSet
// overload and lets the compiler see the call target. Items are the intervals of both inputs
// together.
template <AddressSet (*kOp)(const AddressSet&, const AddressSet&)>
void algebra(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    AddressSet out = kOp(in.a, in.b);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.a.intervals().size() +
                                                                         in.b.intervals().size()));
}

void complementQuarvel(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) {
    AddressSet out = complement(in.a);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.a.intervals().size()));
}

// memory reports the heap bytes a set of 10^6 intervals holds, per interval.
void memory(benchmark::State& state) {
  const Inputs& in = inputs();
  double perInterval = 0;
  for (auto _ : state) {
    // Taken before either set exists, and held is taken while both are alive. One is a copy and
    // one is built from the intervals, so dividing by twice the interval count gives the average
    // over the two ways of making a set.
    const std::int64_t before = liveBytes.load();
    AddressSet copy = in.a;
    AddressSet built(in.a.intervals());
    const std::int64_t held = liveBytes.load() - before;
    perInterval = static_cast<double>(held) / static_cast<double>(2 * in.a.intervals().size());
    benchmark::DoNotOptimize(copy);
    benchmark::DoNotOptimize(built);
  }
  state.counters["bytes_per_interval"] = perInterval;
  state.SetItemsProcessed(state.iterations());
}

// ---- checks before timing ------------------------------------------------

// ---- IPv6 sets ----------------------------------------------------------
//
// The same shapes at 128 bits: a build from 10^6 random blocks (/32 to /64
// inside 2000::/3, as routing tables hold them) and lookups in a set of 10^6
// intervals, beside the IPv4 rows above.

struct Inputs6 {
  std::vector<Prefix6> blocks;
  AddressSet6 set;
  std::vector<Ipv6> lookups;
};

const Inputs6& inputs6() {
  static const Inputs6 built = [] {
    Inputs6 in;
    std::mt19937_64 random(20261222);
    const auto global = [&] {
      // Clears the top three bits of the high half and sets them to 001, the prefix 2000::/3. A
      // draw of all ones becomes 0x3FFFFFFFFFFFFFFF and a draw of zero 0x2000000000000000.
      return Ipv6((random() & 0x1FFFFFFFFFFFFFFFULL) | 0x2000000000000000ULL, random());
    };
    for (std::size_t i = 0; i < kEntries; ++i) {
      in.blocks.push_back(Prefix6::containing(global(), 32 + static_cast<int>(random() % 33)));
    }
    AddressSet6::Builder builder;
    while (builder.size() < kEntries) {
      const Ipv6 first = global();
      // Runs from a random address to the end of its block of 65,536: a low half ending in 0x1234
      // gives an interval ending in 0xFFFF. The high half never changes, so an interval stays
      // within one /64.
      builder.add(Interval6{first, Ipv6(first.high(), first.low() | 0xFFFFU)});
    }
    in.set = builder.build();
    for (std::size_t i = 0; i < kLookups; ++i) {
      // Half the lookups land in an interval's /64, where the search goes deepest.
      const Interval6 near = in.set.intervals()[random() % in.set.intervals().size()];
      // Even positions borrow the high half of an interval in the set, so comparing high halves
      // alone cannot settle them. The set must therefore be built before the lookups are drawn.
      in.lookups.push_back(i % 2 == 0 ? Ipv6(near.first.high(), random()) : global());
    }
    return in;
  }();
  return built;
}

// Set6View names the IPv6 inputs' set as the templates above ask.
struct Set6View {
  // Must stay declared before lookups, whose initializer reads it. Both only refer to the static
  // inputs, so the view is cheap to make for one call.
  const Inputs6& in;
  std::span<const Ipv6> lookups = in.lookups;
  [[nodiscard]] const AddressSet6& set() const noexcept { return in.set; }
};

void build6(benchmark::State& state) {
  const Inputs6& in = inputs6();
  for (auto _ : state) {
    AddressSet6::Builder builder;
    builder.reserve(kEntries);
    for (const Prefix6 block : in.blocks) builder.add(block);
    AddressSet6 set = builder.build();
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries));
}

void contains6(benchmark::State& state) {
  const Inputs6& in = inputs6();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.set.contains(in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void contains6Index(benchmark::State& state) {
  const Inputs6& in = inputs6();
  const AddressSetIndex6 index(in.set);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.contains(in.lookups[i]));
    i = (i + 1) & (kLookups - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void contains6Each(benchmark::State& state) {
  const Inputs6& in = inputs6();
  const AddressSetIndex6 index(in.set);
  const auto answers = std::make_unique<bool[]>(kLookups);  // NOLINT: a bool buffer
  const std::span<bool> out(answers.get(), kLookups);
  for (auto _ : state) {
    index.containsEach(in.lookups, out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLookups));
}

bool containsUpperBound6(std::span<const Interval6> intervals, Ipv6 address) {
  const auto after = std::upper_bound(intervals.begin(), intervals.end(), address,
                                      [](Ipv6 x, Interval6 v) { return x < v.first; });
  return after != intervals.begin() && address <= (after - 1)->last;
}

// RegisterBenchmark passes only the state, so these two wrappers supply the input that indexBuild
// also wants.
void indexBuild4(benchmark::State& state) { indexBuild<AddressSetIndex>(state, inputs()); }

void indexBuild6(benchmark::State& state) {
  indexBuild<AddressSetIndex6>(state, Set6View{inputs6()});
}

void verify6() {
  const Inputs6& in = inputs6();
  const AddressSetIndex6 index(in.set);
  const auto answers = std::make_unique<bool[]>(kLookups);  // NOLINT: a bool buffer
  const std::span<bool> each(answers.get(), kLookups);
  // Answers the whole batch first; each[i] belongs to lookups[i], which the loop uses to compare
  // the batch with the single lookups.
  index.containsEach(in.lookups, each);
  for (std::size_t i = 0; i < kLookups; ++i) {
    const Ipv6 x = in.lookups[i];
    // The plain binary search is the reference; the set, the index and the batch must all agree
    // with it.
    const bool want = containsUpperBound6(in.set.intervals(), x);
    if (index.contains(x) != want || in.set.contains(x) != want || each[i] != want) {
      fail("IPv6 contains");
    }
  }
}

void verify() {
  const Inputs& in = inputs();
  for (std::size_t i = 0; i < kTexts; ++i) {
    if (parseIpv4(in.texts[i]).value() != ptonValue(in.texts[i])) fail("parse " + in.texts[i]);
    std::array<char, INET_ADDRSTRLEN> out{};
    const in_addr address{htonl(in.addresses[i].value())};
    const std::string ntop = inet_ntop(AF_INET, &address, out.data(), out.size());
    std::array<char, 16> mine{};
    // formatTo returns the end of what it wrote, so the string is made from a pair of pointers and
    // does not depend on a terminator.
    if (std::string(mine.data(), formatTo(in.addresses[i], mine.data())) != ntop ||
        toString(in.addresses[i]) != ntop) {
      fail("format " + ntop);
    }
  }
  std::vector<Interval> radix;
  for (const Ipv4 address : in.entryAddresses) radix.push_back({address, address});
  for (const Prefix block : in.entryBlocks) radix.push_back(block.interval());
  std::vector<Interval> comparison = radix;
  // The sorts order by first address only, so entries that share one may come out in different
  // orders. The lists are therefore compared after the sweep: an address 8 and a block 8 to 11
  // merge into 8 to 11 either way round.
  internal::radixSortByFirst(radix);
  internal::comparisonSortByFirst(comparison);
  radix.resize(internal::sweep(radix));
  comparison.resize(internal::sweep(comparison));
  AddressSet::Builder builder;
  builder.addAll(in.entryAddresses).addAll(in.entryBlocks);
  const AddressSet built = builder.build();
  // Ties three results together: both sorts give the same intervals, and the builder gives those
  // too.
  if (radix != comparison || !std::ranges::equal(built.intervals(), radix)) fail("build");

  const AddressSetIndex index(in.a);
  const auto answers = std::make_unique<bool[]>(kLookups);  // NOLINT: a bool buffer
  const std::span<bool> each(answers.get(), kLookups);
  index.containsEach(in.lookups, each);
  for (std::size_t i = 0; i < kLookups; ++i) {
    const Ipv4 x = in.lookups[i];
    if (in.a.contains(x) != containsUpperBound(in.a.intervals(), x) ||
        index.contains(x) != in.a.contains(x) || each[i] != in.a.contains(x) ||
        in.small.contains(x) != containsUpperBound(in.small.intervals(), x)) {
      fail("contains");
    }
  }
  const AddressSet both = intersect(in.a, in.b);
  // Two identities that hold for any sets: the parts of a outside and inside b make up a again,
  // and the part outside shares nothing with b. With a = 1 to 10 and b = 5 to 20 the parts are 1
  // to 4 and 5 to 10; they touch, so unite has to join them for the comparison to succeed.
  if (unite(subtract(in.a, in.b), both) != in.a ||
      intersect(subtract(in.a, in.b), in.b) != AddressSet{}) {
    fail("algebra");
  }
  // Goes to stderr, apart from the results that the library prints to standard output.
  std::fprintf(stderr, "set_bench: entries %zu build to %zu intervals; sets of %zu and %zu\n",
               kEntries, built.intervals().size(), in.a.intervals().size(),
               in.b.intervals().size());
}

// ---- the index for mid-sized sets ------------------------------------------
//
// A set of 10^5 intervals, whose index slices are wider than 2^16
// addresses, looked up at 10^6 distinct random addresses (not the 65,536
// repeated ones above, whose slices stay in the cache).

constexpr std::size_t kMidIntervals = 100'000;
// Not a power of two, so the loop over these lookups resets its index by comparison instead of a
// mask.
constexpr std::size_t kMidLookups = 1'000'000;

// distinctAddresses returns count distinct random addresses in random order.
std::vector<Ipv4> distinctAddresses(std::mt19937& random, std::size_t count) {
  std::vector<std::uint32_t> values;
  // Draws just the missing number each round and removes duplicates, so it ends with exactly count
  // values.
  while (values.size() < count) {
    for (std::size_t i = values.size(); i < count; ++i) {
      values.push_back(static_cast<std::uint32_t>(random()));
    }
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
  }
  // Removing duplicates left the values ascending. Looked up in that order, neighbours would fall
  // in the same or adjacent slices and find them in the cache.
  std::shuffle(values.begin(), values.end(), random);
  std::vector<Ipv4> out;
  out.reserve(count);
  for (const std::uint32_t v : values) out.emplace_back(v);
  return out;
}

struct MidInputs {
  AddressSet set;
  std::vector<Ipv4> lookups;
};

const MidInputs& midInputs() {
  static const MidInputs built = [] {
    std::mt19937 random(20261223);
    MidInputs in;
    // The set is drawn before the lookups from one generator, so a change to kMidIntervals changes
    // the lookups too.
    in.set = setOfIntervals(random, kMidIntervals);
    in.lookups = distinctAddresses(random, kMidLookups);
    return in;
  }();
  return built;
}

void containsMidIndex(benchmark::State& state) {
  const MidInputs& in = midInputs();
  const AddressSetIndex index(in.set);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.contains(in.lookups[i]));
    // Wraps to 0 after the last lookup; the increment comes first, so i is always a valid index at
    // the top of the loop.
    if (++i == in.lookups.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void containsMidEach(benchmark::State& state) {
  const MidInputs& in = midInputs();
  const AddressSetIndex index(in.set);
  const auto answers = std::make_unique<bool[]>(in.lookups.size());  // NOLINT: a bool buffer
  const std::span<bool> out(answers.get(), in.lookups.size());
  for (auto _ : state) {
    index.containsEach(in.lookups, out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.lookups.size()));
}

// MidView names the mid-sized set as indexBuild asks.
struct MidView {
  // Has no lookups member, since indexBuild asks only for set(); chainedLookups would not compile
  // with it.
  const MidInputs& in;
  [[nodiscard]] const AddressSet& set() const noexcept { return in.set; }
};

void verifyMid() {
  const MidInputs& in = midInputs();
  const AddressSetIndex index(in.set);
  const auto answers = std::make_unique<bool[]>(in.lookups.size());  // NOLINT: a bool buffer
  const std::span<bool> each(answers.get(), in.lookups.size());
  index.containsEach(in.lookups, each);
  for (std::size_t i = 0; i < in.lookups.size(); ++i) {
    // The same reference search as in verify, run over each of the distinct lookups for both the
    // single and the batched answers.
    const bool want = containsUpperBound(in.set.intervals(), in.lookups[i]);
    if (index.contains(in.lookups[i]) != want || each[i] != want) fail("contains/mid");
  }
}

}  // namespace
}  // namespace quarvel::bench

int main(int argc, char** argv) {
  using namespace quarvel;
  using namespace quarvel::bench;
  // Comes first so that the library takes its own flags out of argv. The checks run next, whatever
  // filter the flags set.
  benchmark::Initialize(&argc, argv);
  verify();
  verify6();
  // Registering only records a name and a function; nothing runs until RunSpecifiedBenchmarks. The
  // part before the last slash is the operation and the rest the implementation, so a new row has
  // to keep that shape to be paired with its baseline.
  benchmark::RegisterBenchmark("parseIpv4/quarvel", parseQuarvel);
  benchmark::RegisterBenchmark("parseIpv4/inet_pton", parsePton);
  benchmark::RegisterBenchmark("formatTo/quarvel", formatQuarvel);
  benchmark::RegisterBenchmark("formatTo/inet_ntop", formatNtop);
  benchmark::RegisterBenchmark("toString/quarvel", toStringQuarvel);
  benchmark::RegisterBenchmark("toString/inet_ntop", toStringNtop);
  benchmark::RegisterBenchmark("build/quarvel", buildBuilder)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build/10M/quarvel", buildLarge<false>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build/10M/sorted/quarvel", buildLarge<true>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build/10M/std_sort", buildLargeStdSort)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build/radix", buildSorted<true>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build/std_sort", buildSorted<false>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contains/quarvel", containsQuarvel);
  benchmark::RegisterBenchmark("contains/upper_bound", containsStd);
  benchmark::RegisterBenchmark("contains/small/quarvel", containsSmall);
  benchmark::RegisterBenchmark("contains/index/quarvel", containsIndex);
  benchmark::RegisterBenchmark("contains/each/quarvel", containsEachIndex);
  benchmark::RegisterBenchmark("unite/quarvel", algebra<unite>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("intersect/quarvel", algebra<intersect>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("subtract/quarvel", algebra<subtract>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("complement/quarvel", complementQuarvel)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memory/quarvel", memory)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("build6/quarvel", build6)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("contains6/quarvel", contains6);
  benchmark::RegisterBenchmark("contains6/index/quarvel", contains6Index);
  benchmark::RegisterBenchmark("contains6/each/quarvel", contains6Each);
  // A lambda because chainedLookups takes the input as a second argument. In the IPv6 row below,
  // the temporary view lives until the call returns, which is as long as it is used.
  benchmark::RegisterBenchmark("contains/index/chained", [](benchmark::State& state) {
    chainedLookups<AddressSetIndex>(state, inputs());
  });
  benchmark::RegisterBenchmark("contains6/index/chained", [](benchmark::State& state) {
    chainedLookups<AddressSetIndex6>(state, Set6View{inputs6()});
  });
  benchmark::RegisterBenchmark("index/build/quarvel", indexBuild4)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("index6/build/quarvel", indexBuild6)->Unit(benchmark::kMillisecond);
  // Runs after some rows are registered but still before anything is timed, so a wrong mid-sized
  // index also ends the run without results.
  verifyMid();
  benchmark::RegisterBenchmark("contains/mid/index/quarvel", containsMidIndex);
  benchmark::RegisterBenchmark("contains/mid/each/quarvel", containsMidEach)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("index/mid/build/quarvel", [](benchmark::State& state) {
    indexBuild<AddressSetIndex>(state, MidView{midInputs()});
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
