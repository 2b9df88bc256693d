/*
 * Checks address sets by comparing their answers with the same answers worked out another way.
 * Universe supplies random entries and a bit model of them. randomPair feeds the same entries to a
 * Builder and to the model, the algebra test applies one operation to both, and expectSame
 * compares the two results. The sorting, threading and index tests compare two routes through the
 * library itself. The last test writes questions to a temporary file, runs a Python script on it
 * and compares the answers line by line. The generators have fixed seeds and are passed by
 * reference, so adding or removing a draw changes the cases that follow it.
 */
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "set_internal.hpp"
#include "support/edge_blocks.hpp"

namespace quarvel {
namespace {

static_assert(std::ranges::forward_range<PrefixCover>);
// A common range has one type for begin and end, which the iterator-pair constructor of
// std::vector needs.
static_assert(std::ranges::common_range<PrefixCover>);
static_assert(std::same_as<std::ranges::range_value_t<PrefixCover>, Prefix>);

// 2^32 does not fit in 32 bits, so the size of the space and positions one past its end are held
// in 64.
constexpr std::uint64_t kSpace = std::uint64_t{1} << 32U;
constexpr std::uint32_t kTop = 0xFFFFFFFFU;

Ipv4 ip(std::string_view text) { return parseIpv4(text); }
Prefix block(std::string_view text) { return parsePrefix(text); }
// Both ends are included, and their order is kept as given.
Interval span(std::string_view first, std::string_view last) { return {ip(first), ip(last)}; }

// ---- The literal model --------------------------------------------------
//
// Sets are drawn from one /20 window (every address of it its own
// segment) and from the edges of the space: 0.0.0.0, 255.255.255.255,
// 0.0.0.0/0, 128.0.0.0/1 and 255.255.255.254/31. Cut at all their
// boundaries, the space falls
// into a few thousand segments that every such set holds whole or not at
// all; a set is then one bit per segment, and its algebra is bitwise.

constexpr std::uint32_t kWindowSize = 4096;
const std::vector<std::uint32_t> kWindows = {0x00000000U, 0x0A141000U, 0xFFFFF000U};

// Holds the sorted cut points; segment i runs from starts_[i] to one below starts_[i + 1]. An
// interval passed to mark must begin and end on segment borders, which the random entries below
// are meant to do. A Model is only valid with the Universe whose segment count it was sized for.
class Universe {
 public:
  explicit Universe(std::uint32_t window) : window_(window) {
    std::vector<std::uint64_t> cuts = {0, 1, kSpace / 2, kTop - 1, kTop, kSpace};
    // The loop includes the window's end, so an interval ending on its last address does not cut a
    // segment. It counts in 64 bits because the top window ends at 0xFFFFF000 + 4096 = 2^32, which
    // would wrap to 0 in 32.
    for (std::uint64_t a = window; a <= std::uint64_t{window} + kWindowSize; ++a) cuts.push_back(a);
    std::sort(cuts.begin(), cuts.end());
    // Cuts repeat when the window lies at an edge: window 0 also supplies 0 and 1. A duplicate
    // left in would make an empty segment whose last address is below its first. For window 0 this
    // leaves 4101 cuts, so 4100 segments.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    starts_ = std::move(cuts);  // the last one, 2^32, ends the last segment
  }

  // There is one segment fewer than there are cuts, which keeps starts_[i + 1] in last() within
  // bounds.
  [[nodiscard]] std::size_t segments() const { return starts_.size() - 1; }
  [[nodiscard]] std::uint64_t first(std::size_t i) const { return starts_[i]; }
  [[nodiscard]] std::uint64_t last(std::size_t i) const { return starts_[i + 1] - 1; }
  [[nodiscard]] std::uint32_t window() const { return window_; }

  using Model = std::vector<bool>;

