// Copies and moves of sets and of every lazy range: a copy owns what it
// shows, a moved-from set is the empty set and usable, and iterators are
// values that outlive the range they came from (PrefixList's iterators
// point into the list and live as long as it does). Run under the sanitizers
// (the debug preset), a copy or iterator that reads freed memory fails here.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using quarvel::AddressSet;
using quarvel::Interval;
using quarvel::Ipv4;
using quarvel::parseEntry;
using quarvel::parsePrefix;
using quarvel::Prefix;

static_assert(std::forward_iterator<quarvel::PrefixCover::iterator>);
static_assert(std::random_access_iterator<quarvel::PrefixRange::iterator>);
static_assert(std::random_access_iterator<quarvel::AddressRange::iterator>);
static_assert(std::ranges::contiguous_range<quarvel::PrefixList>);
static_assert(std::is_nothrow_move_constructible_v<AddressSet>);
static_assert(std::is_nothrow_move_assignable_v<AddressSet>);
// The lazy ranges are numbers (PrefixList an array): a move is a copy.
static_assert(std::is_trivially_copyable_v<quarvel::PrefixRange>);
static_assert(std::is_trivially_copyable_v<quarvel::PrefixList>);
static_assert(std::is_trivially_copyable_v<quarvel::AddressRange>);
static_assert(std::is_trivially_copyable_v<quarvel::PrefixCover>);

std::vector<Prefix> blocksOf(const AddressSet& set) {
  std::vector<Prefix> blocks;
  for (const Prefix block : set.prefixes()) blocks.push_back(block);
  return blocks;
}

// sets returns sets of every shape: empty, one address, many intervals, the
// whole space.
std::vector<AddressSet> sets() {
  AddressSet::Builder many;
  for (const char* entry : {"10.0.0.1-10.0.0.6", "192.168.0.0/16", "255.255.255.255", "0.0.0.0"}) {
    many.add(parseEntry(entry));
  }
  return {AddressSet(), AddressSet{Ipv4(10, 0, 0, 1)}, many.build(), AddressSet::all()};
}

// requireUsable holds a set to being a working value: it answers queries,
// takes part in the algebra and takes a new value. It is handed moved-from
// sets on purpose.
// NOLINTBEGIN(clang-analyzer-cplusplus.Move)
void requireUsable(AddressSet& set) {
  const AddressSet other{parsePrefix("10.0.0.0/30")};
  EXPECT_EQ(unite(set, other), unite(other, set));
  EXPECT_EQ(subtract(unite(set, other), set).contains(parsePrefix("10.0.0.0/30")),
            !set.overlaps(other));
  AddressSet::Builder builder;
  builder.add(set).add(Ipv4(1, 2, 3, 4));
  set = builder.build();
  EXPECT_TRUE(set.contains(Ipv4(1, 2, 3, 4)));
}
// NOLINTEND(clang-analyzer-cplusplus.Move)

TEST(AddressSetValidity, CopiesAreEqualAndIndependent) {
  for (const AddressSet& original : sets()) {
    SCOPED_TRACE(toString(original));
    const std::vector<Prefix> blocks = blocksOf(original);
    std::optional<AddressSet> source = original;
    AddressSet constructed(*source);
    AddressSet assigned{Ipv4(9, 9, 9, 9)};
    assigned = *source;
    source.reset();  // the copies must not share the source's intervals
    EXPECT_EQ(constructed, original);
    EXPECT_EQ(assigned, original);
    EXPECT_EQ(blocksOf(constructed), blocks);
    EXPECT_EQ(blocksOf(assigned), blocks);
    requireUsable(constructed);
    EXPECT_EQ(assigned, original);  // changing one copy leaves the other
    AddressSet& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned, original);
  }
}

// NOLINTBEGIN(clang-analyzer-cplusplus.Move): the moved-from sets are what is tested
TEST(AddressSetValidity, MovedFromIsEmptyAndUsable) {
  for (const AddressSet& original : sets()) {
    SCOPED_TRACE(toString(original));
    AddressSet source = original;
    AddressSet constructed(std::move(source));
    EXPECT_EQ(constructed, original);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): what is tested
    EXPECT_EQ(source, AddressSet());
    EXPECT_TRUE(source.prefixes().empty());
    requireUsable(source);

    AddressSet assigned{Ipv4(9, 9, 9, 9)};
    AddressSet again = original;
    assigned = std::move(again);
    EXPECT_EQ(assigned, original);
    EXPECT_TRUE(again.empty());  // NOLINT(bugprone-use-after-move): what is tested
    requireUsable(again);

    AddressSet& self = assigned;
    assigned = std::move(self);
    EXPECT_EQ(assigned, original);
    requireUsable(assigned);
  }
}

