// quarvel/ipv6.hpp: an IPv6 address as its 128-bit value.
//
// This header holds `Ipv6`, an address in sixteen bytes with numeric order,
// its one reader and one writer (RFC 5952), an address with a zone, and the
// IPv4 addresses that some IPv6 blocks carry inside them. Like `Ipv4`, it is
// just the number: two equal addresses are equal however they were written.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/ipv4.hpp>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarvel {

// Ipv6 is an IPv6 address as its 128-bit value, held as two 64-bit halves:
// high() is the first four groups of the text, low() the last four.
// Trivially copyable, ordered as numbers.
// Example: Ipv6::fromGroups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}).low() == 1.
class QUARVEL_API Ipv6 {
 public:
  // Ipv6 returns ::.
  constexpr Ipv6() noexcept = default;
  // Ipv6 returns the address whose upper and lower 64 bits are high and low.
  constexpr Ipv6(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

  // fromBytes returns the address of sixteen bytes in network order.
  [[nodiscard]] static constexpr Ipv6 fromBytes(std::span<const std::uint8_t, 16> bytes) noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      high = (high << 8U) | bytes[i];
      low = (low << 8U) | bytes[i + 8];
    }
    return {high, low};
  }
  // fromGroups returns the address of eight 16-bit groups, leftmost first.
  [[nodiscard]] static constexpr Ipv6 fromGroups(std::array<std::uint16_t, 8> groups) noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      high = (high << 16U) | groups[i];
      low = (low << 16U) | groups[i + 4];
    }
    return {high, low};
  }

  // high returns the upper 64 bits: the first four groups.
  [[nodiscard]] constexpr std::uint64_t high() const noexcept { return high_; }
  // low returns the lower 64 bits: the last four groups.
  [[nodiscard]] constexpr std::uint64_t low() const noexcept { return low_; }
  // bytes returns the sixteen bytes in network order.
  [[nodiscard]] constexpr std::array<std::uint8_t, 16> bytes() const noexcept {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 8; ++i) {
      out[i] = static_cast<std::uint8_t>(high_ >> (56U - 8U * i));
      out[i + 8] = static_cast<std::uint8_t>(low_ >> (56U - 8U * i));
    }
    return out;
  }
  // groups returns the eight 16-bit groups, leftmost first.
  [[nodiscard]] constexpr std::array<std::uint16_t, 8> groups() const noexcept {
    std::array<std::uint16_t, 8> out{};
    for (std::size_t i = 0; i < 4; ++i) {
      out[i] = static_cast<std::uint16_t>(high_ >> (48U - 16U * i));
      out[i + 4] = static_cast<std::uint16_t>(low_ >> (48U - 16U * i));
    }
    return out;
  }

  // The halves are declared high first, so the defaulted order is numeric.
  friend constexpr bool operator==(Ipv6, Ipv6) noexcept = default;
  friend constexpr auto operator<=>(Ipv6, Ipv6) noexcept = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

// parseIpv6 returns the address text spells: eight groups of one to four hex
// digits (either case) separated by ':', at most one "::" standing for one or
// more zero groups, the last 32 bits optionally a strict dotted quad; no
// blanks, brackets, zone or prefix. Throws Error (NotAnAddress) naming the
// text and the fault, such as
// `not an IPv6 address: "2001:db8::12345" (group 3 has 5 digits)`.
// Example: parseIpv6("::ffff:192.0.2.1") == Ipv6(0, 0xffffc0000201).
[[nodiscard]] QUARVEL_API Ipv6 parseIpv6(std::string_view text);
// tryParseIpv6 returns the address text spells, or nullopt where parseIpv6
// throws.
// Example: tryParseIpv6("1::2::3") == std::nullopt.
[[nodiscard]] QUARVEL_API std::optional<Ipv6> tryParseIpv6(std::string_view text) noexcept;
// parseIpv6Result returns the address, or the fault parseIpv6 throws with
// the byte offset where it was found; it allocates nothing on success.
// Example: parseIpv6Result("1:2:3:4:5:6:7:8:9").error().position == 16.
[[nodiscard]] QUARVEL_API ParseResult<Ipv6> parseIpv6Result(std::string_view text);

