// Blocks and sets over the full width of both families, held to the literal
// model of tests/support/wide_set_model.hpp; and the exact count type.
#include <quarvel/count.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "support/wide_set_model.hpp"

namespace quarvel {
namespace {

using support::ModelInterval;
using support::U128;

// Runs the address sets, their index, blocks and counts next to a plain 128-bit model and reports
// where they differ. Tests on this fixture run once with Ipv4 and once with Ipv6; the plain tests
// further down cover IpSet, Prefix6 and AddressCount. In the randomized set tests, raw intervals
// go both to a set's Builder and to the model's combine, and the two results are compared as
// interval lists. Each generator has a fixed seed and is drawn from in sequence, so adding or
// moving a draw changes the data of the later rounds.
template <class A>
class FullWidth : public ::testing::Test {};
using Families = ::testing::Types<Ipv4, Ipv6>;
TYPED_TEST_SUITE(FullWidth, Families);

// The ends are drawn through one shared base, itself a random point masked to the family's width.
// The intervals come out unsorted and may overlap, touch or repeat, so the caller must not treat
// the list as canonical.
template <class A>
std::vector<ModelInterval> randomIntervals(std::mt19937_64& random, std::size_t count) {
  using Model = support::WideModel<A>;
  const U128 base =
      support::randomPoint<A>(random, (U128{random()} << 64U | random()) & Model::kTop);
  std::vector<ModelInterval> out;
  for (std::size_t i = 0; i < count; ++i) {
    U128 a = support::randomPoint<A>(random, base);
    // One time in three the interval is a single address; otherwise the ends are drawn apart and
    // swapped where needed, so first <= last holds for each interval returned.
    U128 b = random() % 3 == 0 ? a : support::randomPoint<A>(random, base);
    if (b < a) std::swap(a, b);
    out.push_back({a, b});
  }
  return out;
}

// Adds the intervals in the order given, without sorting or merging them first, so that work falls
// to the Builder and is tested with it.
template <class A>
BasicAddressSet<A> build(const std::vector<ModelInterval>& intervals) {
  typename BasicAddressSet<A>::Builder builder;
  for (const ModelInterval interval : intervals) {
    builder.add(support::WideModel<A>::interval(interval));
  }
  return builder.build();
}

// Brings both families' sizes to decimal text, the form in which the model's size is compared. The
// branch must be if constexpr, since the two families return different count types and the call in
// the other branch need not compile.
template <class A>
std::string sizeText(const BasicAddressSet<A>& set) {
  if constexpr (std::same_as<A, Ipv4>) {
    return std::to_string(set.size());
  } else {
    return toString(set.size());
  }
}

// Every operation of random sets anywhere in the space, the ends included,
// equals the model's, and every result is canonical.
TYPED_TEST(FullWidth, EveryOperationAgreesWithTheModel) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  std::mt19937_64 random(20);
  const auto all = [](bool, bool) { return true; };
  for (int round = 0; round < 3000; ++round) {
    // Draws 0 to 6 intervals, so empty operands turn up regularly on either side.
    const auto a = randomIntervals<A>(random, random() % 7);
    const auto b = randomIntervals<A>(random, random() % 7);
    const BasicAddressSet<A> setA = build<A>(a);
    const BasicAddressSet<A> setB = build<A>(b);
    // Each predicate is a truth table over (in a, in b) that tells the model whether to keep an
    // address. With x true and y false, for instance, either, only and one keep it, while both and
    // none drop it.
    const auto either = [](bool x, bool y) { return x || y; };
    const auto both = [](bool x, bool y) { return x && y; };
    const auto only = [](bool x, bool y) { return x && !y; };
    const auto one = [](bool x, bool y) { return x != y; };
    const auto none = [](bool x, bool) { return !x; };
    // Combining with an empty list under either changes no membership but puts the raw list in the
    // model's canonical form, which is what the built set's intervals must equal.
    const std::vector<ModelInterval> modelA = Model::combine(a, {}, either);
    const std::vector<ModelInterval> modelB = Model::combine(b, {}, either);
    ASSERT_EQ(Model::of(setA), modelA) << "build, round " << round;

    struct Case {
      const char* name;
      BasicAddressSet<A> got;
      std::vector<ModelInterval> want;
    };
    // Named functions and operators are listed separately, so an operator that parted from its
    // function would show under its own name. The predicates for complement and for the whole
    // space ignore the operands that are passed as empty lists.
    const Case cases[] = {
        {"unite", unite(setA, setB), Model::combine(a, b, either)},
        {"intersect", intersect(setA, setB), Model::combine(a, b, both)},
        {"subtract", subtract(setA, setB), Model::combine(a, b, only)},
        {"complement", complement(setA), Model::combine(a, {}, none)},
        {"|", setA | setB, Model::combine(a, b, either)},
        {"&", setA & setB, Model::combine(a, b, both)},
        {"-", setA - setB, Model::combine(a, b, only)},
        {"^", setA ^ setB, Model::combine(a, b, one)},
        {"~", ~setA, Model::combine(a, {}, none)},
        {"all", BasicAddressSet<A>::all(), Model::combine({}, {}, all)},
    };
    // Canonical form is checked apart from the intervals, and the size is checked against the
    // model's own count, not one derived from the set under test.
    for (const Case& c : cases) {
      ASSERT_TRUE(support::canonical(c.got)) << c.name << ", round " << round;
      ASSERT_EQ(Model::of(c.got), c.want) << c.name << ", round " << round;
      ASSERT_EQ(sizeText(c.got), Model::size(c.want)) << c.name << ", round " << round;
    }
    // The chain comes down to a - b. With a = {1, 2} and b = {2, 3}: ^= gives {1, 3}, |= gives {1,
    // 2, 3}, -= gives {1}, and &= leaves {1}.
    BasicAddressSet<A> compound = setA;
    compound ^= setB;
    compound |= setA;
    compound -= setB;
    compound &= setA;
    ASSERT_EQ(Model::of(compound), Model::combine(a, b, only)) << "compound, round " << round;

    // Lookups: the set, its index and the model agree on points and intervals.
    const BasicAddressSetIndex<A> index(setA);
    for (const ModelInterval probe : randomIntervals<A>(random, 8)) {
      const A point = Model::address(probe.first);
      ASSERT_EQ(setA.contains(point), Model::holds(a, probe.first)) << "round " << round;
      ASSERT_EQ(index.contains(point), Model::holds(a, probe.first)) << "round " << round;
      // The probe becomes a list of its own so that combine can answer for intervals: it is
      // contained when probe minus a is empty, and overlaps when probe and a share something.
      const auto inProbe = Model::combine({probe}, {}, either);
      ASSERT_EQ(setA.contains(Model::interval(probe)), Model::combine(inProbe, a, only).empty());
      ASSERT_EQ(setA.overlaps(Model::interval(probe)), !Model::combine(inProbe, a, both).empty());
    }
    ASSERT_EQ(setA.overlaps(setB), !Model::combine(a, b, both).empty());
    // Held whole as blocks: the cover holds exactly the set.
    typename BasicAddressSet<A>::Builder fromBlocks;
    for (const BasicPrefix<A> block : setA.prefixes()) fromBlocks.add(block);
    ASSERT_EQ(fromBlocks.build(), setA) << "round " << round;
  }
}

// The index slices the space it holds, not the whole space: a set in one
// corner of IPv6, the ends of the space, and points just beside it.
TYPED_TEST(FullWidth, IndexAgreesAtTheEdgesOfItsSlices) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  std::mt19937_64 random(21);
  for (int round = 0; round < 200; ++round) {
    // At least one interval, so the loop over ends has something to probe; the empty set gets its
    // own check after the rounds.
    const auto intervals = randomIntervals<A>(random, 1 + random() % 40);
    const BasicAddressSet<A> set = build<A>(intervals);
    const BasicAddressSetIndex<A> index(set);
    for (const BasicInterval<A> interval : set.intervals()) {
      for (const U128 point : {Model::bits(interval.first), Model::bits(interval.last)}) {
        // The neighbours wrap around the space: below address 0 comes all ones, which masks to
        // kTop, and above kTop comes 0. Both ends of the space are thus probed from the opposite
        // side without a special case.
        for (const U128 near : {point - 1, point, point + 1}) {
          const U128 p = near & Model::kTop;
          ASSERT_EQ(index.contains(Model::address(p)), Model::holds(intervals, p));
        }
      }
    }
  }
  const BasicAddressSet<A> empty;
  EXPECT_FALSE(BasicAddressSetIndex<A>(empty).contains(Model::address(0)));
}

