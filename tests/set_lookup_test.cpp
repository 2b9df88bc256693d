// Lookups of both families against a literal model: the set's own search,
// the index's search of its slices and the batched containsEach, on random
// sets shaped to reach every path of the fast searches: intervals sharing
// the high half of their ends (IPv6), slices holding more candidates than
// the fixed steps count, ends at the top of the space, and probes at and
// beside every end.
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "set_internal.hpp"
#include "support/wide_set_model.hpp"

namespace quarvel {
namespace {

using support::ModelInterval;
using support::U128;

template <class A>
class Lookup : public ::testing::Test {};
using Families = ::testing::Types<Ipv4, Ipv6>;
TYPED_TEST_SUITE(Lookup, Families);

// mergedModel returns the canonical intervals of raw ones by sorting and
// merging in 128-bit arithmetic: the model that large sets are held to.
template <class A>
std::vector<ModelInterval> mergedModel(std::vector<ModelInterval> raw) {
  constexpr U128 kTop = support::WideModel<A>::kTop;
  std::sort(raw.begin(), raw.end(),
            [](const ModelInterval& a, const ModelInterval& b) { return a.first < b.first; });
  std::vector<ModelInterval> out;
  for (const ModelInterval v : raw) {
    if (!out.empty() && out.back().last != kTop && v.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, v.last);
    } else if (out.empty() || out.back().last != kTop) {
      out.push_back(v);
    }
  }
  return out;
}

// modelHolds answers by std::upper_bound over canonical model intervals.
bool modelHolds(const std::vector<ModelInterval>& canonical, U128 point) {
  const auto after = std::upper_bound(canonical.begin(), canonical.end(), point,
                                      [](U128 p, const ModelInterval& v) { return p < v.first; });
  return after != canonical.begin() && point <= (after - 1)->last;
}

// Shape tells how a round's intervals spread: every end drawn within
// 2^spread addresses above a base, each interval up to 2^length long.
struct Shape {
  unsigned spread;
  unsigned length;
  std::size_t count;
};

template <class A>
std::vector<ModelInterval> drawIntervals(std::mt19937_64& random, const Shape& shape) {
  constexpr U128 kTop = support::WideModel<A>::kTop;
  const auto draw = [&random](unsigned bits) {
    const U128 r = (U128{random()} << 64U) | random();
    return bits >= 128 ? r : r & ((U128{1} << bits) - 1);
  };
  const U128 base = draw(128) & kTop;
  std::vector<ModelInterval> out;
  for (std::size_t i = 0; i < shape.count; ++i) {
    const U128 first = (base + draw(shape.spread)) & kTop;
    const U128 extra =
        random() % 3 == 0 ? 0 : draw(1 + static_cast<unsigned>(random() % shape.length));
    const U128 last = extra > kTop - first ? kTop : first + extra;
    out.push_back({first, last});
  }
  if (random() % 4 == 0) out.push_back({kTop - random() % 3, kTop});
  if (random() % 4 == 0) out.push_back({0, random() % 3});
  return out;
}

template <class A>
std::vector<A> probesOf(std::mt19937_64& random, const std::vector<ModelInterval>& canonical,
                        const Shape& shape) {
  using Model = support::WideModel<A>;
  std::vector<A> probes;
  for (const ModelInterval v : canonical) {
    for (const U128 p : {v.first - 1, v.first, v.last, v.last + 1}) {
      probes.push_back(Model::address(p & Model::kTop));
    }
  }
  const std::vector<ModelInterval> some = drawIntervals<A>(random, {shape.spread, 1, 2000});
  for (const ModelInterval v : some) probes.push_back(Model::address(v.first));
  for (int i = 0; i < 200; ++i) {
    probes.push_back(Model::address(support::randomPoint<A>(random, some.front().first)));
  }
  for (const U128 p : {U128{0}, U128{1}, Model::kTop - 1, Model::kTop}) {
    probes.push_back(Model::address(p));
  }
  return probes;
}

// Every lookup agrees with the model: contains, the index's contains, and
// containsEach over all the probes at once and over a ragged tail.
TYPED_TEST(Lookup, SetIndexAndBatchAgreeWithTheModel) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  constexpr unsigned kWidth = static_cast<unsigned>(Model::kWidth);
  std::mt19937_64 random(kWidth);
  const std::vector<Shape> shapes = {
      {kWidth, kWidth, 3000},                 // anywhere
      {kWidth, 12, 20000},                    // short intervals, about one per slice
      {24, 4, 30000},                         // dense: hundreds of candidates in a slice
      {20, 2, 3000},                          // one corner of the space
      {kWidth == 128 ? 70U : 22U, 20, 5000},  // IPv6: many ends share a high half
      {kWidth == 128 ? 66U : 18U, 60, 3000},  // IPv6: runs of one high half
      {kWidth == 128 ? 64U : 16U, 8, 1000},   // IPv6: a thousand in one or two /64s
      {1, 1, 4},
  };
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 3; ++round) {
      const std::vector<ModelInterval> raw = drawIntervals<A>(random, shape);
      const std::vector<ModelInterval> canonical = mergedModel<A>(raw);
      typename BasicAddressSet<A>::Builder builder;
      for (const ModelInterval v : raw) builder.add(Model::interval(v));
      const BasicAddressSet<A> set = builder.build();
      ASSERT_EQ(Model::of(set), canonical);
      const BasicAddressSetIndex<A> index(set);
      const std::vector<A> probes = probesOf<A>(random, canonical, shape);
      const auto answers = std::make_unique<bool[]>(probes.size());  // NOLINT: a bool buffer
      index.containsEach(probes, std::span<bool>(answers.get(), probes.size()));
      for (std::size_t i = 0; i < probes.size(); ++i) {
        const bool want = modelHolds(canonical, Model::bits(probes[i]));
        ASSERT_EQ(set.contains(probes[i]), want) << probes[i] << ", spread " << shape.spread;
        ASSERT_EQ(index.contains(probes[i]), want) << probes[i] << ", spread " << shape.spread;
        ASSERT_EQ(answers[i], want) << probes[i] << ", spread " << shape.spread;
      }
      // A batch whose length is no multiple of the group's.
      const std::size_t tail = std::min<std::size_t>(probes.size(), 37);
      const std::span<const A> last(probes.data() + probes.size() - tail, tail);
      std::array<bool, 37> some{};
      index.containsEach(last, std::span<bool>(some.data(), tail));
      for (std::size_t i = 0; i < tail; ++i) {
        ASSERT_EQ(some[i], modelHolds(canonical, Model::bits(last[i]))) << last[i];
      }
    }
  }
}