// kMaxIpv6Text is the longest IPv6 address text, read or written:
// "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255". A longer text is refused
// without being read.
inline constexpr std::size_t kMaxIpv6Text = 45;
// formatTo writes the RFC 5952 text of address (lowercase, no leading zeros,
// the longest run of two or more zero groups as "::", the first on a tie;
// ::ffff:0:0/96 with a dotted quad) at out, which must have room for
// kMaxIpv6Text, and returns the end of the text (no terminating NUL).
// Example: formatTo(parseIpv6("2001:DB8:0:0:1:0:0:1"), buffer) writes "2001:db8::1:0:0:1".
QUARVEL_API char* formatTo(Ipv6 address, char* out) noexcept;
// toString returns the RFC 5952 text of address, as formatTo writes it.
// Example: toString(Ipv6(0, 1)) == "::1".
[[nodiscard]] QUARVEL_API std::string toString(Ipv6 address);
// Ipv6Form is a way to write an address: rfc5952 as formatTo above; url as
// a URL's host serializer writes it inside the brackets (the same groups
// and "::", but every address in hex: "::ffff:7f00:1"); inetNtop as glibc's
// inet_ntop writes it (rfc5952, and the deprecated IPv4-compatible ::/96
// dotted too where its seventh group is not 0: "::127.0.0.1"). glibc's
// inet_pton and a URL's bracketed host read exactly the texts parseIpv6 reads.
enum class Ipv6Form : std::uint8_t { rfc5952, url, inetNtop };
// formatTo writes the text of address in form at out, which must have room
// for kMaxIpv6Text, and returns the end of the text.
// Example: formatTo(parseIpv6("::ffff:127.0.0.1"), buffer, Ipv6Form::url) writes "::ffff:7f00:1".
QUARVEL_API char* formatTo(Ipv6 address, char* out, Ipv6Form form) noexcept;
// toString returns the text of address in form, as formatTo writes it.
// Example: toString(Ipv6(0, 0x7f000001), Ipv6Form::inetNtop) == "::127.0.0.1".
[[nodiscard]] QUARVEL_API std::string toString(Ipv6 address, Ipv6Form form);
// toExpanded returns the eight groups of address in four lowercase hex
// digits each, 39 characters.
// Example: toExpanded(Ipv6(0, 1)) == "0000:0000:0000:0000:0000:0000:0000:0001".
[[nodiscard]] QUARVEL_API std::string toExpanded(Ipv6 address);
// operator<< writes toString(address).
QUARVEL_API std::ostream& operator<<(std::ostream& out, Ipv6 address);

// ScopedIpv6 is an address with the zone (scope) it was written with, as
// "fe80::1%eth0"; the zone is empty when there is none. Blocks and sets
// hold no zone: only this type does.
struct ScopedIpv6 {
  Ipv6 address;
  std::string zone;
  friend bool operator==(const ScopedIpv6&, const ScopedIpv6&) = default;
};
// parseScopedIpv6 returns the address and zone of "address%zone" or of an
// address alone; the address is read as parseIpv6 reads it, the zone is any
// non-empty text after the first '%'. Throws Error (NotAnAddress) naming the
// whole text, such as `not an IPv6 address: "fe80::1%" (the zone is empty)`.
// Example: parseScopedIpv6("fe80::1%eth0").zone == "eth0".
[[nodiscard]] QUARVEL_API ScopedIpv6 parseScopedIpv6(std::string_view text);
// parseScopedIpv6Result is parseScopedIpv6 without throwing.
// Example: parseScopedIpv6Result("fe80::1%").error().position == 8.
[[nodiscard]] QUARVEL_API ParseResult<ScopedIpv6> parseScopedIpv6Result(std::string_view text);
// toString returns the address's text, then '%' and the zone if it has one.
// Example: toString(parseScopedIpv6("FE80::1%eth0")) == "fe80::1%eth0".
[[nodiscard]] QUARVEL_API std::string toString(const ScopedIpv6& address);
// operator<< writes toString(address).
QUARVEL_API std::ostream& operator<<(std::ostream& out, const ScopedIpv6& address);

