// The sorts of a set build (src/radix_sort.cpp) against std::sort, and the
// fused sort and sweep against std::sort and a plain merge, on inputs of
// every shape the radix sort treats apart: few entries, one bucket that
// fits the cache, splits (into a twin array and in place), buckets too
// large for the cache (split again), buckets of whole blocks only, digits
// every entry shares, duplicates, sorted and reversed input.
#include <quarvel/prefix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "radix_sort.hpp"

namespace quarvel {
namespace {

using internal::Uint128;

// Shape makes the first address of entry i of n, from a random number.
struct Shape {
  std::string name;
  std::function<std::uint32_t(std::size_t i, std::size_t n, std::uint32_t random)> first;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"anywhere", [](std::size_t, std::size_t, std::uint32_t r) { return r; }},
      {"one /16",
       [](std::size_t, std::size_t, std::uint32_t r) { return 0x0A140000U | (r >> 16U); }},
      {"second byte fixed",
       [](std::size_t, std::size_t, std::uint32_t r) { return (r & 0xFF00FFFFU) | 0x00AB0000U; }},
      {"low byte fixed", [](std::size_t, std::size_t, std::uint32_t r) { return r & ~0xFFU; }},
      {"16 values", [](std::size_t, std::size_t, std::uint32_t r) { return (r % 16) << 28U; }},
      {"all equal", [](std::size_t, std::size_t, std::uint32_t) { return 0xC0000201U; }},
      // Most entries in one /8 and one /16 of it: buckets larger than the
      // cache, split again below the top byte.
      {"skewed",
       [](std::size_t, std::size_t, std::uint32_t r) {
         return r % 8 == 0 ? r : r % 8 < 6 ? 0x0A000000U | (r & 0xFFFFU) : 0x0B000000U | (r >> 8U);
       }},
      // Nine in ten in one /8, eight in ten in one /16 of it, seven in ten in
      // one /24 of that: a bucket too large for the cache at every byte.
      {"nested",
       [](std::size_t, std::size_t, std::uint32_t r) {
         if (r % 10 == 0) return r;
         if (r % 100 < 10) return 0x0A000000U | (r >> 8U);
         if (r % 1000 < 100) return 0x0A0B0000U | (r >> 16U);
         return 0x0A0B0C00U | (r >> 24U);
       }},
      {"ascending",
       [](std::size_t i, std::size_t n, std::uint32_t) {
         return static_cast<std::uint32_t>((std::uint64_t{i} << 32U) / std::max<std::size_t>(n, 1));
       }},
      {"descending",
       [](std::size_t i, std::size_t n, std::uint32_t) {
         return ~static_cast<std::uint32_t>((std::uint64_t{i} << 32U) /
                                            std::max<std::size_t>(n, 1));
       }},
      // Every bucket of the top byte the same size, a multiple of the in-place
      // split's block where n is: no entries left in a block buffer.
      {"whole blocks",
       [](std::size_t i, std::size_t, std::uint32_t r) {
         return static_cast<std::uint32_t>(i % 256) << 24U | (r & 0xFFFFFFU);
       }},
      {"two sorted runs",
       [](std::size_t i, std::size_t n, std::uint32_t) {
         const std::size_t half = n / 2 + 1;
         return static_cast<std::uint32_t>((std::uint64_t{i < half ? i : i - half} << 32U) / half);
       }},
  };
  return all;
}

// The sizes around each of the sort's thresholds: comparison below 64 and
// 1024 entries, one bucket in the cache up to 65,536, splits above; a few
// shapes also at a size whose buckets outgrow the cache and split again,
// and at 256 buckets of five 64-entry blocks each.
const std::vector<std::size_t> kSizes = {0, 1, 2, 64, 65, 1023, 1024, 5000, 65536, 65537};
const std::vector<std::size_t> kLarge = {81920, 100000};
bool atLarge(const Shape& shape) {
  return shape.name == "anywhere" || shape.name == "skewed" || shape.name == "nested" ||
         shape.name == "whole blocks" || shape.name == "all equal";
}
// Each split the sort may make: as a build chooses, into a twin, in place.
const std::vector<internal::SplitRoom> kRooms = {
    internal::SplitRoom::bySize, internal::SplitRoom::twin, internal::SplitRoom::inPlace};

std::vector<Interval> entriesOf(const Shape& shape, std::size_t n, std::mt19937& random) {
  std::vector<Interval> entries(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t first = shape.first(i, n, static_cast<std::uint32_t>(random()));
    // Single addresses and short runs, some reaching the top of the space.
    const std::uint32_t length = random() % 4 == 0 ? static_cast<std::uint32_t>(random() % 300) : 0;
    entries[i] = {Ipv4(first), Ipv4(first + std::min(length, 0xFFFFFFFFU - first))};
  }
  return entries;
}

bool byFirstThenLast(Interval a, Interval b) {
  return a.first != b.first ? a.first < b.first : a.last < b.last;
}