  // modelOf marks the segments inside the interval, which must not cut one.
  void mark(Model& model, Interval interval) const {
    for (std::size_t i = 0; i < segments(); ++i) {
      const bool inside = first(i) >= interval.first.value() && last(i) <= interval.last.value();
      const bool outside = last(i) < interval.first.value() || first(i) > interval.last.value();
      // A fatal assertion returns from the function it stands in, so mark has to return void. It
      // ends only mark: the caller goes on with a partly marked model, and the test is recorded as
      // failed.
      ASSERT_TRUE(inside || outside) << "interval " << interval << " cuts a segment";
      if (inside) model[i] = true;
    }
  }
  [[nodiscard]] bool holds(const Model& model, Interval interval) const {
    for (std::size_t i = 0; i < segments(); ++i) {
      if (!model[i] && first(i) <= interval.last.value() && last(i) >= interval.first.value()) {
        return false;
      }
    }
    return true;
  }
  // The mirror of holds: one held segment that shares an address with the interval is enough.
  [[nodiscard]] bool touches(const Model& model, Interval interval) const {
    for (std::size_t i = 0; i < segments(); ++i) {
      if (model[i] && first(i) <= interval.last.value() && last(i) >= interval.first.value()) {
        return true;
      }
    }
    return false;
  }
  // intervalsOf joins runs of held segments.
  [[nodiscard]] std::vector<Interval> intervalsOf(const Model& model) const {
    std::vector<Interval> out;
    for (std::size_t i = 0; i < segments(); ++i) {
      if (!model[i]) continue;
      const Ipv4 a(static_cast<std::uint32_t>(first(i)));
      const Ipv4 b(static_cast<std::uint32_t>(last(i)));
      // When segment i - 1 is held too, the last interval in out already ends just before this
      // segment, so extending it is enough. With segments 4, 5 and 7 held, the result is two
      // intervals: 4 to 5 joined, and 7 alone. expectSame needs this joined form, since it
      // compares the list with the set's own intervals.
      if (!out.empty() && i > 0 && model[i - 1]) {
        out.back().last = b;
      } else {
        out.push_back({a, b});
      }
    }
    return out;
  }
  // Adds up in 64 bits, since a model with all segments held has 2^32 addresses.
  [[nodiscard]] std::uint64_t sizeOf(const Model& model) const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < segments(); ++i) {
      if (model[i]) total += last(i) - first(i) + 1;
    }
    return total;
  }

  // Random entries: the edges of the space now and then, else blocks,
  // intervals and addresses of the window.
  [[nodiscard]] Prefix randomBlock(std::mt19937& random) const {
    if (const std::optional<Prefix> edge = test_support::sometimesEdge(random, 15)) return *edge;
    // random() % 13 gives 0 to 12, so lengths run from /20, the whole window, to /32, one address.
    // A shorter block would reach outside the window and could cut a segment.
    return Prefix::containing(randomAddress(random), 20 + static_cast<int>(random() % 13));
  }

  [[nodiscard]] Ipv4 randomAddress(std::mt19937& random) const {
    return Ipv4(window_ + static_cast<std::uint32_t>(random() % kWindowSize));
  }
  [[nodiscard]] Interval randomInterval(std::mt19937& random) const {
    // One draw in ten gives the lowest address and one in ten the highest, so some intervals run
    // from the window to an edge of the space, or across all of it.
    const auto point = [&] {
      switch (random() % 10) {
        case 0:
          return Ipv4(0U);
        case 1:
          return Ipv4(kTop);
        default:
          return randomAddress(random);
      }
    };
    Ipv4 a = point();
    Ipv4 b = point();
    // The ends are put in order here, because mark and the set would treat a reversed interval
    // differently.
    if (b < a) std::swap(a, b);
    return {a, b};
  }

 private:
  std::uint32_t window_;
  std::vector<std::uint64_t> starts_;
};

using Entry = std::variant<Ipv4, Prefix, Interval>;

// Turns an entry of any kind into the inclusive interval it covers, so that the model needs only
// one way of marking.
Interval intervalOf(const Entry& entry) {
  return std::visit(
      [](auto value) -> Interval {
        // The lambda takes its argument by value, so decltype(value) is the plain type. With a
        // const reference neither comparison would match, and an address or block would fall
        // through to the last branch.
        if constexpr (std::same_as<decltype(value), Ipv4>) {
          return {value, value};
        } else if constexpr (std::same_as<decltype(value), Prefix>) {
          return value.interval();
        } else {
          return value;
        }
      },
      entry);
}

