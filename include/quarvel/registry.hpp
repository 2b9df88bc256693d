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
//
// The IPv6 registry (data/ipv6-special-purpose.csv) is here too, with the
// same columns and "N/A" as a third flag value, multicast (ff00::/8, with
// its scope) and global unicast (2000::/3) beside it, and the predicates
// of both families on IpAddress.
#pragma once

#include <quarvel/address.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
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

// Flag is one flag cell of the registry: True, False, absent where the
// registry gives no flag at all (the deprecated 6to4 relay row, ORCHID), or
// N/A where the IPv6 registry says the question does not apply (TEREDO's
// and 6to4's reachability, which hangs on the IPv4 address inside): a third
// value, never read as True or False.
enum class Flag : std::uint8_t { absent, no, yes, notApplicable };

// toString returns "True", "False" or "N/A" as the registry writes a flag,
// or "none" for an absent one.
[[nodiscard]] QUARVEL_API std::string_view toString(Flag flag) noexcept;

// RegistryDate is a month as the registry dates its rows: YYYY-MM.
struct RegistryDate {
  int year = 0;
  int month = 0;  // 1 to 12

  friend constexpr bool operator==(RegistryDate, RegistryDate) noexcept = default;
  friend constexpr auto operator<=>(RegistryDate, RegistryDate) noexcept = default;
};

// toString returns the date as the registry writes it.
// Example: toString(RegistryDate{1981, 9}) == "1981-09".
[[nodiscard]] QUARVEL_API std::string toString(RegistryDate date);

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
[[nodiscard]] QUARVEL_API std::span<const SpecialPurposeRow> specialPurposeRows() noexcept;

// rowsHolding returns the rows whose block holds address, most specific
// (longest block) first.
// Example: rowsHolding(Ipv4(192, 0, 0, 9)) is the rows of 192.0.0.9/32 and
// 192.0.0.0/24.
[[nodiscard]] QUARVEL_API std::vector<SpecialPurposeRow> rowsHolding(Ipv4 address);
// rowsOverlapping returns the rows whose block shares an address with
// block (holds it or lies in it), most specific first, then in the
// registry's order.
// Example: rowsOverlapping(parsePrefix("192.0.0.0/29")) is the rows of
// 192.0.0.0/29 and 192.0.0.0/24.
[[nodiscard]] QUARVEL_API std::vector<SpecialPurposeRow> rowsOverlapping(Prefix block);
// mostSpecificRow returns the longest row holding address, or nullptr for an
// address in no row. The row is one of specialPurposeRows().
[[nodiscard]] QUARVEL_API const SpecialPurposeRow* mostSpecificRow(Ipv4 address) noexcept;

// kMulticastBlock is 224.0.0.0/4, from the IANA IPv4 Multicast Address
// Space registry (RFC 1112 section 4, RFC 5771).
inline constexpr Prefix kMulticastBlock = Prefix::containing(Ipv4(224, 0, 0, 0), 4);

// isGloballyReachable returns the Globally Reachable flag of the most
// specific row holding address that has one; an address in no such row
// is globally reachable (multicast too: the registry has no row for it).
// Example: isGloballyReachable(Ipv4(192, 0, 0, 9)) is true, though
// 192.0.0.0/24 is not.
[[nodiscard]] QUARVEL_API bool isGloballyReachable(Ipv4 address) noexcept;
// isPrivateUse returns whether address is in a Private-Use row (RFC 1918:
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16).
[[nodiscard]] QUARVEL_API bool isPrivateUse(Ipv4 address) noexcept;
// isSharedAddressSpace returns whether address is in the Shared Address
// Space row (RFC 6598, carrier-grade NAT: 100.64.0.0/10).
[[nodiscard]] QUARVEL_API bool isSharedAddressSpace(Ipv4 address) noexcept;
// isLoopback returns whether address is in the Loopback row (127.0.0.0/8).
[[nodiscard]] QUARVEL_API bool isLoopback(Ipv4 address) noexcept;
// isLinkLocal returns whether address is in the Link Local row
// (169.254.0.0/16).
[[nodiscard]] QUARVEL_API bool isLinkLocal(Ipv4 address) noexcept;
// isDocumentation returns whether address is in a Documentation row
// (TEST-NET-1, -2 and -3 of RFC 5737).
[[nodiscard]] QUARVEL_API bool isDocumentation(Ipv4 address) noexcept;
// isBenchmarking returns whether address is in the Benchmarking row
// (198.18.0.0/15).
[[nodiscard]] QUARVEL_API bool isBenchmarking(Ipv4 address) noexcept;
// isMulticast returns whether address is in kMulticastBlock.
[[nodiscard]] QUARVEL_API bool isMulticast(Ipv4 address) noexcept;
// isReserved returns whether address is in the Reserved row (240.0.0.0/4,
// which holds 255.255.255.255 too).
[[nodiscard]] QUARVEL_API bool isReserved(Ipv4 address) noexcept;
// isUnspecified returns whether address is the row "This host on this
// network", 0.0.0.0.
[[nodiscard]] QUARVEL_API bool isUnspecified(Ipv4 address) noexcept;
// isLimitedBroadcast returns whether address is the Limited Broadcast row,
// 255.255.255.255.
[[nodiscard]] QUARVEL_API bool isLimitedBroadcast(Ipv4 address) noexcept;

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
[[nodiscard]] QUARVEL_API AddressSpace addressSpace(Ipv4 address) noexcept;
// toString returns "name (rfc)", or the name alone where there is no RFC.
// Example: toString(addressSpace(Ipv4(10, 1, 2, 3))) == "Private-Use (RFC 1918)".
[[nodiscard]] QUARVEL_API std::string toString(const AddressSpace& space);
// operator<< writes the space as toString does.
QUARVEL_API std::ostream& operator<<(std::ostream& out, const AddressSpace& space);