// merged is the canonical list of a sorted list, by a plain merge on
// 64-bit numbers.
std::vector<Interval> merged(const std::vector<Interval>& sorted) {
  std::vector<Interval> out;
  for (const Interval v : sorted) {
    if (!out.empty() &&
        std::uint64_t{v.first.value()} <= std::uint64_t{out.back().last.value()} + 1) {
      out.back().last = std::max(out.back().last, v.last);
    } else {
      out.push_back(v);
    }
  }
  return out;
}

TEST(RadixSort, AgreesWithStdSortOnEveryShape) {
  std::mt19937 random(2026);
  for (const Shape& shape : shapes()) {
    std::vector<std::size_t> sizes = kSizes;
    if (atLarge(shape)) sizes.insert(sizes.end(), kLarge.begin(), kLarge.end());
    for (const std::size_t n : sizes) {
      const std::vector<Interval> entries = entriesOf(shape, n, random);
      std::vector<Interval> want = entries;
      std::sort(want.begin(), want.end(), byFirstThenLast);
      const std::vector<Interval> canonical = merged(want);
      // Up to the cache's size no split is made, wherever it would go.
      const std::size_t rooms = n > 65536 ? kRooms.size() : 1;
      for (const internal::SplitRoom room : std::span(kRooms).first(rooms)) {
        const auto where = [&] {
          return shape.name + " " + std::to_string(n) + " room " +
                 std::to_string(static_cast<int>(room));
        };
        std::vector<Interval> radix = entries;
        internal::radixSortByFirst(radix, room);
        ASSERT_TRUE(std::is_sorted(radix.begin(), radix.end(), [](Interval a, Interval b) {
          return a.first < b.first;
        })) << where();
        // Ties on the first address come in any order; each last stays with
        // its first.
        std::sort(radix.begin(), radix.end(), byFirstThenLast);
        ASSERT_EQ(radix, want) << where();

        std::vector<Interval> swept = entries;
        swept.resize(internal::sortAndSweep(swept, room));
        ASSERT_EQ(swept, canonical) << where();
      }
    }
  }
}

TEST(RadixSort, SweepsTheEdgesOfTheSpace) {
  const Ipv4 top(0xFFFFFFFFU);
  struct Case {
    std::vector<Interval> entries;
    std::vector<Interval> want;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{{top, top}, {Ipv4(0), Ipv4(0)}}, {{Ipv4(0), Ipv4(0)}, {top, top}}},
      {{{Ipv4(0xFFFFFFFEU), top}, {top, top}, {Ipv4(0), top}}, {{Ipv4(0), top}}},
      // Adjacent runs join; a gap of one address keeps them apart.
      {{{Ipv4(5), Ipv4(9)}, {Ipv4(0), Ipv4(4)}, {Ipv4(11), Ipv4(12)}},
       {{Ipv4(0), Ipv4(9)}, {Ipv4(11), Ipv4(12)}}},
  };
  for (const Case& c : cases) {
    std::vector<Interval> entries = c.entries;
    entries.resize(internal::sortAndSweep(entries));
    EXPECT_EQ(entries, c.want);
  }
}

// The IPv6 build's sort and sweep, against std::sort and a plain merge
// on 128-bit numbers.
TEST(RadixSort, SortAndSweep6AgreesWithStdSortAndAMerge) {
  std::mt19937_64 random(2027);
  const Uint128 top = ~Uint128{0};
  for (const std::size_t n : {0U, 1U, 47U, 48U, 1023U, 1024U, 50000U}) {
    for (const std::uint64_t spread : {~0ULL, 0xFFFFULL, 0x3ULL}) {
      std::vector<Interval6> entries(n);
      for (Interval6& e : entries) {
        const Ipv6 first(random() & spread, random() % 3 == 0 ? ~0ULL - random() % 4 : random());
        const Uint128 bits = (Uint128{first.high()} << 64U) | first.low();
        const Uint128 last = bits + std::min<Uint128>(random() % 5, top - bits);
        e = {first,
             Ipv6(static_cast<std::uint64_t>(last >> 64U), static_cast<std::uint64_t>(last))};
      }
      std::vector<Interval6> want = entries;
      std::sort(want.begin(), want.end(), [](Interval6 a, Interval6 b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
      });
      std::vector<Interval6> canonical;
      for (const Interval6 v : want) {
        const Uint128 lastSoFar =
            canonical.empty()
                ? 0
                : (Uint128{canonical.back().last.high()} << 64U) | canonical.back().last.low();
        const Uint128 first = (Uint128{v.first.high()} << 64U) | v.first.low();
        if (!canonical.empty() && (lastSoFar == top || first <= lastSoFar + 1)) {
          canonical.back().last = std::max(canonical.back().last, v.last);
        } else {
          canonical.push_back(v);
        }
      }
      entries.resize(internal::sortAndSweep(entries));
      ASSERT_EQ(entries, canonical) << n << " " << spread;
    }
  }
}

}  // namespace
}  // namespace quarvel