std::vector<Entry> randomEntries(const Universe& u, std::mt19937& random, std::size_t count) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    switch (random() % 3) {
      case 0:
        entries.emplace_back(u.randomAddress(random));
        break;
      case 1:
        entries.emplace_back(u.randomBlock(random));
        break;
      default:
        entries.emplace_back(u.randomInterval(random));
        break;
    }
  }
  return entries;
}

// The set and the model must describe the same addresses; whoever changes one has to change the
// other in the same way.
struct Pair {
  AddressSet set;
  Universe::Model model;
};

Pair randomPair(const Universe& u, std::mt19937& random) {
  // Mostly small sets, so that the algebra meets empty and sparse ones.
  const std::size_t count = random() % 4 == 0 ? 0 : 1 + random() % 12;
  const std::vector<Entry> entries = randomEntries(u, random, count);
  // The model starts with all bits false, which matches the empty set that results when count is
  // 0.
  Pair pair{{}, Universe::Model(u.segments())};
  AddressSet::Builder builder;
  for (const Entry& entry : entries) {
    // The entry goes to the builder in its own type, so the overloads for addresses, blocks and
    // intervals are all used. Only the model gets it as an interval.
    std::visit([&](auto value) { builder.add(value); }, entry);
    u.mark(pair.model, intervalOf(entry));
  }
  pair.set = builder.build();
  return pair;
}

// expectSame checks every observable of the set against the model.
void expectSame(const Universe& u, const Pair& p, std::mt19937& random) {
  const std::vector<Interval> want = u.intervalsOf(p.model);
  // This comes first and is fatal, because the checks below would mostly repeat the same mismatch
  // many times over.
  ASSERT_EQ(std::vector<Interval>(p.set.intervals().begin(), p.set.intervals().end()), want)
      << "set " << p.set;
  EXPECT_EQ(p.set.size(), u.sizeOf(p.model));
  EXPECT_EQ(p.set.empty(), want.empty());
  const AddressSetIndex index(p.set);
  for (std::size_t i = 0; i < u.segments(); ++i) {
    // Testing the first and last address of each segment covers both sides of each border where
    // membership can change. The index and the set's own search are held to the same model.
    ASSERT_EQ(index.contains(Ipv4(static_cast<std::uint32_t>(u.first(i)))), bool(p.model[i]))
        << u.first(i);
    ASSERT_EQ(index.contains(Ipv4(static_cast<std::uint32_t>(u.last(i)))), bool(p.model[i]))
        << u.last(i);
    ASSERT_EQ(p.set.contains(Ipv4(static_cast<std::uint32_t>(u.first(i)))), bool(p.model[i]))
        << u.first(i);
    ASSERT_EQ(p.set.contains(Ipv4(static_cast<std::uint32_t>(u.last(i)))), bool(p.model[i]))
        << u.last(i);
  }
  for (int i = 0; i < 20; ++i) {
    // Blocks and intervals come from the same Universe, so their borders agree with the segments
    // of the model.
    const Prefix b = u.randomBlock(random);
    EXPECT_EQ(p.set.contains(b), u.holds(p.model, b.interval())) << b;
    const Interval v = u.randomInterval(random);
    EXPECT_EQ(p.set.contains(v), u.holds(p.model, v)) << v;
    EXPECT_EQ(p.set.overlaps(v), u.touches(p.model, v)) << v;
  }
  // The blocks tile the set, ascending, each maximal (its parent leaves the
  // set): the unique fewest tiling.
  AddressSet::Builder again;
  std::uint64_t after = 0;
  bool first = true;
  for (const Prefix b : p.set.prefixes()) {
    EXPECT_TRUE(first || b.network().value() >= after) << b;
    first = false;
    after = std::uint64_t{b.network().value()} + b.size();
    EXPECT_TRUE(u.holds(p.model, b.interval())) << b;
    // A /0 has no parent, so it is maximal by definition and the check is left out.
    if (b.length() > 0) {
      EXPECT_FALSE(u.holds(p.model, supernet(b, b.length() - 1).interval())) << b;
    }
    again.add(b);
  }
  // The checks above show that the blocks lie inside the set without overlap; the rebuild shows
  // that together they leave no address out.
  EXPECT_EQ(again.build(), p.set);
}

