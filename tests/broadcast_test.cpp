// broadcast and allInSubnet each end the network; the two are held equal on
// random addresses under every contiguous mask and under random masks.
#include <quarvel/network.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace quarvel {
namespace {

[[nodiscard]] std::string quad(std::uint32_t value) {
  return std::to_string(value >> 24U) + "." + std::to_string((value >> 16U) & 0xFFU) + "." +
         std::to_string((value >> 8U) & 0xFFU) + "." + std::to_string(value & 0xFFU);
}

TEST(Broadcast, IsTheLastAddressOfAllInSubnet) {
  std::mt19937 random(2424);
  for (int i = 0; i < 200'000; ++i) {
    const auto address = static_cast<std::uint32_t>(random());
    const int length = i % 33;
    const std::uint32_t mask = i % 2 == 0 ? static_cast<std::uint32_t>(random())
                               : length == 0
                                   ? 0U
                                   : ~std::uint32_t{0} << (32U - static_cast<unsigned>(length));
    const LogIp a = mkLogIp(quad(address));
    const SubnetMask m = mkSubnetMask(quad(mask));
    const AddressRange all = allInSubnet(a, m);
    ASSERT_EQ(broadcast(a, m).getLogIp(), all.back().getLogIp())
        << quad(address) << " " << quad(mask);
  }
}

}  // namespace
}  // namespace quarvel
