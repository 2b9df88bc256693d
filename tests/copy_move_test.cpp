// Copies and moves: a copied or moved range gives the same addresses as the
// original, its iterators stay usable after the range they came from is
// copied over, moved from or gone, and the values (Binary, LogIp,
// SubnetMask) keep their texts through copies, moves and containers that
// move them. A moved-from object must still be assignable and, once
// assigned, equal to what it was given.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Copies, moves of trivially copyable types, use after a move and containers
// grown one element at a time are what this file is about.
// NOLINTBEGIN(performance-move-const-arg)
// NOLINTBEGIN(performance-inefficient-vector-operation)
// NOLINTBEGIN(performance-unnecessary-copy-initialization)
// NOLINTBEGIN(bugprone-use-after-move)
// NOLINTBEGIN(clang-analyzer-cplusplus.Move)
namespace quarvel {
namespace {

static_assert(std::is_nothrow_move_constructible_v<Binary> &&
              std::is_nothrow_move_assignable_v<Binary>);
static_assert(std::is_nothrow_move_constructible_v<LogIp> &&
              std::is_nothrow_move_assignable_v<LogIp>);
static_assert(std::is_nothrow_move_constructible_v<SubnetMask> &&
              std::is_nothrow_move_assignable_v<SubnetMask>);
static_assert(std::is_nothrow_copy_constructible_v<AddressRange> &&
              std::is_nothrow_move_assignable_v<AddressRange>);
static_assert(std::copyable<AddressRange::iterator> &&
              std::is_nothrow_copy_constructible_v<AddressRange::iterator>);

// Expected is what a range gave when it was made: its size and the
// addresses at a few positions.
struct Expected {
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, LogIp>> samples;
};

Expected sample(const AddressRange& range) {
  Expected out{range.size(), {}};
  if (range.empty()) return out;
  for (const std::uint64_t k :
       {std::uint64_t{0}, std::uint64_t{1}, range.size() / 2, range.size() - 2, range.size() - 1}) {
    if (k < range.size()) out.samples.emplace_back(k, range[k]);
  }
  return out;
}

void expectSame(const AddressRange& range, const Expected& want, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(range.size(), want.size);
  EXPECT_EQ(range.empty(), want.size == 0);
  EXPECT_EQ(static_cast<std::uint64_t>(range.end() - range.begin()), want.size);
  for (const auto& [k, address] : want.samples) {
    EXPECT_EQ(range[k], address) << "index " << k;
    EXPECT_EQ(*(range.begin() + static_cast<std::int64_t>(k)), address) << "index " << k;
  }
}

struct RangeCase {
  const char* address;
  const char* mask;
  bool hostsOnly;
};

// The ranges: ordinary and odd spellings, a non-contiguous mask, the last
// network, the whole address space, one and two addresses, and no host.
constexpr RangeCase kRanges[] = {
    {"192.168.1.77", "255.255.255.0", false},
    {"192.168.1.77", "255.255.255.0", true},
    {" 0xC0.0250.(1).077 ", "0xff.255.255.0o374", false},
    {"10.1.2.3", "255.0.255.0", true},
    {"255.255.255.200", "255.255.255.192", false},
    {"1.2.3.4", "0.0.0.0", false},
    {"1.2.3.4", "255.255.255.255", false},
    {"1.2.3.4", "255.255.255.254", true},
};

class RangeCopies : public testing::TestWithParam<RangeCase> {
 protected:
  [[nodiscard]] AddressRange make() const {
    const RangeCase& c = GetParam();
    const LogIp address = mkLogIp(c.address);
    const SubnetMask mask = mkSubnetMask(c.mask);
    return c.hostsOnly ? hosts(address, mask) : allInSubnet(address, mask);
  }
};

TEST_P(RangeCopies, CopiesAndMovesGiveTheSameAddresses) {
  const AddressRange original = make();
  const Expected want = sample(original);

  const AddressRange copied(original);
  expectSame(copied, want, "copy-constructed");
  AddressRange assigned = make();
  assigned = original;
  expectSame(assigned, want, "copy-assigned");

  AddressRange source = make();
  const AddressRange moved(std::move(source));
  expectSame(moved, want, "move-constructed");
  // The moved-from range must stay usable.
  EXPECT_EQ(static_cast<std::uint64_t>(source.end() - source.begin()), source.size());
  source = original;
  expectSame(source, want, "moved-from, then assigned");

  AddressRange target = make();
  AddressRange other = make();
  target = std::move(other);
  expectSame(target, want, "move-assigned");

  std::vector<AddressRange> held;
  for (int i = 0; i < 20; ++i) held.push_back(make());  // grows, moving the ranges
  for (const AddressRange& r : held) expectSame(r, want, "held in a vector");
}

TEST_P(RangeCopies, IteratorsOutliveTheirRange) {
  const Expected want = sample(make());
  std::optional<AddressRange> range = make();
  const AddressRange::iterator first = range->begin();
  const AddressRange::iterator last = range->end();
  AddressRange::iterator copy = first;
  *range = make();
  AddressRange moved = std::move(*range);
  range.reset();
  (void)moved;
  ASSERT_EQ(static_cast<std::uint64_t>(last - first), want.size);
  for (const auto& [k, address] : want.samples) {
    EXPECT_EQ(first[static_cast<std::int64_t>(k)], address) << "index " << k;
  }
  if (want.size == 0) return;
  // A copy moves on its own; the original stays where it was.
  ++copy;
  EXPECT_EQ(copy - first, 1);
  EXPECT_EQ(*first, want.samples.front().second);
  AddressRange::iterator assigned;
  assigned = last;
  --assigned;
  EXPECT_EQ(*assigned, want.samples.back().second);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeCopies, testing::ValuesIn(kRanges));

// A range copied into an algorithm gives what the original gives.
TEST(RangeCopies, AlgorithmsSeeTheSameElements) {
  const AddressRange range = hosts(mkLogIp("10.0.0.9"), mkSubnetMask("255.255.255.240"));
  const AddressRange copy = range;
  EXPECT_TRUE(std::equal(range.begin(), range.end(), copy.begin(), copy.end()));
  std::vector<LogIp> listed(copy.begin(), copy.end());
  ASSERT_EQ(listed.size(), 14U);
  EXPECT_EQ(listed.front().getLogIp(), "10.0.0.1");
  EXPECT_EQ(listed.back().getLogIp(), "10.0.0.14");
}

// Values keep their texts through copies and moves; a moved-from value can
// be assigned and then holds the new text.
template <class T>
void checkValue(const T& original, const T& other, const std::string& (T::*text)() const) {
  const std::string want = (original.*text)();
  T copy(original);
  EXPECT_EQ((copy.*text)(), want);
  T moved(std::move(copy));
  EXPECT_EQ((moved.*text)(), want);
  copy = other;  // assigning revives the moved-from value
  EXPECT_EQ(copy, other);
  T target = other;
  target = std::move(moved);
  EXPECT_EQ((target.*text)(), want);
  moved = original;
  EXPECT_EQ(moved, original);
  T& alias = target;
  target = alias;
  EXPECT_EQ((target.*text)(), want);

  std::vector<T> many;
  for (int i = 0; i < 40; ++i) many.push_back(i % 2 == 0 ? original : other);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(many[static_cast<std::size_t>(i)], i % 2 == 0 ? original : other);
}

TEST(ValueCopies, BinaryLogIpAndSubnetMaskKeepTheirTexts) {
  // Short texts live in the string's own buffer, long ones on the heap: both.
  checkValue(mkBinary("0101"), mkBinary(std::string(100, '1')), &Binary::getBinary);
  checkValue(mkBinary(std::string(100, '0')), mkBinary(""), &Binary::getBinary);
  checkValue(mkLogIp("192.168.1.1"), mkLogIp(" (0x0C) . 0o17 .1." + std::string(40, '0') + "9"),
             &LogIp::getLogIp);
  checkValue(mkSubnetMask("255.255.255.0"), mkSubnetMask(std::string(30, ' ') + "255.0.0.0"),
             &SubnetMask::getSubnetMask);
}

// Results computed from copies and from moved values agree with the originals'.
TEST(ValueCopies, OperationsOnCopiesAgree) {
  const LogIp address = mkLogIp(" 0xC0.168.1.077");
  const SubnetMask mask = mkSubnetMask("255.255.255.(0)");
  LogIp movable = address;
  const LogIp moved = std::move(movable);
  const SubnetMask maskCopy = mask;
  EXPECT_EQ(network(moved, maskCopy), network(address, mask));
  EXPECT_EQ(broadcast(moved, maskCopy), broadcast(address, mask));
  std::vector<LogIp> grown;
  for (int i = 0; i < 33; ++i) grown.push_back(i == 0 ? moved : addOneLogIp(address));
  EXPECT_EQ(summarize(grown), summarize({address, addOneLogIp(address)}));
}

}  // namespace
}  // namespace quarvel
// NOLINTEND(clang-analyzer-cplusplus.Move)
// NOLINTEND(bugprone-use-after-move)
// NOLINTEND(performance-unnecessary-copy-initialization)
// NOLINTEND(performance-inefficient-vector-operation)
// NOLINTEND(performance-move-const-arg)
