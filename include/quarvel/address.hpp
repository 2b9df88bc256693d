// quarvel/address.hpp: an address of either family.
//
// `IpAddress` holds an Ipv4 or an Ipv6 and says which. Every IPv4 address
// orders before every IPv6 address, and an IPv4-mapped IPv6 address such as
// ::ffff:1.2.3.4 is an IPv6 address, never equal to 1.2.3.4: converting
// between the families is always explicit.
#pragma once

#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>

#include <compare>
#include <cstddef>
#include <functional>

namespace quarvel {

// IpAddress is an IPv4 or an IPv6 address.
// Example: IpAddress(Ipv4(10, 0, 0, 1)).isIpv4() is true.
class IpAddress {
 public:
  // IpAddress returns 0.0.0.0.
  constexpr IpAddress() noexcept = default;
  // IpAddress returns address, as an IPv4 address.
  constexpr IpAddress(Ipv4 address) noexcept  // NOLINT(google-explicit-constructor)
      : v6_(0, address.value()) {}
  // IpAddress returns address, as an IPv6 address.
  constexpr IpAddress(Ipv6 address) noexcept  // NOLINT(google-explicit-constructor)
      : isIpv6_(true), v6_(address) {}

  // isIpv4 tells whether the address is of the IPv4 family.
  [[nodiscard]] constexpr bool isIpv4() const noexcept { return !isIpv6_; }
  // isIpv6 tells whether the address is of the IPv6 family.
  [[nodiscard]] constexpr bool isIpv6() const noexcept { return isIpv6_; }
  // ipv4 returns the IPv4 address; the address must be of that family.
  [[nodiscard]] constexpr Ipv4 ipv4() const noexcept {
    return Ipv4(static_cast<std::uint32_t>(v6_.low()));
  }
  // ipv6 returns the IPv6 address; the address must be of that family.
  [[nodiscard]] constexpr Ipv6 ipv6() const noexcept { return v6_; }

  // The family flag is declared first, so every IPv4 orders first.
  friend constexpr bool operator==(IpAddress, IpAddress) noexcept = default;
  friend constexpr auto operator<=>(IpAddress, IpAddress) noexcept = default;

 private:
  bool isIpv6_ = false;
  Ipv6 v6_;  // an IPv4 address is held in the low 32 bits
};

}  // namespace quarvel

template <>
struct std::hash<quarvel::IpAddress> {
  std::size_t operator()(quarvel::IpAddress address) const noexcept {
    return std::hash<quarvel::Ipv6>{}(address.ipv6()) ^ std::size_t{address.isIpv6()};
  }
};