// NOLINTEND(clang-analyzer-cplusplus.Move)

TEST(AddressSetValidity, PrefixCoverIteratorsAreMultiPass) {
  for (const AddressSet& set : sets()) {
    SCOPED_TRACE(toString(set));
    const std::vector<Prefix> blocks = blocksOf(set);
    const quarvel::PrefixCover cover = set.prefixes();
    const quarvel::PrefixCover copied =
        cover;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(std::vector<Prefix>(copied.begin(), copied.end()), blocks);
    std::size_t i = 0;
    for (auto it = cover.begin(); it != cover.end(); ++i) {
      const auto saved = it;  // a copy stays where it was while the original moves on
      ++it;
      EXPECT_EQ(*saved, blocks[i]);
    }
    EXPECT_EQ(i, blocks.size());
  }
}

TEST(RangeValidity, PrefixRangeIteratorsOutliveTheRange) {
  const Prefix block = parsePrefix("10.0.0.0/24");
  quarvel::PrefixRange::iterator first;
  quarvel::PrefixRange::iterator last;
  {
    const quarvel::PrefixRange range = quarvel::subnets(block, 26);
    first = range.begin();
    last = range.end();
  }
  std::vector<std::string> texts;
  for (auto it = first; it != last; ++it) texts.push_back(toString(*it));
  EXPECT_EQ(texts, (std::vector<std::string>{"10.0.0.0/26", "10.0.0.64/26", "10.0.0.128/26",
                                             "10.0.0.192/26"}));
  std::optional<quarvel::PrefixRange> range = quarvel::subnets(block, 26);
  const quarvel::PrefixRange copied = *range;
  range.reset();
  EXPECT_TRUE(std::equal(copied.begin(), copied.end(), texts.begin(), texts.end(),
                         [](Prefix p, const std::string& text) { return toString(p) == text; }));
  EXPECT_EQ(copied[3], *(last - 1));
  const quarvel::PrefixRange every = quarvel::subnets(Prefix(), 32);  // 2^32 blocks, no memory
  EXPECT_EQ(every.back(), parsePrefix("255.255.255.255/32"));
}

TEST(RangeValidity, PrefixListCopiesOwnTheirBlocks) {
  const Interval interval = quarvel::parseInterval("10.0.0.1-10.0.0.6");
  std::optional<quarvel::PrefixList> source = quarvel::prefixesOf(interval);
  const std::vector<Prefix> blocks(source->begin(), source->end());
  quarvel::PrefixList copied = *source;
  source.reset();
  EXPECT_EQ(std::vector<Prefix>(copied.begin(), copied.end()), blocks);
  EXPECT_EQ(blocks.size(), 4U);
  copied = quarvel::prefixesOf(Interval{Ipv4(0U), Ipv4(~0U)});
  ASSERT_EQ(copied.size(), 1U);
  EXPECT_EQ(copied[0], Prefix());
}

TEST(RangeValidity, AddressRangeIteratorsOutliveTheRange) {
  quarvel::AddressRange::iterator first;
  quarvel::AddressRange::iterator last;
  {
    const quarvel::AddressRange range =
        quarvel::hosts(quarvel::mkLogIp("10.0.0.0"), quarvel::mkSubnetMask("255.255.255.248"));
    first = range.begin();
    last = range.end();
  }
  std::vector<std::string> texts;
  for (auto it = first; it != last; ++it) texts.push_back((*it).getLogIp());
  EXPECT_EQ(texts, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4",
                                             "10.0.0.5", "10.0.0.6"}));
  std::optional<quarvel::AddressRange> range = quarvel::allInSubnet(
      quarvel::mkLogIp("255.255.255.252"), quarvel::mkSubnetMask("255.255.255.252"));
  const quarvel::AddressRange copied = *range;
  range.reset();
  ASSERT_EQ(copied.size(), 4U);
  EXPECT_EQ(copied.back().getLogIp(), "255.255.255.255");
}

}  // namespace
