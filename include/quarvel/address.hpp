// quarvel/address.hpp: an address of either family.
//
// `IpAddress` holds an Ipv4 or an Ipv6 and says which. Every IPv4 address
// orders before every IPv6 address, and an IPv4-mapped IPv6 address such as
// ::ffff:1.2.3.4 is an IPv6 address, never equal to 1.2.3.4: converting
// between the families is always explicit.
#pragma once

#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>

#include <quarvel/error.hpp>
#include <quarvel/internal/export.hpp>

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel {

// IpAddress is an IPv4 or an IPv6 address.
// Example: IpAddress(Ipv4(10, 0, 0, 1)).isIpv4() is true.
class QUARVEL_API IpAddress {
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

// parseIpAddress returns the address text spells: an IPv6 text (one with a
// ':') as parseIpv6 reads it, any other as a strict IPv4 text. Throws Error
// (NotAnAddress) with that family's message, such as
// `not an IPv4 address: "1.2.3" (3 parts, 4 needed)`.
// Example: parseIpAddress("::ffff:1.2.3.4") != IpAddress(Ipv4(1, 2, 3, 4)).
[[nodiscard]] QUARVEL_API IpAddress parseIpAddress(std::string_view text);
// tryParseIpAddress returns the address, or nullopt where parseIpAddress throws.
// Example: tryParseIpAddress("10.0.0.1")->isIpv4() is true.
[[nodiscard]] QUARVEL_API std::optional<IpAddress> tryParseIpAddress(
    std::string_view text) noexcept;
// parseIpAddressResult returns the address, or the fault parseIpAddress
// throws; the offset is the IPv6 reader's, and 0 for an IPv4 text.
// Example: parseIpAddressResult("1::2::3").error().position == 4.
[[nodiscard]] QUARVEL_API ParseResult<IpAddress> parseIpAddressResult(std::string_view text);

// kMaxIpAddressText is the longest text formatTo writes for either family.
inline constexpr std::size_t kMaxIpAddressText = kMaxIpv6Text;
// formatTo writes the address's text (the canonical dotted quad, or RFC
// 5952) at out, which must have room for kMaxIpAddressText, and returns its
// end (no terminating NUL).
// Example: formatTo(IpAddress(Ipv6(0, 1)), buffer) writes "::1".
QUARVEL_API char* formatTo(IpAddress address, char* out) noexcept;
// toString returns the address's text, as formatTo writes it.
// Example: toString(IpAddress(Ipv4(10, 0, 0, 1))) == "10.0.0.1".
[[nodiscard]] QUARVEL_API std::string toString(IpAddress address);
// operator<< writes toString(address).
QUARVEL_API std::ostream& operator<<(std::ostream& out, IpAddress address);

// reverseName returns the DNS name of an IPv4 address under in-addr.arpa,
// its four numbers last first, without a final dot.
// Example: reverseName(Ipv4(192, 0, 2, 1)) == "1.2.0.192.in-addr.arpa".
[[nodiscard]] QUARVEL_API std::string reverseName(Ipv4 address);
// reverseName returns the DNS name of an address of either family:
// in-addr.arpa for IPv4, ip6.arpa for IPv6.
// Example: reverseName(parseIpAddress("::1")).ends_with(".ip6.arpa") is true.
[[nodiscard]] QUARVEL_API std::string reverseName(IpAddress address);

}  // namespace quarvel

template <>
struct std::hash<quarvel::IpAddress> {
  std::size_t operator()(quarvel::IpAddress address) const noexcept {
    return std::hash<quarvel::Ipv6>{}(address.ipv6()) ^ std::size_t{address.isIpv6()};
  }
};