TEST(SetModel, RandomAlgebraAgreesWithBitwiseModel) {
  for (const std::uint32_t window : kWindows) {
    const Universe u(window);
    std::mt19937 random(window ^ 0x5E7U);
    SCOPED_TRACE("window " + toString(Ipv4(window)));
    std::vector<Pair> pool;
    pool.reserve(4);
    for (int i = 0; i < 4; ++i) pool.push_back(randomPair(u, random));
    for (int step = 0; step < 300; ++step) {
      // a and b may be the same pool entry, so operations on a set and itself occur too, such as a
      // subtraction that must give the empty set.
      const Pair& a = pool[random() % pool.size()];
      const Pair& b = pool[random() % pool.size()];
      Pair out{{}, Universe::Model(u.segments())};
      const auto op = random() % 5;
      for (std::size_t i = 0; i < u.segments(); ++i) {
        switch (op) {
          case 0:
            out.model[i] = a.model[i] || b.model[i];
            break;
          case 1:
            out.model[i] = a.model[i] && b.model[i];
            break;
          case 2:
            out.model[i] = a.model[i] && !b.model[i];
            break;
          case 3:
            out.model[i] = !a.model[i];
            break;
          default:
            // Operation 4 computes nothing here: the second switch replaces the whole of out,
            // model included.
            break;
        }
      }
      switch (op) {
        case 0:
          out.set = unite(a.set, b.set);
          break;
        case 1:
          out.set = intersect(a.set, b.set);
          break;
        case 2:
          out.set = subtract(a.set, b.set);
          break;
        case 3:
          out.set = complement(a.set);
          break;
        default:
          // Fresh pairs keep coming into the pool, so it does not settle on the few sets that
          // repeated unions or intersections would lead to.
          out = randomPair(u, random);
          break;
      }
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " a " +
                   toString(a.set) + " b " + toString(b.set));
      expectSame(u, out, random);
      bool share = false;
      // Two sets overlap when some segment is held by both models. The answer must not depend on
      // which set is asked.
      for (std::size_t i = 0; i < u.segments(); ++i) share = share || (a.model[i] && b.model[i]);
      EXPECT_EQ(a.set.overlaps(b.set), share);
      EXPECT_EQ(b.set.overlaps(a.set), share);
      // This must stay the last step, since a and b refer into the pool and the slot overwritten
      // may be one of theirs.
      pool[random() % pool.size()] = std::move(out);
    }
  }
}

// The same addresses give the same set however they are given.
TEST(SetModel, EqualSetsCompareEqual) {
  for (const std::uint32_t window : kWindows) {
    const Universe u(window);
    std::mt19937 random(window + 1);
    for (int i = 0; i < 200; ++i) {
      std::vector<Entry> entries = randomEntries(u, random, 1 + random() % 20);
      AddressSet::Builder forward;
      for (const Entry& e : entries) std::visit([&](auto v) { forward.add(v); }, e);
      std::shuffle(entries.begin(), entries.end(), random);
      AddressSet::Builder shuffled;
      for (const Entry& e : entries) std::visit([&](auto v) { shuffled.add(v); }, e);
      const AddressSet a = forward.build();
      const AddressSet b = shuffled.build();
      EXPECT_EQ(a, b);
      // The set's own blocks and its own intervals are two complete descriptions of it, so
      // building from either must give it back.
      EXPECT_EQ(AddressSet(a.prefixes()), a);
      EXPECT_EQ(AddressSet(a.intervals()), a);
      EXPECT_EQ(complement(complement(a)), a);
      EXPECT_EQ(unite(a, complement(a)), AddressSet::all());
      EXPECT_TRUE(intersect(a, complement(a)).empty());
    }
  }
}

