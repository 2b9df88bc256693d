// AddressRange's iterator keeps the text before the last octet and renders it
// again only when the octet wraps or the iterator jumps. Random walks (fixed
// seed) of steps and jumps across /24 edges hold every address it yields to
// the canonical text of the number it stands at.
#include <gtest/gtest.h>

#include <quarvel/quarvel.hpp>

#include <cstdint>
#include <iterator>
#include <random>
#include <ranges>
#include <string>

#include "dotted_quad.hpp"

namespace quarvel {
namespace {

static_assert(std::random_access_iterator<AddressRange::iterator>);
static_assert(std::ranges::random_access_range<AddressRange>);
static_assert(std::ranges::sized_range<AddressRange>);

TEST(AddressIterator, RandomWalksYieldTheCanonicalTextOfTheirNumber) {
  const AddressRange all = allInSubnet(mkLogIp("0.0.0.0"), mkSubnetMask("0.0.0.0"));
  std::mt19937_64 rng(20261221);
  for (int walk = 0; walk < 200; ++walk) {
    std::int64_t n = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 32U));
    auto it = all.begin() + n;
    for (int step = 0; step < 2000; ++step) {
      const std::uint64_t pick = rng();
      // Mostly single steps, so that the last octet wraps both ways; now and
      // then a jump, short or across the space. Every move stays in range.
      std::int64_t move = (pick & 1U) != 0 ? 1 : -1;
      if (pick % 16 == 0) move = static_cast<std::int64_t>(pick >> 40U) - (std::int64_t{1} << 23U);
      if (n + move < 0 || n + move >= (std::int64_t{1} << 32U)) move = -move;
      switch ((pick >> 4U) % 4) {
        case 0:
          if (move == 1)
            ++it;
          else if (move == -1)
            --it;
          else
            it += move;
          break;
        case 1:
          if (move == 1)
            it++;
          else if (move == -1)
            it--;
          else
            it -= -move;
          break;
        case 2:
          it = it + move;
          break;
        default:
          it = move - 2 * move + it + 2 * move;  // n + it, then it - n
          it = it - 0;
          break;
      }
      n += move;
      ASSERT_EQ(it - all.begin(), n);
      const std::string want = internal::canonicalText(static_cast<std::uint32_t>(n));
      ASSERT_EQ((*it).getLogIp(), want) << "walk " << walk << " step " << step;
      ASSERT_EQ(all[static_cast<std::uint64_t>(n)].getLogIp(), want);
    }
  }
}

TEST(AddressIterator, EndsAndTheTopOfTheSpace) {
  const AddressRange top = allInSubnet(mkLogIp("255.255.255.9"), mkSubnetMask("255.255.255.0"));
  EXPECT_EQ(top.front().getLogIp(), "255.255.255.0");
  EXPECT_EQ(top.back().getLogIp(), "255.255.255.255");
  EXPECT_EQ((*(top.end() - 1)).getLogIp(), "255.255.255.255");
  EXPECT_EQ(AddressRange::iterator().operator*().getLogIp(), "0.0.0.0");
  std::string joined;
  const AddressRange edge = allInSubnet(mkLogIp("10.0.255.254"), mkSubnetMask("255.255.255.254"));
  for (auto it = edge.begin(); it != edge.end(); ++it) joined += (*it).getLogIp() + " ";
  auto across = edge.begin() + 2;  // 10.1.0.0: the prefix changes on the step
  joined += (*across).getLogIp() + " ";
  --across;
  joined += (*across).getLogIp();
  EXPECT_EQ(joined, "10.0.255.254 10.0.255.255 10.1.0.0 10.0.255.255");
}

}  // namespace
}  // namespace quarvel