// Interval lookups share the search: contains and overlaps of intervals
// whose ends sit at and beside the set's ends.
TYPED_TEST(Lookup, IntervalLookupsAgreeWithTheModel) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  constexpr unsigned kWidth = static_cast<unsigned>(Model::kWidth);
  std::mt19937_64 random(kWidth + 1);
  for (const Shape& shape : {Shape{kWidth == 128 ? 70U : 22U, 20, 300}, Shape{24, 6, 300}}) {
    const std::vector<ModelInterval> raw = drawIntervals<A>(random, shape);
    const std::vector<ModelInterval> canonical = mergedModel<A>(raw);
    const BasicAddressSet<A> set = [&] {
      typename BasicAddressSet<A>::Builder builder;
      for (const ModelInterval v : raw) builder.add(Model::interval(v));
      return builder.build();
    }();
    const std::vector<A> probes = probesOf<A>(random, canonical, shape);
    for (std::size_t i = 0; i + 1 < probes.size(); i += 7) {
      U128 a = Model::bits(probes[i]);
      U128 b = Model::bits(probes[i + 1]);
      if (b < a) std::swap(a, b);
      // The model: every address of [a, b] held, or any of them.
      const auto in = Model::combine(canonical, {{a, b}}, [](bool s, bool p) { return s && p; });
      const bool all = in.size() == 1 && in[0].first == a && in[0].last == b;
      const BasicInterval<A> probe{Model::address(a), Model::address(b)};
      ASSERT_EQ(set.contains(probe), all) << probe.first << "-" << probe.last;
      ASSERT_EQ(set.overlaps(probe), !in.empty()) << probe.first << "-" << probe.last;
    }
  }
}