// prefixesOf covers an interval exactly with aligned blocks, no two of which
// are halves of one block: the fewest there are.
TYPED_TEST(FullWidth, PrefixesOfIsTheFewestExactCover) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  std::mt19937_64 random(22);
  // The fixed cases are the whole space, the longest cover, and the single addresses at each end.
  // For IPv4, {1, kTop - 1} takes 31 blocks rising from /32 to /2 and 31 falling back to /32, 62
  // in total.
  std::vector<ModelInterval> cases = {
      {0, Model::kTop}, {1, Model::kTop - 1}, {0, 0}, {Model::kTop, Model::kTop}};
  for (const ModelInterval interval : randomIntervals<A>(random, 3000)) cases.push_back(interval);
  for (const ModelInterval interval : cases) {
    const auto list = prefixesOf(Model::interval(interval));
    ASSERT_FALSE(list.empty());
    ASSERT_LE(list.size(), kMaxPrefixesOf<A>);
    // next is the first address not yet covered. Requiring each block to start there rules out
    // gaps, overlaps and blocks out of order; the check after the loop then pins the end.
    U128 next = interval.first;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const BasicPrefix<A> block = list[i];
      ASSERT_EQ(Model::bits(block.network()), next);
      // For a block ending at the top of IPv6 this wraps to 0, which does no harm because no block
      // may follow it; the final check reads last() rather than next.
      next = Model::bits(block.last()) + 1;
      // Neighbours of equal length under the same supernet one bit shorter could be merged into
      // it, so the cover would not be the smallest. A /0 has no shorter length to ask for, hence
      // the length guard.
      if (i > 0 && list[i - 1].length() == block.length() && block.length() > 0) {
        ASSERT_NE(supernet(list[i - 1], block.length() - 1), supernet(block, block.length() - 1))
            << "two halves of one block";
      }
    }
    ASSERT_EQ(Model::bits(list[list.size() - 1].last()), interval.last);
  }
  // The worst interval of all.
  EXPECT_EQ(prefixesOf(Model::interval({1, Model::kTop - 1})).size(), kMaxPrefixesOf<A>);
}