// ---- The IPv6 registry -----------------------------------------------------

// SpecialPurposeRow6 is one row of the IPv6 registry. Its texts point into
// the library's static table and stay valid for the life of the program.
struct SpecialPurposeRow6 {
  Prefix6 block;
  std::string_view name;  // e.g. "Unique-Local"
  std::string_view rfc;   // e.g. "RFC 4193; RFC 8190"
  RegistryDate allocated;
  std::optional<RegistryDate> terminated;  // nullopt where the registry says N/A
  Flag source = Flag::absent;
  Flag destination = Flag::absent;
  Flag forwardable = Flag::absent;
  Flag globallyReachable = Flag::absent;
  Flag reservedByProtocol = Flag::absent;

  friend constexpr bool operator==(const SpecialPurposeRow6&,
                                   const SpecialPurposeRow6&) noexcept = default;
};

// specialPurposeRows6 returns every row of the IPv6 registry in its own order.
[[nodiscard]] QUARVEL_API std::span<const SpecialPurposeRow6> specialPurposeRows6() noexcept;
// rowsHolding returns the IPv6 rows whose block holds address, most
// specific first, then in the registry's order.
// Example: rowsHolding(parseIpv6("2001::1")) is the rows of 2001::/32 and 2001::/23.
[[nodiscard]] QUARVEL_API std::vector<SpecialPurposeRow6> rowsHolding(Ipv6 address);
// rowsOverlapping returns the IPv6 rows whose block shares an address with
// block (holds it or lies in it), most specific first, then in the
// registry's order.
// Example: rowsOverlapping(parsePrefix6("2001::/16")) is the rows of 2001::/23
// and of each row inside it.
[[nodiscard]] QUARVEL_API std::vector<SpecialPurposeRow6> rowsOverlapping(Prefix6 block);
// mostSpecificRow returns the longest IPv6 row holding address, or nullptr.
[[nodiscard]] QUARVEL_API const SpecialPurposeRow6* mostSpecificRow(Ipv6 address) noexcept;

// globalReachability returns the Globally Reachable flag of the most
// specific row holding address that has one (True, False or N/A), and
// Flag::yes for an address in no such row (multicast and global unicast
// too: the registry has no row for them).
// Example: globalReachability(parseIpv6("2001::1")) == Flag::notApplicable (TEREDO).
[[nodiscard]] QUARVEL_API Flag globalReachability(Ipv6 address) noexcept;
// isGloballyReachable tells whether globalReachability(address) is True; N/A
// is not True, and globalReachability tells it from False.
// Example: isGloballyReachable(parseIpv6("2001:4860::8888")) is true.
[[nodiscard]] QUARVEL_API bool isGloballyReachable(Ipv6 address) noexcept;
// isLoopback returns whether address is ::1 (the Loopback Address row).
[[nodiscard]] QUARVEL_API bool isLoopback(Ipv6 address) noexcept;
// isUnspecified returns whether address is :: (the Unspecified Address row).
[[nodiscard]] QUARVEL_API bool isUnspecified(Ipv6 address) noexcept;
// isIpv4Mapped returns whether address is in ::ffff:0:0/96 (the IPv4-mapped
// Address row); mappedIpv4 gives the IPv4 address inside.
[[nodiscard]] QUARVEL_API bool isIpv4Mapped(Ipv6 address) noexcept;
// isLinkLocal returns whether address is in fe80::/10 (the Link-Local
// Unicast row).
[[nodiscard]] QUARVEL_API bool isLinkLocal(Ipv6 address) noexcept;
// isUniqueLocal returns whether address is in fc00::/7 (the Unique-Local row).
[[nodiscard]] QUARVEL_API bool isUniqueLocal(Ipv6 address) noexcept;
// isDocumentation returns whether address is in a Documentation row
// (2001:db8::/32 of RFC 3849, 3fff::/20 of RFC 9637).
[[nodiscard]] QUARVEL_API bool isDocumentation(Ipv6 address) noexcept;
// isBenchmarking returns whether address is in the Benchmarking row
// (2001:2::/48).
[[nodiscard]] QUARVEL_API bool isBenchmarking(Ipv6 address) noexcept;
// isMulticast returns whether address is in ff00::/8 (RFC 4291 section
// 2.7, the IANA IPv6 Multicast Address Space; not a row of the registry).
[[nodiscard]] constexpr bool isMulticast(Ipv6 address) noexcept {
  return (address.high() >> 56U) == 0xffU;
}
// isGlobalUnicast returns whether address is in 2000::/3, the global
// unicast space (RFC 4291 section 2.5.4, the IANA IPv6 Address Space; not a
// row of the registry). Rows such as 2001:db8::/32 lie inside it.
[[nodiscard]] constexpr bool isGlobalUnicast(Ipv6 address) noexcept {
  return (address.high() >> 61U) == 1U;
}