// indexAgrees checks the index's contains and containsEach against the
// model on every end of the set, the addresses beside them and random ones.
template <class A>
void indexAgrees(std::mt19937_64& random, const std::vector<ModelInterval>& raw,
                 const std::string& name) {
  using Model = support::WideModel<A>;
  const std::vector<ModelInterval> canonical = mergedModel<A>(raw);
  typename BasicAddressSet<A>::Builder builder;
  for (const ModelInterval v : raw) builder.add(Model::interval(v));
  const BasicAddressSet<A> set = builder.build();
  ASSERT_EQ(Model::of(set), canonical) << name;
  const BasicAddressSetIndex<A> index(set);
  std::vector<A> probes;
  for (const ModelInterval v : canonical) {
    for (const U128 p : {v.first - 1, v.first, v.first + 1, v.last - 1, v.last, v.last + 1}) {
      probes.push_back(Model::address(p & Model::kTop));
    }
  }
  for (const U128 p : {U128{0}, U128{1}, Model::kTop - 1, Model::kTop}) {
    probes.push_back(Model::address(p));
  }
  for (int i = 0; i < 100; ++i) {
    probes.push_back(Model::address(((U128{random()} << 64U) | random()) & Model::kTop));
  }
  const auto answers = std::make_unique<bool[]>(probes.size());  // NOLINT: a bool buffer
  index.containsEach(probes, std::span<bool>(answers.get(), probes.size()));
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const bool want = modelHolds(canonical, Model::bits(probes[i]));
    ASSERT_EQ(index.contains(probes[i]), want) << name << ": " << probes[i];
    ASSERT_EQ(answers[i], want) << name << ": " << probes[i];
  }
}

// Sets built to take each path of the index's lookup: keys that hold every
// bit below a slice, keys cut short whose ties (one, two or a run of more
// ends) are read from the set, slices of more ends than a line holds, one
// address, the whole space and the empty set, at both ends of the space.
TYPED_TEST(Lookup, IndexPathsAgreeWithTheModel) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  constexpr U128 kTop = Model::kTop;
  std::mt19937_64 random(Model::kWidth + 2);
  // runs returns count intervals of length `length` every `step` addresses from base.
  const auto runs = [](U128 base, std::size_t count, U128 step, U128 length) {
    std::vector<ModelInterval> out;
    for (std::size_t i = 0; i < count; ++i)
      out.push_back({base + i * step, base + i * step + length - 1});
    return out;
  };
  const auto with = [](std::vector<ModelInterval> a, const std::vector<ModelInterval>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const U128 middle = (kTop >> 1U) + 1;
  const struct {
    std::string name;
    std::vector<ModelInterval> raw;
  } cases[] = {
      {"empty", {}},
      {"one address", {{middle, middle}}},
      {"the whole space", {{0, kTop}}},
      {"both ends of the space", {{0, 0}, {kTop, kTop}}},
      {"a tie of two ends", {{middle, middle + 5}, {kTop - 3, kTop}}},
      {"a tie of one end each", {{0, middle + 2}, {kTop - 3, kTop - 1}}},
      {"a run of tied ends", with(runs(middle, 6, 3, 1), {{kTop, kTop}})},
      {"a crowded slice", with(runs(1000, 200, 4, 2), {{kTop - 10, kTop - 10}})},
      {"crowded at the top", with(runs(kTop - 4000, 400, 10, 5), {{0, 7}})},
      {"dense, exact keys", runs(middle, 5000, 7, 3)},
      {"dense at the top, exact keys", runs(kTop - 70000 + 1, 10000, 7, 5)},
      {"sparse, cut keys", runs(3, 3000, (kTop / 3001), 1 + (kTop / 9001))},
  };
  for (const auto& c : cases) indexAgrees<A>(random, c.raw, c.name);
}

