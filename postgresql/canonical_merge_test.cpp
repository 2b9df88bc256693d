// The merge that unites the aggregates' partial states, against the
// library's own union of sets (a trusted peer): random canonical runs of
// both families, crowded into a few addresses at the bottom, the middle and
// the top of each space so that they overlap, touch and hit the ends.
#include "canonical_merge.hpp"

#include "state_format.hpp"

#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using quarvel::AddressSet;
using quarvel::AddressSet6;
using quarvel::BasicAddressSet;
using quarvel::BasicInterval;
using quarvel::Ipv4;
using quarvel::Ipv6;
using quarvel::pg::blockCount;
using quarvel::pg::mergeCanonical;

// nearEnd returns an address within 64 of 0, of the middle or of the top.
template <class A>
A nearEnd(std::mt19937_64& random) {
  const std::uint64_t offset = random() % 64;
  const std::uint64_t where = random() % 3;
  if constexpr (std::is_same_v<A, Ipv4>) {
    const std::uint32_t base = where == 0 ? 0U : where == 1 ? 0x80000000U : 0xffffffc0U;
    return Ipv4(base + static_cast<std::uint32_t>(offset));
  } else {
    const std::uint64_t high = where == 0   ? 0
                               : where == 1 ? 0x8000000000000000U
                                            : ~std::uint64_t{0};
    const std::uint64_t low = where == 2 ? ~std::uint64_t{63} + offset : offset;
    return Ipv6(high, low);
  }
}

template <class A>
BasicAddressSet<A> randomSet(std::mt19937_64& random) {
  typename BasicAddressSet<A>::Builder builder;
  const std::uint64_t entries = random() % 9;
  for (std::uint64_t k = 0; k < entries; ++k) {
    A first = nearEnd<A>(random);
    A last = nearEnd<A>(random);
    if (last < first) std::swap(first, last);
    builder.add(BasicInterval<A>{first, last});
  }
  return builder.build();
}

template <class A>
std::vector<BasicInterval<A>> merged(const BasicAddressSet<A>& a, const BasicAddressSet<A>& b) {
  std::vector<BasicInterval<A>> out(a.intervals().size() + b.intervals().size());
  out.resize(mergeCanonical<A>(a.intervals(), b.intervals(), out.data()));
  return out;
}

// mergedInPlace merges as a collapse does: a moved up by b's size in one
// buffer, the output written from its start.
template <class A>
std::vector<BasicInterval<A>> mergedInPlace(const BasicAddressSet<A>& a,
                                            const BasicAddressSet<A>& b) {
  const std::size_t gap = b.intervals().size();
  std::vector<BasicInterval<A>> buffer(gap + a.intervals().size());
  std::copy(a.intervals().begin(), a.intervals().end(), buffer.begin() + static_cast<long>(gap));
  buffer.resize(
      mergeCanonical<A>({buffer.data() + gap, a.intervals().size()}, b.intervals(), buffer.data()));
  return buffer;
}

template <class A>
void mergeEqualsUnion(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  for (int run = 0; run < 20000; ++run) {
    const BasicAddressSet<A> a = randomSet<A>(random);
    const BasicAddressSet<A> b = randomSet<A>(random);
    const BasicAddressSet<A> both = unite(a, b);
    const std::vector<BasicInterval<A>> want_list(both.intervals().begin(), both.intervals().end());
    ASSERT_EQ(merged(a, b), want_list)
        << "run " << run << ": " << toString(a) << " | " << toString(b);
    ASSERT_EQ(merged(b, a), want_list) << "run " << run << " swapped";
    ASSERT_EQ(mergedInPlace(a, b), want_list) << "run " << run << " in place";
    ASSERT_EQ(mergedInPlace(b, a), want_list) << "run " << run << " in place, swapped";
  }
}

TEST(CanonicalMerge, EqualsTheLibrarysUnionOfIpv4Sets) { mergeEqualsUnion<Ipv4>(23); }

// Long runs, as workers' states are: hundreds of short intervals in a few
// thousand addresses, so that the result holds many intervals, joined and
// apart, and each merge sweeps both runs to their ends.
TEST(CanonicalMerge, EqualsTheLibrarysUnionOfLongRuns) {
  std::mt19937_64 random(29);
  const auto longSet = [&] {
    AddressSet::Builder builder;
    const std::uint64_t entries = random() % 400;
    const auto base = static_cast<std::uint32_t>(random() % 2 == 0 ? 0U : 0xffffe000U);
    for (std::uint64_t k = 0; k < entries; ++k) {
      const auto first = base + static_cast<std::uint32_t>(random() % 8000);
      const auto last = std::min<std::uint64_t>(first + random() % 12, 0xffffffffU);
      builder.add(BasicInterval<Ipv4>{Ipv4(first), Ipv4(static_cast<std::uint32_t>(last))});
    }
    return builder.build();
  };
  for (int run = 0; run < 2000; ++run) {
    const AddressSet a = longSet();
    const AddressSet b = longSet();
    const AddressSet both = unite(a, b);
    const std::vector<BasicInterval<Ipv4>> want(both.intervals().begin(), both.intervals().end());
    ASSERT_EQ(merged(a, b), want) << "run " << run;
    ASSERT_EQ(mergedInPlace(a, b), want) << "run " << run << " in place";
    ASSERT_EQ(mergedInPlace(b, a), want) << "run " << run << " in place, swapped";
  }
}