// MulticastScope is the four-bit scope of a multicast address (RFC 4291
// section 2.7, RFC 7346). Values without a name are unassigned and kept as
// their number.
enum class MulticastScope : std::uint8_t {
  reserved0 = 0x0,
  interfaceLocal = 0x1,
  linkLocal = 0x2,
  realmLocal = 0x3,
  adminLocal = 0x4,
  siteLocal = 0x5,
  organizationLocal = 0x8,
  global = 0xE,
  reservedF = 0xF,
};
// multicastScope returns the scope of a multicast address, or nullopt for
// any other address.
// Example: multicastScope(parseIpv6("ff02::1")) == MulticastScope::linkLocal.
[[nodiscard]] constexpr std::optional<MulticastScope> multicastScope(Ipv6 address) noexcept {
  if (!isMulticast(address)) return std::nullopt;
  return static_cast<MulticastScope>((address.high() >> 48U) & 0xFU);
}

// AddressSpace6 names the space an IPv6 address belongs to: the most
// specific row's name and RFC, else "Multicast" (RFC 4291), else "Global
// unicast" (RFC 4291) inside 2000::/3, else "Reserved by IETF" (RFC 4291),
// as the IANA IPv6 Address Space names the rest.
struct AddressSpace6 {
  std::string_view name;
  std::string_view rfc;
  const SpecialPurposeRow6* row = nullptr;  // the row it comes from, if any

  friend constexpr bool operator==(const AddressSpace6&, const AddressSpace6&) noexcept = default;
};
// addressSpace returns the space an IPv6 address belongs to.
// Example: addressSpace(parseIpv6("fd00::1")).name == "Unique-Local".
[[nodiscard]] QUARVEL_API AddressSpace6 addressSpace(Ipv6 address) noexcept;
// toString returns "name (rfc)".
[[nodiscard]] QUARVEL_API std::string toString(const AddressSpace6& space);

// ---- Both families -----------------------------------------------------------
// Each predicate asks the registry of the address's family. An IPv4-mapped
// address is IPv6: ::ffff:127.0.0.1 is not loopback (convert it with
// mappedIpv4 first to ask about the IPv4 address).
[[nodiscard]] QUARVEL_API bool isGloballyReachable(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isLoopback(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isUnspecified(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isLinkLocal(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isMulticast(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isDocumentation(IpAddress address) noexcept;
[[nodiscard]] QUARVEL_API bool isBenchmarking(IpAddress address) noexcept;

// ---- Blocks ------------------------------------------------------------------
// A predicate holds for a block when it holds for every address of the block,
// each address decided by its most specific row as above. They never throw.
// Example: isPrivateUse(10.1.0.0/16) is true, isPrivateUse(10.0.0.0/7) false;
// isGloballyReachable(8.0.0.0/6) is false, for it holds 10.0.0.0/8;
// isMulticast(224.0.0.0/3) is false; isGlobalUnicast(2001:db8::/32) is true.
[[nodiscard]] QUARVEL_API bool isGloballyReachable(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isPrivateUse(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isSharedAddressSpace(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isLoopback(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isLinkLocal(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isDocumentation(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isBenchmarking(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isMulticast(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isReserved(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isUnspecified(Prefix block) noexcept;
[[nodiscard]] QUARVEL_API bool isLimitedBroadcast(Prefix block) noexcept;

[[nodiscard]] QUARVEL_API bool isGloballyReachable(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isLoopback(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isUnspecified(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isIpv4Mapped(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isLinkLocal(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isUniqueLocal(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isMulticast(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isDocumentation(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isBenchmarking(Prefix6 block) noexcept;
[[nodiscard]] QUARVEL_API bool isGlobalUnicast(Prefix6 block) noexcept;

}  // namespace quarvel