TYPED_TEST(FullWidth, NextAndPreviousStopAtTheEnds) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  const A zero = Model::address(0);
  const A top = Model::address(Model::kTop);
  EXPECT_EQ(nextAddress(top), std::nullopt);
  EXPECT_EQ(previousAddress(zero), std::nullopt);
  EXPECT_EQ(nextAddress(zero), Model::address(1));
  EXPECT_EQ(previousAddress(top), Model::address(Model::kTop - 1));
  // A default prefix is the whole space, the only block of length 0, so it has no neighbour on
  // either side.
  const BasicPrefix<A> whole;
  EXPECT_EQ(nextPrefix(whole), std::nullopt);
  EXPECT_EQ(previousPrefix(whole), std::nullopt);
  // The upper half of the space: nothing of length 1 follows it, and the block before it is the
  // lower half.
  const BasicPrefix<A> last = BasicPrefix<A>::containing(top, 1);
  EXPECT_EQ(nextPrefix(last), std::nullopt);
  EXPECT_EQ(previousPrefix(last), BasicPrefix<A>::containing(zero, 1));
}

TYPED_TEST(FullWidth, AnIntervalIteratesItsAddressesUpToTheTop) {
  using A = TypeParam;
  using Model = support::WideModel<A>;
  // No address follows the last one here, so end() cannot be told from the others by an address
  // one past the interval. Iteration must still stop after three addresses.
  const BasicInterval<A> atTop{Model::address(Model::kTop - 2), Model::address(Model::kTop)};
  std::vector<A> got(atTop.begin(), atTop.end());
  EXPECT_EQ(got, (std::vector<A>{Model::address(Model::kTop - 2), Model::address(Model::kTop - 1),
                                 Model::address(Model::kTop)}));
  const BasicInterval<A> one{Model::address(0), Model::address(0)};
  EXPECT_EQ(std::distance(one.begin(), one.end()), 1);
  std::vector<A> backwards;
  // The decrement comes before the read, since end() itself refers to no address; the walk must
  // give the same three addresses in reverse.
  for (auto it = atTop.end(); it != atTop.begin();) backwards.push_back(*--it);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, got);
}

