// quarvel/registry.hpp: what kind of address is this?
//
// This header holds the rows of the IANA IPv4 Special-Purpose Address
// Registry with every column the registry has, the rows that hold an
// address or overlap a block, and the classification network engineers ask
// for: private, shared, loopback, link-local, documentation, benchmarking,
// multicast, reserved, globally reachable. The table is generated at build
// time from data/ipv4-special-purpose.csv, the registry's own rows, so an
// updated registry is an updated library. Multicast is not in that registry
// (it has its own); 224.0.0.0/4 is held here beside it.
#pragma once

#include <quarvel/ipv4.hpp>
#include <quarvel/prefix.hpp>

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// Flag is one flag cell of the registry: True, False, or absent where the
// registry gives no flag at all (the deprecated 6to4 relay row).
enum class Flag : std::uint8_t { absent, no, yes };

// toString returns "True" or "False" as the registry writes a flag, or
// "none" for an absent one.
[[nodiscard]] std::string_view toString(Flag flag) noexcept;

// RegistryDate is a month as the registry dates its rows: YYYY-MM.
struct RegistryDate {
  int year = 0;
  int month = 0;  // 1 to 12

  friend constexpr bool operator==(RegistryDate, RegistryDate) noexcept = default;
  friend constexpr auto operator<=>(RegistryDate, RegistryDate) noexcept = default;
};

// toString returns the date as the registry writes it.
// Example: toString(RegistryDate{1981, 9}) == "1981-09".
[[nodiscard]] std::string toString(RegistryDate date);

// SpecialPurposeRow is one row of the registry. Its texts point into the
// library's static table and stay valid for the life of the program.
struct SpecialPurposeRow {
  Prefix block;
  std::string_view name;  // e.g. "Private-Use"
  std::string_view rfc;   // e.g. "RFC 1918" or "RFC 8880; RFC 7050, Section 2.2"
  RegistryDate allocated;
  std::optional<RegistryDate> terminated;  // nullopt where the registry says N/A
  Flag source = Flag::absent;
  Flag destination = Flag::absent;
  Flag forwardable = Flag::absent;
  Flag globallyReachable = Flag::absent;
  Flag reservedByProtocol = Flag::absent;

  friend constexpr bool operator==(const SpecialPurposeRow&,
                                   const SpecialPurposeRow&) noexcept = default;
};

// specialPurposeRows returns every row of the registry in its own order
// (by block: network address, then length).
[[nodiscard]] std::span<const SpecialPurposeRow> specialPurposeRows() noexcept;

// rowsHolding returns the rows whose block holds address, most specific
// (longest block) first.
// Example: rowsHolding(Ipv4(192, 0, 0, 9)) is the rows of 192.0.0.9/32 and
// 192.0.0.0/24.
[[nodiscard]] std::vector<SpecialPurposeRow> rowsHolding(Ipv4 address);
// rowsOverlapping returns the rows whose block shares an address with
// block (holds it or lies in it), most specific first, then in the
// registry's order.
// Example: rowsOverlapping(parsePrefix("192.0.0.0/29")) is the rows of
// 192.0.0.0/29 and 192.0.0.0/24.
[[nodiscard]] std::vector<SpecialPurposeRow> rowsOverlapping(Prefix block);
// mostSpecificRow returns the longest row holding address, or nullptr for an
// address in no row. The row is one of specialPurposeRows().
[[nodiscard]] const SpecialPurposeRow* mostSpecificRow(Ipv4 address) noexcept;

// kMulticastBlock is 224.0.0.0/4, from the IANA IPv4 Multicast Address
// Space registry (RFC 1112 section 4, RFC 5771).
inline constexpr Prefix kMulticastBlock = Prefix::containing(Ipv4(224, 0, 0, 0), 4);

// isGloballyReachable returns the Globally Reachable flag of the most
// specific row holding address that has one; an address in no such row
// is globally reachable (multicast too: the registry has no row for it).
// Example: isGloballyReachable(Ipv4(192, 0, 0, 9)) is true, though
// 192.0.0.0/24 is not.
[[nodiscard]] bool isGloballyReachable(Ipv4 address) noexcept;
// isPrivateUse returns whether address is in a Private-Use row (RFC 1918:
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16).
[[nodiscard]] bool isPrivateUse(Ipv4 address) noexcept;
// isSharedAddressSpace returns whether address is in the Shared Address
// Space row (RFC 6598, carrier-grade NAT: 100.64.0.0/10).
[[nodiscard]] bool isSharedAddressSpace(Ipv4 address) noexcept;
// isLoopback returns whether address is in the Loopback row (127.0.0.0/8).
[[nodiscard]] bool isLoopback(Ipv4 address) noexcept;
// isLinkLocal returns whether address is in the Link Local row
// (169.254.0.0/16).
[[nodiscard]] bool isLinkLocal(Ipv4 address) noexcept;
// isDocumentation returns whether address is in a Documentation row
// (TEST-NET-1, -2 and -3 of RFC 5737).
[[nodiscard]] bool isDocumentation(Ipv4 address) noexcept;
// isBenchmarking returns whether address is in the Benchmarking row
// (198.18.0.0/15).
[[nodiscard]] bool isBenchmarking(Ipv4 address) noexcept;
// isMulticast returns whether address is in kMulticastBlock.
[[nodiscard]] bool isMulticast(Ipv4 address) noexcept;
// isReserved returns whether address is in the Reserved row (240.0.0.0/4,
// which holds 255.255.255.255 too).
[[nodiscard]] bool isReserved(Ipv4 address) noexcept;
// isUnspecified returns whether address is the row "This host on this
// network", 0.0.0.0.
[[nodiscard]] bool isUnspecified(Ipv4 address) noexcept;
// isLimitedBroadcast returns whether address is the Limited Broadcast row,
// 255.255.255.255.
[[nodiscard]] bool isLimitedBroadcast(Ipv4 address) noexcept;

// AddressSpace names the space an address belongs to: the most specific
// row's name and RFC, else "Multicast" with "RFC 5771", else
// "Global unicast" with no RFC.
struct AddressSpace {
  std::string_view name;
  std::string_view rfc;                    // empty for global unicast
  const SpecialPurposeRow* row = nullptr;  // the row it comes from, if any

  friend constexpr bool operator==(const AddressSpace&, const AddressSpace&) noexcept = default;
};

// addressSpace returns the space address belongs to.
// Example: addressSpace(Ipv4(100, 64, 1, 1)).name == "Shared Address Space".
[[nodiscard]] AddressSpace addressSpace(Ipv4 address) noexcept;
// toString returns "name (rfc)", or the name alone where there is no RFC.
// Example: toString(addressSpace(Ipv4(10, 1, 2, 3))) == "Private-Use (RFC 1918)".
[[nodiscard]] std::string toString(const AddressSpace& space);
// operator<< writes the space as toString does.
std::ostream& operator<<(std::ostream& out, const AddressSpace& space);

}  // namespace quarvel
