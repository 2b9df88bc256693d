// AddressRange's iterator keeps the text before the last octet and renders it
// again only when the octet wraps or the iterator jumps. Random walks (fixed
// seed) of steps and jumps across /24 edges hold every address it yields to
// the canonical text of the number it stands at; whole /16s, whose prefixes
// take every length from 6 to 12 bytes, are held to glibc's inet_ntop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <quarvel/quarvel.hpp>

#include <array>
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

// ntop is glibc's text of value.
std::string ntop(std::uint32_t value) {
  in_addr address{};
  address.s_addr = htonl(value);
  std::array<char, INET_ADDRSTRLEN> text{};
  if (inet_ntop(AF_INET, &address, text.data(), text.size()) == nullptr)
    return "(inet_ntop failed)";
  return text.data();
}

TEST(AddressIterator, WholeSlash16sAgreeWithInetNtop) {
  // "0.0.0." to "0.0.255." (6 to 8 bytes), "100.100.x." (10 to 12) and
  // "255.255.x." (10 to 12), with the step across each /24 edge, and the last
  // /16 of the space up to its top; by steps and read back by index.
  for (const char* const first : {"0.0.0.0", "9.99.0.0", "100.100.0.0", "255.255.0.0"}) {
    const AddressRange all = allInSubnet(mkLogIp(first), mkSubnetMask("255.255.0.0"));
    ASSERT_EQ(all.size(), 65536U);
    std::uint32_t value = 0;
    ASSERT_EQ(inet_pton(AF_INET, first, &value), 1);
    value = ntohl(value);
    std::uint64_t i = 0;
    for (const LogIp& address : all) {
      ASSERT_EQ(address.getLogIp(), ntop(value + static_cast<std::uint32_t>(i)))
          << first << " + " << i;
      ++i;
    }
    ASSERT_EQ(i, all.size());
    for (std::uint64_t k = 0; k < all.size(); k += 251) {
      ASSERT_EQ(all[k].getLogIp(), ntop(value + static_cast<std::uint32_t>(k)))
          << first << " + " << k;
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