// mappedIpv4 returns the IPv4 address inside an IPv4-mapped address
// (::ffff:0:0/96), or nullopt for any other address: converting between the
// families is always explicit.
// Example: mappedIpv4(parseIpv6("::ffff:10.0.0.1")) == Ipv4(10, 0, 0, 1).
[[nodiscard]] constexpr std::optional<Ipv4> mappedIpv4(Ipv6 address) noexcept {
  if (address.high() != 0 || (address.low() >> 32U) != 0xffffU) return std::nullopt;
  return Ipv4(static_cast<std::uint32_t>(address.low()));
}
// mapToIpv6 returns the IPv4-mapped address ::ffff:a.b.c.d of address.
// Example: toString(mapToIpv6(Ipv4(10, 0, 0, 1))) == "::ffff:10.0.0.1".
[[nodiscard]] constexpr Ipv6 mapToIpv6(Ipv4 address) noexcept {
  return {0, (std::uint64_t{0xffffU} << 32U) | address.value()};
}

// sixToFourIpv4 returns the IPv4 address of a 6to4 address (2002::/16, RFC
// 3056: bits 16 to 47), or nullopt outside that block.
// Example: sixToFourIpv4(parseIpv6("2002:c000:204::1")) == Ipv4(192, 0, 2, 4).
[[nodiscard]] constexpr std::optional<Ipv4> sixToFourIpv4(Ipv6 address) noexcept {
  if ((address.high() >> 48U) != 0x2002U) return std::nullopt;
  return Ipv4(static_cast<std::uint32_t>(address.high() >> 16U));
}

// Teredo is what a Teredo address (2001::/32, RFC 4380) carries: the
// server's IPv4 address, the flags, and the client's public port and IPv4
// address, which the address holds inverted (obfuscated).
struct Teredo {
  Ipv4 server;
  std::uint16_t flags = 0;
  std::uint16_t port = 0;
  Ipv4 client;
  friend constexpr bool operator==(const Teredo&, const Teredo&) noexcept = default;
};
// teredo returns the parts of a Teredo address, the port and client
// un-inverted, or nullopt outside 2001::/32.
// Example: teredo(parseIpv6("2001:0:4136:e378:8000:63bf:3fff:fdd2"))->client == Ipv4(192, 0, 2,
// 45).
[[nodiscard]] constexpr std::optional<Teredo> teredo(Ipv6 address) noexcept {
  if ((address.high() >> 32U) != 0x20010000U) return std::nullopt;
  return Teredo{Ipv4(static_cast<std::uint32_t>(address.high())),
                static_cast<std::uint16_t>(address.low() >> 48U),
                static_cast<std::uint16_t>(~(address.low() >> 32U)),
                Ipv4(~static_cast<std::uint32_t>(address.low()))};
}

// nat64Ipv4 returns the IPv4 address inside an address of the NAT64
// well-known prefix 64:ff9b::/96 (RFC 6052), or nullopt outside it.
// Example: nat64Ipv4(parseIpv6("64:ff9b::192.0.2.33")) == Ipv4(192, 0, 2, 33).
[[nodiscard]] constexpr std::optional<Ipv4> nat64Ipv4(Ipv6 address) noexcept {
  if (address.high() != 0x0064ff9b00000000U || (address.low() >> 32U) != 0) return std::nullopt;
  return Ipv4(static_cast<std::uint32_t>(address.low()));
}
// mapToNat64 returns the address of the NAT64 well-known prefix that carries
// address (RFC 6052, the /96 form).
// Example: toString(mapToNat64(Ipv4(192, 0, 2, 33))) == "64:ff9b::c000:221".
[[nodiscard]] constexpr Ipv6 mapToNat64(Ipv4 address) noexcept {
  return {0x0064ff9b00000000U, address.value()};
}

// reverseName returns the DNS name of address under ip6.arpa: its 32
// nibbles lowest first, without a final dot.
// Example: reverseName(Ipv6(0, 1)) == "1.0.0.0.<28 more "0.">ip6.arpa".
[[nodiscard]] QUARVEL_API std::string reverseName(Ipv6 address);

}  // namespace quarvel

template <>
struct std::hash<quarvel::Ipv6> {
  std::size_t operator()(quarvel::Ipv6 address) const noexcept {
    // Mixes the halves so that addresses differing in one group spread.
    const std::uint64_t mixed = address.high() * 0x9E3779B97F4A7C15ULL ^ address.low();
    return std::hash<std::uint64_t>{}(mixed);
  }
};