// blockStartsAgree holds the IPv6 set's search by top-16-bit block to the
// search of every high half and to the model: on every end of the set, the
// addresses beside them, the first and last address of each end's block
// and of the blocks beside it, and random addresses; contains and overlaps
// of intervals between them too.
void blockStartsAgree(std::mt19937_64& random, const std::vector<ModelInterval>& raw,
                      const std::string& name) {
  using Model = support::WideModel<Ipv6>;
  constexpr U128 kTop = Model::kTop;
  const std::vector<ModelInterval> canonical = mergedModel<Ipv6>(raw);
  AddressSet6::Builder builder;
  for (const ModelInterval v : raw) builder.add(Model::interval(v));
  const AddressSet6 built = builder.build();
  const AddressSet6 plain = internal::withoutBlockStarts(built);
  const AddressSet6 byBlock = internal::withBlockStarts(built);
  ASSERT_EQ(internal::hasBlockStarts(built), canonical.size() >= internal::kBlockStartsFrom)
      << name;
  ASSERT_FALSE(internal::hasBlockStarts(plain)) << name;
  ASSERT_TRUE(internal::hasBlockStarts(byBlock)) << name;
  ASSERT_EQ(Model::of(byBlock), canonical) << name;

  // The table itself: each block's start counts the ends below the block.
  std::vector<std::uint64_t> highs;
  for (const Interval6 v : byBlock.intervals()) highs.push_back(v.last.high());
  const std::vector<std::uint32_t> starts = internal::blockStarts(highs);
  ASSERT_EQ(starts.size(), internal::kBlocks + 1) << name;
  for (std::size_t block = 0; block <= internal::kBlocks; block += 1 + random() % 97) {
    const auto below = std::partition_point(highs.begin(), highs.end(), [&](std::uint64_t h) {
      return U128{h} < (U128{block} << 48U);
    });
    ASSERT_EQ(starts[block], static_cast<std::size_t>(below - highs.begin()))
        << name << ": block " << block;
  }
  ASSERT_EQ(starts[internal::kBlocks], highs.size()) << name;

  constexpr unsigned kBlockBits = 112;
  std::vector<U128> points;
  const auto blockEdges = [&](U128 p) {
    const U128 block = p >> kBlockBits;
    for (const U128 b : {block - 1, block, block + 1}) {
      if (b > (kTop >> kBlockBits)) continue;  // below block 0 or past the last
      points.push_back(b << kBlockBits);
      points.push_back((b << kBlockBits) | ((U128{1} << kBlockBits) - 1));
    }
  };
  for (const ModelInterval v : canonical) {
    for (const U128 p : {v.first - 1, v.first, v.last, v.last + 1}) points.push_back(p & kTop);
    blockEdges(v.first);
    blockEdges(v.last);
  }
  for (const U128 p : {U128{0}, U128{1}, kTop - 1, kTop}) points.push_back(p);
  for (int i = 0; i < 300; ++i) {
    points.push_back(support::randomPoint<Ipv6>(
        random, canonical.empty() ? 0 : canonical[random() % canonical.size()].first));
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Ipv6 address = Model::address(points[i]);
    const bool want = modelHolds(canonical, points[i]);
    ASSERT_EQ(plain.contains(address), want) << name << ": " << address;
    ASSERT_EQ(byBlock.contains(address), want) << name << ": " << address;
    U128 a = points[i];
    U128 b = points[(i * 7 + 3) % points.size()];
    if (b < a) std::swap(a, b);
    const Interval6 probe{Model::address(a), Model::address(b)};
    ASSERT_EQ(byBlock.contains(probe), plain.contains(probe)) << name << ": " << probe.first;
    ASSERT_EQ(byBlock.overlaps(probe), plain.overlaps(probe)) << name << ": " << probe.first;
  }
}