// Takes the address as its upper and lower 64 bits, so v6(0, 1) is the address numbered 1.
Ipv6 v6(std::uint64_t high, std::uint64_t low) { return {high, low}; }

// IpSet applies each operation to each family, as the model does apart;
// its blocks list IPv4 first; a mapped IPv6 address never stands for IPv4.
TEST(IpSet, EachFamilyAgreesWithTheModel) {
  using Model4 = support::WideModel<Ipv4>;
  using Model6 = support::WideModel<Ipv6>;
  std::mt19937_64 random(24);
  const auto either = [](bool x, bool y) { return x || y; };
  const auto both = [](bool x, bool y) { return x && y; };
  const auto only = [](bool x, bool y) { return x && !y; };
  const auto one = [](bool x, bool y) { return x != y; };
  const auto none = [](bool x, bool) { return !x; };
  for (int round = 0; round < 1000; ++round) {
    const auto a4 = randomIntervals<Ipv4>(random, random() % 5);
    const auto a6 = randomIntervals<Ipv6>(random, random() % 5);
    const auto b4 = randomIntervals<Ipv4>(random, random() % 5);
    const auto b6 = randomIntervals<Ipv6>(random, random() % 5);
    // Entries of every kind, mixed in one builder.
    IpSet::Builder builder;
    // IPv6 entries go in first on purpose of the later check: IPv4 blocks leading the listing
    // cannot then be a result of insertion order.
    for (const ModelInterval interval : a6) builder.add(Model6::interval(interval));
    for (const ModelInterval interval : a4) {
      // Single addresses go in as IpAddress and longer ones as intervals, so both ways of adding
      // are used for the same family in one set.
      if (interval.first == interval.last) {
        builder.add(IpAddress(Model4::address(interval.first)));
      } else {
        builder.add(Model4::interval(interval));
      }
    }
    const IpSet a = builder.build();
    const IpSet b(build<Ipv4>(b4), build<Ipv6>(b6));
    struct Case {
      const char* name;
      IpSet got;
      // Each lambda has its own type, so std::function lets one table hold them all, and the same
      // predicate then drives both the IPv4 and the IPv6 model.
      std::function<bool(bool, bool)> keep;
    };
    const Case cases[] = {
        {"|", a | b, either},
        {"&", a & b, both},
        {"-", a - b, only},
        {"^", a ^ b, one},
        {"~", ~a, none},
        {"unite", unite(a, b), either},
        {"intersect", intersect(a, b), both},
        {"subtract", subtract(a, b), only},
    };
    for (const Case& c : cases) {
      ASSERT_EQ(Model4::of(c.got.ipv4()), Model4::combine(a4, b4, c.keep)) << c.name;
      ASSERT_EQ(Model6::of(c.got.ipv6()), Model6::combine(a6, b6, c.keep)) << c.name;
    }
    // The blocks: every IPv4 one before the first IPv6 one, and exactly the set's.
    IpSet::Builder again;
    bool seenIpv6 = false;
    for (const IpPrefix& block : a.prefixes()) {
      // Once an IPv6 block is seen the flag stays true, so a later IPv4 block gives false against
      // true and fails.
      seenIpv6 = seenIpv6 || std::holds_alternative<Prefix6>(block);
      ASSERT_EQ(std::holds_alternative<Prefix6>(block), seenIpv6) << "IPv4 after IPv6";
      again.add(block);
    }
    ASSERT_EQ(again.build(), a);
    ASSERT_EQ(a.overlaps(b), !(a & b).empty());
  }
  // The low half holds FFFF followed by 0A000001, the IPv4-mapped form of 10.0.0.1. The set must
  // hold it as IPv6 only.
  const IpSet mapped = IpSet::Builder{}.add(Ipv6(0, 0xFFFF'0A00'0001ULL)).build();
  EXPECT_TRUE(mapped.contains(IpAddress(Ipv6(0, 0xFFFF'0A00'0001ULL))));
  EXPECT_FALSE(mapped.contains(IpAddress(Ipv4(10, 0, 0, 1))));
  EXPECT_FALSE(mapped.contains(Ipv4(10, 0, 0, 1)));
  EXPECT_EQ(IpSet(AddressSet::all()).size(), AddressCount(std::uint64_t{1} << 32U));
  EXPECT_EQ(IpSet(AddressSet6::all()).size(), AddressCount::powerOfTwo(128));
  // Each family's full size fits a count, but together they come to 2^128 + 2^32, past the largest
  // count of 2^128, so size() must throw.
  EXPECT_THROW((void)IpSet::all().size(), std::overflow_error);
  EXPECT_EQ(complement(IpSet::all()), IpSet());
}