TEST(AddressSet, WholeSpace) {
  const AddressSet all = complement(AddressSet{});
  EXPECT_EQ(all, AddressSet::all());
  EXPECT_EQ(all.size(), kSpace);
  ASSERT_EQ(all.intervals().size(), 1U);
  EXPECT_EQ(all.intervals()[0], span("0.0.0.0", "255.255.255.255"));
  EXPECT_EQ(std::vector<Prefix>(all.prefixes().begin(), all.prefixes().end()),
            std::vector<Prefix>{Prefix()});
  EXPECT_TRUE(complement(all).empty());
  EXPECT_EQ((AddressSet{block("128.0.0.0/1"), block("0.0.0.0/1")}), all);
  EXPECT_EQ(unite(AddressSet{span("0.0.0.0", "127.255.255.255")},
                  AddressSet{span("128.0.0.0", "255.255.255.255")}),
            all);
  // The ends of the space sit apart: no wrap from 255.255.255.255 to 0.0.0.0.
  const AddressSet ends{ip("255.255.255.255"), ip("0.0.0.0")};
  EXPECT_EQ(ends.intervals().size(), 2U);
  EXPECT_EQ(complement(ends), AddressSet{span("0.0.0.1", "255.255.255.254")});
  EXPECT_EQ(subtract(all, AddressSet{span("0.0.0.1", "255.255.255.254")}), ends);
  EXPECT_TRUE(all.contains(Prefix()));
  EXPECT_TRUE(all.overlaps(ends));
  EXPECT_FALSE(AddressSet{}.contains(ip("0.0.0.0")));
  EXPECT_FALSE(AddressSet{}.overlaps(all));
}

TEST(AddressSet, TextAndExamples) {
  // Taking .1 out of .0 to .3 leaves .0 alone and .2 to .3. The text shows a lone address without
  // a dash and a longer run with both of its ends.
  const AddressSet set = subtract(AddressSet{block("10.0.0.0/30")}, AddressSet{ip("10.0.0.1")});
  EXPECT_EQ(toString(set), "{10.0.0.0, 10.0.0.2-10.0.0.3}");
  std::ostringstream out;
  out << set;
  EXPECT_EQ(out.str(), toString(set));
  EXPECT_EQ(toString(AddressSet{}), "{}");
  // An interval whose first address is above its last adds nothing.
  AddressSet::Builder builder;
  builder.add(Interval{ip("10.0.0.9"), ip("10.0.0.1")});
  EXPECT_TRUE(builder.build().empty());
}

// The index answers as the set's own search does, at every interval's ends
// and beside them, for sets dense and sparse in the /16s.
TEST(AddressSetIndex, AgreesWithTheSetsOwnSearch) {
  std::mt19937 random(43);
  // The masks spread the first addresses over the whole space, over 256 blocks of size /16, and
  // over only four.
  for (const std::uint32_t spread : {kTop, 0x00FFFFFFU, 0x0003FFFFU}) {
    AddressSet::Builder builder;
    for (int i = 0; i < 50000; ++i) {
      const std::uint32_t first = static_cast<std::uint32_t>(random()) & spread;
      const std::uint32_t length =
          static_cast<std::uint32_t>(random() % (random() % 2 ? 8 : 200000));
      // The length is capped at the distance to the top so that the sum cannot wrap. With first at
      // 0xFFFFFFFE and length 5, the cap is 1 and the interval ends at 0xFFFFFFFF.
      builder.add(Interval{Ipv4(first), Ipv4(first + std::min(length, kTop - first))});
    }
    if (spread == kTop) builder.add(ip("255.255.255.255")).add(ip("0.0.0.0"));
    const AddressSet set = builder.build();
    const AddressSetIndex index(set);
    for (const Interval v : set.intervals()) {
      for (const std::uint64_t x :
           {std::uint64_t{v.first.value()} - 1, std::uint64_t{v.first.value()},
            std::uint64_t{v.last.value()}, std::uint64_t{v.last.value()} + 1}) {
        const Ipv4 address(static_cast<std::uint32_t>(x));
        ASSERT_EQ(index.contains(address), set.contains(address)) << address;
      }
    }
    for (int i = 0; i < 100000; ++i) {
      const Ipv4 address(static_cast<std::uint32_t>(random()) & spread);
      ASSERT_EQ(index.contains(address), set.contains(address)) << address;
    }
  }
  const AddressSet empty;
  EXPECT_FALSE(AddressSetIndex(empty).contains(ip("0.0.0.0")));
  const AddressSet all = AddressSet::all();
  EXPECT_TRUE(AddressSetIndex(all).contains(ip("255.255.255.255")));
}