// Sets shaped for each path of the search by block: blocks of no interval,
// of one, of more than the fixed steps count, intervals across many blocks,
// ties of one high half, the first and last block of the space, and a set
// large enough to keep its blocks' starts as built.
TEST(LookupBlocks, SearchByBlockIsThePlainSearch) {
  using Model = support::WideModel<Ipv6>;
  constexpr U128 kTop = Model::kTop;
  std::mt19937_64 random(48);
  const U128 block = U128{1} << 112U;
  const auto runs = [](U128 base, std::size_t count, U128 step, U128 length) {
    std::vector<ModelInterval> out;
    for (std::size_t i = 0; i < count; ++i)
      out.push_back({base + i * step, base + i * step + length - 1});
    return out;
  };
  const auto drawn = [&](const Shape& shape) { return drawIntervals<Ipv6>(random, shape); };
  const struct {
    std::string name;
    std::vector<ModelInterval> raw;
  } cases[] = {
      {"empty", {}},
      {"one address", {{block * 5 + 9, block * 5 + 9}}},
      {"the whole space", {{0, kTop}}},
      {"both ends of the space", {{0, 0}, {kTop, kTop}}},
      {"the first and last blocks whole", {{0, block - 1}, {kTop - block + 1, kTop}}},
      {"across many blocks", {{block * 3 + 1, block * 900}, {block * 901, block * 901}}},
      {"ends on block edges", runs(block - 1, 40, block, 2)},
      {"one block crowded", runs(block * 7, 500, U128{1} << 90U, 3)},
      {"ties of one high half", runs(block * 7 + 100, 300, 10, 4)},
      {"crowded at the top", runs(kTop - 4000, 400, 10, 5)},
      {"anywhere", drawn({128, 128, 3000})},
      {"short, anywhere", drawn({128, 40, 20000})},
      {"a few blocks", drawn({114, 100, 3000})},
      {"within one block", drawn({100, 60, 3000})},
      {"built large enough", drawn({128, 64, internal::kBlockStartsFrom + 1000})},
  };
  for (const auto& c : cases) blockStartsAgree(random, c.raw, c.name);
}

// The SSE2 compare of a slice's keys is the portable one, on random slices
// whose keys repeat, reach both ends of the 16-bit range, and are compared
// with keys in them and between them.
TEST(LookupSlice, VectorMasksAreThePortableOnes) {
  std::mt19937_64 random(28);
  constexpr std::int16_t kLeast = std::numeric_limits<std::int16_t>::min();
  constexpr std::int16_t kMost = std::numeric_limits<std::int16_t>::max();
  for (int round = 0; round < 20000; ++round) {
    internal::IndexSlice slice;
    slice.below = static_cast<std::uint32_t>(random());
    slice.count = static_cast<std::uint32_t>(random());
    const int spread = 1 + static_cast<int>(random() % 3);
    for (std::int16_t& key : slice.keys) {
      key = spread == 1   ? static_cast<std::int16_t>(random())
            : spread == 2 ? static_cast<std::int16_t>(static_cast<int>(random() % 5) - 2)
                          : (random() % 2 == 0 ? kLeast : kMost);
    }
    const std::int16_t key = random() % 2 == 0 ? slice.keys[random() % slice.keys.size()]
                                               : static_cast<std::int16_t>(random());
    const internal::SliceMasks vector = internal::sliceMasks(slice, key);
    const internal::SliceMasks portable = internal::sliceMasksPortable(slice, key);
    ASSERT_EQ(vector.above, portable.above) << round;
    ASSERT_EQ(vector.equal, portable.equal) << round;
  }
}

// The IPv4 set holds its intervals and nothing else.
static_assert(sizeof(AddressSet) == sizeof(std::vector<Interval>));

TEST(LookupBatch, AnswersMustFitTheAddresses) {
  const AddressSet set{Ipv4(10, 0, 0, 1)};
  const AddressSetIndex index(set);
  const std::array<Ipv4, 2> addresses{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 2)};
  std::array<bool, 1> few{};
  try {
    index.containsEach(addresses, few);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "containsEach: 1 answers for 2 addresses");
  }
  std::array<bool, 2> both{};
  index.containsEach(addresses, both);
  EXPECT_TRUE(both[0]);
  EXPECT_FALSE(both[1]);
  index.containsEach({}, {});  // nothing asked, nothing written
}

}  // namespace
}  // namespace quarvel