// The merge from a serialized state's bytes against the merge of the same
// intervals in memory (mergeCanonical, itself held to the library's union
// above): runs near the ends of the space and long ones, either run empty,
// into separate memory and in place as the combine function merges.
TEST(CanonicalMerge, FromSerializedBytesEqualsTheMergeInMemory) {
  std::mt19937_64 random(37);
  using I = BasicInterval<Ipv4>;
  const auto serialized = [](const AddressSet& set) {
    std::vector<std::uint8_t> bytes(8 * set.intervals().size());
    std::uint8_t* at = bytes.data();
    for (const I interval : set.intervals()) {
      at = quarvel::pg::writeAddress4(at, interval.first.value());
      at = quarvel::pg::writeAddress4(at, interval.last.value());
    }
    return bytes;
  };
  const auto spread = [&] {
    AddressSet::Builder builder;
    const std::uint64_t entries = random() % 300;
    for (std::uint64_t k = 0; k < entries; ++k) {
      const auto first = static_cast<std::uint32_t>(random());
      const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          first + random() % (std::uint64_t{1} << (random() % 28)), 0xffffffffU));
      builder.add(I{Ipv4(first), Ipv4(last)});
    }
    return builder.build();
  };
  for (int run = 0; run < 6000; ++run) {
    const AddressSet a = run % 2 == 0 ? randomSet<Ipv4>(random) : spread();
    const AddressSet b = run % 2 == 0 ? randomSet<Ipv4>(random) : spread();
    const std::vector<I> want = merged(a, b);
    const std::vector<std::uint8_t> bytes = serialized(b);
    const std::size_t nb = b.intervals().size();
    std::vector<I> out(a.intervals().size() + nb);
    out.resize(quarvel::pg::mergeCanonicalSerial4(a.intervals(), bytes.data(), nb, out.data()));
    ASSERT_EQ(out, want) << "run " << run << ": " << toString(a) << " | " << toString(b);
    std::vector<I> buffer(nb + a.intervals().size());
    std::copy(a.intervals().begin(), a.intervals().end(), buffer.begin() + static_cast<long>(nb));
    buffer.resize(quarvel::pg::mergeCanonicalSerial4({buffer.data() + nb, a.intervals().size()},
                                                     bytes.data(), nb, buffer.data()));
    ASSERT_EQ(buffer, want) << "run " << run << " in place";
  }
}

TEST(CanonicalMerge, EqualsTheLibrarysUnionOfIpv6Sets) { mergeEqualsUnion<Ipv6>(25); }

TEST(CanonicalMerge, JoinsRunsThatTouchAndKeepsTheTopAddress) {
  using I = BasicInterval<Ipv4>;
  struct Case {
    std::vector<I> a;
    std::vector<I> b;
    std::vector<I> want;
  };
  const Ipv4 top(0xffffffffU);
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 1)}}, {}, {{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 1)}}},
      {{{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 1)}},
       {{Ipv4(10, 0, 0, 2), Ipv4(10, 0, 0, 9)}},
       {{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 9)}}},
      {{{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 1)}},
       {{Ipv4(10, 0, 0, 3), Ipv4(10, 0, 0, 3)}},
       {{Ipv4(10, 0, 0, 0), Ipv4(10, 0, 0, 1)}, {Ipv4(10, 0, 0, 3), Ipv4(10, 0, 0, 3)}}},
      {{{Ipv4(0U), Ipv4(5U)}, {Ipv4(0xfffffff0U), top}},
       {{Ipv4(6U), Ipv4(0xffffffefU)}},
       {{Ipv4(0U), top}}},
  };
  for (const Case& c : cases) {
    std::vector<I> out(c.a.size() + c.b.size());
    out.resize(mergeCanonical<Ipv4>(c.a, c.b, out.data()));
    EXPECT_EQ(out, c.want);
  }
}

// blockCount against the size of the library's prefixesOf: random
// intervals of every span from one address to the whole space, with their
// ends near block edges, 0 and the top as often as anywhere.
TEST(BlockCount, IsTheNumberOfBlocksPrefixesOfMakes) {
  std::mt19937_64 random(21);
  const auto edgy = [&]() -> std::uint32_t {
    const auto value = static_cast<std::uint32_t>(random());
    switch (random() % 4) {
      case 0:
        return value;
      case 1:
        return value & ~((1U << (random() % 32)) - 1);  // a block's first
      case 2:
        return value | ((1U << (random() % 32)) - 1);  // a block's last
      default:
        return random() % 2 == 0 ? static_cast<std::uint32_t>(random() % 4)
                                 : 0xffffffffU - static_cast<std::uint32_t>(random() % 4);
    }
  };
  for (int run = 0; run < 200000; ++run) {
    std::uint32_t first = edgy();
    std::uint32_t last = edgy();
    if (last < first) std::swap(first, last);
    const BasicInterval<Ipv4> interval{Ipv4(first), Ipv4(last)};
    ASSERT_EQ(blockCount(interval), quarvel::prefixesOf(interval).size()) << first << "-" << last;
    ASSERT_EQ(quarvel::pg::isOneBlock(interval), quarvel::prefixesOf(interval).size() == 1)
        << first << "-" << last;
    const quarvel::PrefixList want = quarvel::prefixesOf(interval);
    std::vector<quarvel::Prefix> blocks;
    quarvel::pg::forEachBlock4(interval, [&](quarvel::Prefix block) { blocks.push_back(block); });
    ASSERT_TRUE(std::equal(blocks.begin(), blocks.end(), want.begin(), want.end()))
        << first << "-" << last;
  }
  EXPECT_EQ(blockCount(BasicInterval<Ipv4>{Ipv4(0U), Ipv4(0xffffffffU)}), 1U);
  EXPECT_EQ(blockCount(BasicInterval<Ipv4>{Ipv4(1U), Ipv4(0xfffffffeU)}), 62U);
  EXPECT_EQ(blockCount(BasicInterval<Ipv4>{Ipv4(10, 0, 0, 1), Ipv4(10, 0, 0, 6)}), 4U);
}

}  // namespace