// The radix sort of a build and the comparison sort give the same order.
TEST(AddressSetBuild, RadixSortAgreesWithComparisonSort) {
  std::mt19937 random(31);
  for (const std::size_t count : {0U, 1U, 2U, 1000U, 1023U, 1024U, 5000U, 100000U}) {
    std::vector<Interval> entries(count);
    // With 0xFFFF the upper 16 bits are zero in all entries. Only 65536 first addresses remain, so
    // the run of 100000 is bound to have ties.
    const std::uint32_t spread = random() % 2 == 0 ? kTop : 0xFFFFU;  // shared high digits too
    for (Interval& e : entries) {
      const std::uint32_t first = static_cast<std::uint32_t>(random()) & spread;
      const std::uint32_t extra = std::min<std::uint32_t>(random() % 4, kTop - first);
      e = {Ipv4(first), Ipv4(first + extra)};
    }
    std::vector<Interval> radix = entries;
    std::vector<Interval> comparison = entries;
    internal::radixSortByFirst(radix);
    internal::comparisonSortByFirst(comparison);
    ASSERT_EQ(radix.size(), count);
    // The order is checked before the full sort below, which would hide a wrong one.
    EXPECT_TRUE(std::is_sorted(radix.begin(), radix.end(), [](Interval a, Interval b) {
      return a.first < b.first;
    })) << count;
    std::sort(radix.begin(), radix.end());  // ties on first may come in either order
    std::sort(comparison.begin(), comparison.end());
    // With ties settled by the full sort, equality means that no entry was lost, doubled or
    // changed on the way.
    EXPECT_EQ(radix, comparison) << count;
  }
}

// The in-place bucket sort of an IPv6 build and the comparison sort give
// the same order, whatever prefix the first addresses share: none, a /48,
// the whole high half, all but a few bits (many ties), or all of them.
TEST(AddressSetBuild, BucketSortAgreesWithComparisonSort6) {
  std::mt19937_64 random(41);
  struct Spread {
    std::uint64_t high;  // the bits of each half that vary
    std::uint64_t low;
  };
  const std::vector<Spread> spreads = {
      {~0ULL, ~0ULL}, {0xFFFFU, ~0ULL}, {0, ~0ULL}, {0, 0x7U}, {0, 0}};
  for (const std::size_t count : {0U, 1U, 2U, 47U, 48U, 49U, 1000U, 5000U, 100000U}) {
    for (const Spread spread : spreads) {
      std::vector<Interval6> entries(count);
      // Drawn once per run from the bits that do not vary, so all first addresses share them. With
      // high at 0xFFFF the upper 48 bits are fixed; with only 0x7 varying there are just eight
      // possible first addresses.
      const std::uint64_t fixedHigh = random() & ~spread.high;
      const std::uint64_t fixedLow = random() & ~spread.low;
      for (Interval6& e : entries) {
        const Ipv6 first((random() & spread.high) | fixedHigh, (random() & spread.low) | fixedLow);
        const Ipv6 last =
            first.low() == ~0ULL ? first : Ipv6(first.high(), first.low() + random() % 3);
        e = {first, last};
      }
      std::vector<Interval6> bucket = entries;
      std::vector<Interval6> comparison = entries;
      internal::bucketSortByFirst(bucket);
      internal::comparisonSortByFirst<Ipv6>(comparison);
      ASSERT_EQ(bucket.size(), count);
      EXPECT_TRUE(std::is_sorted(bucket.begin(), bucket.end(),
                                 [](Interval6 a, Interval6 b) { return a.first < b.first; }))
          << count << " " << spread.high << " " << spread.low;
      std::sort(bucket.begin(), bucket.end());  // ties on first may come in either order
      std::sort(comparison.begin(), comparison.end());
      EXPECT_EQ(bucket, comparison) << count << " " << spread.high << " " << spread.low;
    }
  }
}