TEST(Prefix6, BlocksOfTheFullWidth) {
  // The address has bits set beyond the first 32; containing must clear them to reach the network
  // address.
  const Prefix6 doc = Prefix6::containing(v6(0x20010db8'1234'5678ULL, 0xFFFF), 32);
  EXPECT_EQ(doc.network(), v6(0x20010db8'0000'0000ULL, 0));
  EXPECT_EQ(doc.last(), v6(0x20010db8'FFFF'FFFFULL, ~std::uint64_t{0}));
  EXPECT_EQ(doc.mask(), v6(0xFFFFFFFF'00000000ULL, 0));
  EXPECT_EQ(doc.size(), AddressCount::powerOfTwo(96));
  EXPECT_EQ(Prefix6().size(), AddressCount::powerOfTwo(128));
  EXPECT_TRUE(Prefix6().size().isFull());
  EXPECT_EQ(Prefix6::containing(v6(1, 2), 128).size(), AddressCount(1));
  EXPECT_EQ(doc.usableHosts(), doc.interval());  // IPv6 has no broadcast address
  EXPECT_TRUE(doc.contains(v6(0x20010db8'0000'0001ULL, 7)));
  EXPECT_FALSE(doc.contains(v6(0x20010db9'0000'0000ULL, 0)));
  // db8 and db9 differ only in the 32nd bit, so the two blocks share 31 bits.
  EXPECT_EQ(commonPrefix(doc, Prefix6::containing(v6(0x20010db9'0000'0000ULL, 0), 32)),
            Prefix6::containing(v6(0x20010db8'0000'0000ULL, 0), 31));
  // 1 is 001 and 6 is 110 in binary, so they part at the third bit from the end, leaving 128 - 3 =
  // 125 common bits.
  EXPECT_EQ(commonPrefix(std::vector{v6(0, 1), v6(0, 6)}), Prefix6::containing(v6(0, 0), 125));
  EXPECT_EQ(supernet(doc, 16), Prefix6::containing(v6(0x2001'0000'0000'0000ULL, 0), 16));
  const PrefixRange6 halves = subnets(doc, 33);
  ASSERT_EQ(halves.size(), 2U);
  EXPECT_EQ(halves[1].network(), v6(0x20010db8'8000'0000ULL, 0));
  // 128 - 66 = 62 bits of choice give 2^62 subnets, the widest split accepted: for the /32 above,
  // the same 62 bits end at /94, and /95 is refused.
  EXPECT_EQ(subnets(Prefix6::containing(v6(0, 0), 66), 128).size(), std::uint64_t{1} << 62U);
  EXPECT_EQ(subnets(Prefix6(), 0).size(), 1U);
  EXPECT_EQ(subnets(Prefix6(), 0)[0], Prefix6());
}

TEST(Prefix6, LengthsOffTheirRangeAreRefused) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Prefix6 doc = Prefix6::containing(v6(0x20010db8'0000'0000ULL, 0), 32);
  // The exact messages are part of what is tested, including the allowed range, which for subnets
  // and supernets depends on the block's own length.
  const Case cases[] = {
      {[] { (void)Prefix6::containing(Ipv6(), 129); }, "not a prefix length: 129 (0 to 128)"},
      {[] { (void)Prefix6::containing(Ipv6(), -1); }, "not a prefix length: -1 (0 to 128)"},
      {[] { (void)Prefix::containing(Ipv4(), 33); }, "not a prefix length: 33 (0 to 32)"},
      {[&] { (void)subnets(doc, 31); },
       "not a subnet length: 31 (the block has them from /32 to /94)"},
      {[&] { (void)subnets(doc, 95); },
       "not a subnet length: 95 (the block has them from /32 to /94)"},
      {[&] { (void)supernet(doc, 33); },
       "not a supernet length: 33 (the block has them from /0 to /32)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE does not end the test, so the remaining cases still run when one call fails to
      // throw.
      ADD_FAILURE() << "no error, want " << c.message;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), Error::Kind::NotAPrefix);
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

// Sums of random counts against schoolbook addition of their decimal texts.
std::string addDecimal(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  // Works from the last digit, reading 0 where the shorter text has run out, and goes on for a
  // final carry. For "95" and "7": 12 writes 2, then 9 + 1 writes 0, then the carry alone writes
  // 1, giving "102".
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
    const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    out.insert(out.begin(), static_cast<char>('0' + (x + y + carry) % 10));
    carry = (x + y + carry) / 10;
  }
  return out;
}

TEST(AddressCount, AddsPrintsAndOrdersExactly) {
  EXPECT_EQ(toString(AddressCount()), "0");
  EXPECT_EQ(toString(AddressCount::powerOfTwo(64)), "18446744073709551616");
  EXPECT_EQ(toString(AddressCount::powerOfTwo(127)), "170141183460469231731687303715884105728");
  EXPECT_EQ(toString(AddressCount::powerOfTwo(128)), "340282366920938463463374607431768211456");
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    // Two numbers below 2^127 each: their sum is below 2^128.
    const auto highBits = [&] { return static_cast<unsigned>(1 + random() % 63); };
    // highBits() is 1 to 63, so the shift is 63 down to 1: the top bit is cleared each time, and
    // the shift never reaches 64, which would be undefined. The varying shift also gives high
    // halves of many sizes.
    const AddressCount a(random() >> (64U - highBits()), random());
    const AddressCount b(random() >> (64U - highBits()), random());
    const AddressCount sum = a + b;
    EXPECT_EQ(toString(sum), addDecimal(toString(a), toString(b)));
    EXPECT_TRUE(a < sum || b == AddressCount());
    // The order must be that of the high halves, with the low halves deciding only when those are
    // equal.
    EXPECT_EQ(a <=> b, (a.high() <=> b.high()) != 0 ? a.high() <=> b.high() : a.low() <=> b.low());
    EXPECT_DOUBLE_EQ(static_cast<double>(sum), sum.toDouble());
  }
  // 2^128 is reached exactly, and nothing passes it.
  const AddressCount half = AddressCount::powerOfTwo(127);
  EXPECT_EQ(half + half, AddressCount::powerOfTwo(128));
  EXPECT_EQ(AddressCount::powerOfTwo(128) + AddressCount(), AddressCount::powerOfTwo(128));
  EXPECT_THROW((void)(AddressCount::powerOfTwo(128) + AddressCount(1)), std::overflow_error);
  EXPECT_THROW((void)(half + half + AddressCount(1)), std::overflow_error);
  // The left side is 2^128 - 1, so adding 2 passes 2^128 by one, with the carry running through
  // both halves.
  EXPECT_THROW((void)(AddressCount(~std::uint64_t{0}, ~std::uint64_t{0}) + AddressCount(2)),
               std::overflow_error);
  EXPECT_THROW((void)AddressCount::powerOfTwo(129), std::out_of_range);
  EXPECT_GT(AddressCount::powerOfTwo(128), AddressCount(~std::uint64_t{0}, ~std::uint64_t{0}));
  EXPECT_EQ(AddressCount::powerOfTwo(128).toUint64(), std::nullopt);
  EXPECT_EQ(AddressCount(7).toUint64(), 7U);
  // A power of two is exact in a double, so plain equality is right here.
  EXPECT_EQ(AddressCount::powerOfTwo(128).toDouble(), 340282366920938463463374607431768211456.0);
}

}  // namespace
}  // namespace quarvel