// Sets built apart on several threads unite to the set one build gives.
TEST(AddressSetBuild, PartialSetsBuiltOnThreadsUniteToOneBuild) {
  const Universe u(0x0A141000U);
  std::mt19937 random(37);
  std::vector<Entry> entries = randomEntries(u, random, 40000);
  // These addresses may fall anywhere in the space, even inside a segment, because this test
  // compares sets with sets and uses no model.
  for (int i = 0; i < 2000; ++i) entries.emplace_back(Ipv4(static_cast<std::uint32_t>(random())));
  constexpr std::size_t kThreads = 4;
  // Sized before the threads start, so the slots do not move. Each thread writes only parts[t] and
  // merely reads entries, which is why no lock is needed.
  std::vector<AddressSet> parts(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      AddressSet::Builder builder;
      // Thread t takes entries t, t + 4, t + 8 and so on, so the shares are disjoint and together
      // cover the whole list.
      for (std::size_t i = t; i < entries.size(); i += kThreads) {
        std::visit([&](auto v) { builder.add(v); }, entries[i]);
      }
      parts[t] = builder.build();
    });
  }
  // The parts may be read only after these joins.
  for (std::thread& thread : threads) thread.join();
  AddressSet::Builder whole;
  for (const Entry& e : entries) std::visit([&](auto v) { whole.add(v); }, e);
  const AddressSet once = whole.build();
  EXPECT_EQ(unite(unite(parts[0], parts[1]), unite(parts[2], parts[3])), once);
  // The same parts in another order and grouping, since the union must not depend on either.
  EXPECT_EQ(unite(parts[3], unite(parts[1], unite(parts[2], parts[0]))), once);
  AddressSet::Builder ofParts;
  for (const AddressSet& part : parts) ofParts.add(part);
  EXPECT_EQ(ofParts.build(), once);
}

// ---- Python's ipaddress as an oracle ------------------------------------

std::string blocksText(const auto& blocks) {
  std::string text;
  for (const Prefix b : blocks) {
    // The separator goes between blocks only, because answers are compared as exact text. An empty
    // range gives an empty line, as when a block is taken out of itself.
    if (!text.empty()) text += ' ';
    text += toString(b);
  }
  return text;
}

struct OracleCase {
  std::string question;  // the line the script reads
  std::string want;      // what this library answers
};

// randomNear returns a block near base, or now and then an edge of the space.
Prefix randomNear(std::mt19937& random, std::uint32_t base, int shortest) {
  if (const std::optional<Prefix> edge = test_support::sometimesEdge(random, 20)) return *edge;
  // The XOR changes only the low 16 bits, so the address stays in the /16 of base. Lengths run
  // from shortest to 32: with shortest 16, random() % 17 adds 0 to 16. An edge returned above
  // ignores shortest.
  return Prefix::containing(
      Ipv4(base ^ (static_cast<std::uint32_t>(random()) & 0xFFFFU)),
      shortest + static_cast<int>(random() % static_cast<unsigned>(33 - shortest)));
}

// Half of the bases are the lowest or the highest address, so that many questions lie against an
// end of the space.
std::uint32_t randomBase(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return 0U;
    case 1:
      return kTop;
    default:
      return static_cast<std::uint32_t>(random());
  }
}

std::vector<OracleCase> oracleCases(std::map<std::string, int>& counts) {
  std::mt19937 random(41);
  std::vector<OracleCase> cases;
  // Counts the case under its operation and puts the operation's name at the front of the question
  // line.
  const auto add = [&](const std::string& op, std::string question, std::string want) {
    ++counts[op];
    cases.push_back({op + " " + std::move(question), std::move(want)});
  };
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t base = randomBase(random);
    std::vector<Prefix> blocks(1 + random() % 30);
    // Sharing one base puts most blocks of a case in the same /16, where they often nest, repeat
    // or adjoin and so give collapsing something to do.
    for (Prefix& b : blocks) b = randomNear(random, base, 16);
    const AddressSet collapsed(blocks);
    add("collapse", blocksText(blocks), blocksText(collapsed.prefixes()));
  }
  for (int i = 0; i < 3000; ++i) {
    const Prefix outer = randomNear(random, randomBase(random), 0);
    const int length =
        outer.length() + static_cast<int>(random() % static_cast<unsigned>(33 - outer.length()));
    // The offset is below the size of outer and the length is no shorter than outer's, so inner
    // lies within outer. For a /24 that means offsets 0 to 255 and lengths 24 to 32.
    const Prefix inner = Prefix::containing(
        Ipv4(outer.network().value() + static_cast<std::uint32_t>(random() % outer.size())),
        length);
    const AddressSet excluded = subtract(AddressSet{outer}, AddressSet{inner});
    add("exclude", toString(outer) + " " + toString(inner), blocksText(excluded.prefixes()));
  }
  for (int i = 0; i < 5000; ++i) {
    const std::uint32_t base = randomBase(random);
    // One end in eight falls anywhere; the others share the top 12 bits of base, so intervals
    // range from short to very long.
    const auto point = [&] {
      return Ipv4(random() % 8 == 0 ? static_cast<std::uint32_t>(random())
                                    : base ^ (static_cast<std::uint32_t>(random()) & 0xFFFFFU));
    };
    Interval v{point(), point()};
    if (v.last < v.first) std::swap(v.first, v.last);
    add("summarize", toString(v.first) + " " + toString(v.last), blocksText(prefixesOf(v)));
  }
  for (int i = 0; i < 2000; ++i) {
    const Prefix b = randomNear(random, randomBase(random), 0);
    // At most eight bits are added, which limits one answer to 256 blocks. The cap matters near
    // the end: a /28 plus 8 would be 36 and becomes 32.
    const int length = std::min(32, b.length() + static_cast<int>(random() % 9));
    add("subnets", toString(b) + " " + std::to_string(length), blocksText(subnets(b, length)));
  }
  for (int i = 0; i < 2000; ++i) {
    const Prefix b = randomNear(random, randomBase(random), 0);
    // Adding one makes the block's own length a possible answer and keeps the divisor above zero
    // for a /0.
    const int length = static_cast<int>(random() % static_cast<unsigned>(b.length() + 1));
    add("supernet", toString(b) + " " + std::to_string(length), toString(supernet(b, length)));
  }
  for (int i = 0; i < 2000; ++i) {
    Prefix b = randomNear(random, randomBase(random), 22);
    // An edge block can be far shorter than the 22 asked for. It is replaced by a block of /22 to
    // /32 at the top of the space, so no question here covers more than 1024 addresses.
    if (b.length() < 22)
      b = supernet(block("255.255.255.255/32"), 22 + static_cast<int>(random() % 11));
    const Interval hosts = b.usableHosts();
    add("hosts", toString(b),
        toString(hosts.first) + " " + toString(hosts.last) + " " + std::to_string(hosts.size()));
  }
  return cases;
}

TEST(IpaddressOracle, AgreesOnRandomCases) {
  // A non-zero status means that python3 or the module is missing, so the test is skipped and not
  // failed.
  if (std::system("python3 -c 'import ipaddress' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 with ipaddress is not available";
  }
  // The script is found through the path of this source file, so the source tree has to be present
  // when the test runs.
  const std::filesystem::path script =
      std::filesystem::path(__FILE__).parent_path() / "support" / "ipaddress_oracle.py";
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process id keeps the files of test runs going on at the same time apart.
  const std::string stem = "quarvel_set_oracle_" + std::to_string(::getpid());
  const std::filesystem::path input = dir / (stem + ".in");
  const std::filesystem::path output = dir / (stem + ".out");

  std::map<std::string, int> counts;
  const std::vector<OracleCase> cases = oracleCases(counts);
  {
    // The block around this stream closes it, and so flushes it, before the script opens the file.
    std::ofstream out(input);
    for (const OracleCase& c : cases) out << c.question << '\n';
  }
  const std::string command =
      "python3 '" + script.string() + "' '" + input.string() + "' '" + output.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream answers(output);
  std::string line;
  std::size_t i = 0;
  // The index is tested before a line is read, and it lives outside the loop so that the check
  // below can tell how many answers came.
  for (; i < cases.size() && std::getline(answers, line); ++i) {
    EXPECT_EQ(cases[i].want, line) << cases[i].question;
  }
  EXPECT_EQ(i, cases.size()) << "the oracle answered fewer cases";
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  for (const auto& [op, count] : counts) std::printf("oracle %s: %d cases\n", op.c_str(), count);
}

}  // namespace
}  // namespace quarvel
