// quarvel/ip.hpp: addresses and masks as dotted-decimal text.
//
// This header holds the dotted-text operations (splitting, joining, reading
// into bits and rendering from bits), the address value `LogIp` and the mask
// value `SubnetMask`. Both keep their text exactly as given; every result
// the library renders is canonical: four decimal numbers 0 to 255 without
// leading zeros, joined by '.'.
#pragma once

#include <quarvel/binary.hpp>
#include <quarvel/internal/access.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/ipv4.hpp>

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {

// readIp returns the parts of text split at every '.' (k separators give
// k + 1 parts, empty ones included). Never throws.
// Example: readIp("1..2") == {"1", "", "2"}.
[[nodiscard]] QUARVEL_API std::vector<std::string> readIp(std::string_view text);
// showIp returns the parts joined with '.' between neighbours. Never throws.
// Example: showIp({"10", "0", "0", "1"}) == "10.0.0.1".
[[nodiscard]] QUARVEL_API std::string showIp(std::span<const std::string> parts);

// readOctets returns the bits of every dotted part in order, each part in
// the fewest whole octets that hold it (eight bits for 0 to 255). Throws
// Error "could not read the text as an integer" (NotAnInteger) for a part
// that is not an integer, "qwer" (OutOfRange) for one below 0 or of 2^64 or
// more; the first failing part from the left decides.
// Example: readOctets("1.2.3.256") is 40 bits: 00000001 00000010 00000011 00000001 00000000.
[[nodiscard]] QUARVEL_API Binary readOctets(std::string_view text);
// showOctets returns the bits cut into groups of eight from the left, each
// written in decimal, joined by '.' (a short last group is read on its own).
// Example: showOctets(mkBinary("0000000100000000")) == "1.0".
[[nodiscard]] QUARVEL_API std::string showOctets(const Binary& bits);

// LogIp is an IPv4 address held as its dotted-decimal text, exactly as
// given. Every LogIp has passed mkLogIp's check. Equality and ordering
// compare the texts, not the addresses: byte by byte, each byte unsigned
// (so "10.0.0.1" < "9.0.0.1", and any byte above 0x7F sorts after ASCII).
class LogIp {
 public:
  // getLogIp returns the address's text.
  [[nodiscard]] const std::string& getLogIp() const noexcept { return text_; }

  friend bool operator==(const LogIp&, const LogIp&) = default;
  friend std::strong_ordering operator<=>(const LogIp& a, const LogIp& b) noexcept {
    return a.text_.compare(b.text_) <=> 0;
  }

 private:
  friend struct internal::IpAccess;
  friend struct internal::CanonicalAccess;
  explicit LogIp(std::string&& text) noexcept : text_(std::move(text)) {}

  std::string text_;
};

// SubnetMask is an IPv4 subnet mask held as its dotted-decimal text, exactly
// as given; its ones need not be leading. Every SubnetMask has passed
// mkSubnetMask's check. Equality and ordering compare the texts, as for
// LogIp.
class SubnetMask {
 public:
  // getSubnetMask returns the mask's text.
  [[nodiscard]] const std::string& getSubnetMask() const noexcept { return text_; }

  friend bool operator==(const SubnetMask&, const SubnetMask&) = default;
  friend std::strong_ordering operator<=>(const SubnetMask& a, const SubnetMask& b) noexcept {
    return a.text_.compare(b.text_) <=> 0;
  }

 private:
  friend struct internal::IpAccess;
  friend struct internal::CanonicalAccess;
  explicit SubnetMask(std::string&& text) noexcept : text_(std::move(text)) {}

  std::string text_;
};

// mkLogIp returns the address whose text is exactly `text`; throws Error
// "stfu vek" (NotAnAddress) unless it has exactly four dot-separated parts.
// Example: mkLogIp("1.2.3") throws "stfu vek".
[[nodiscard]] QUARVEL_API LogIp mkLogIp(std::string text);
// readLogIp returns readOctets of the address's text: 32 bits for an
// ordinary address. Throws as readOctets does.
// Example: readLogIp(mkLogIp("192.168.1.1")) == mkBinary("11000000101010000000000100000001").
[[nodiscard]] QUARVEL_API Binary readLogIp(const LogIp& address);
// showLogIp returns mkLogIp of showOctets(bits); throws Error "stfu vek"
// unless bits has 25 to 32 characters.
// Example: showLogIp(mkBinary("1" + std::string(24, '0'))).getLogIp() == "128.0.0.0".
[[nodiscard]] QUARVEL_API LogIp showLogIp(const Binary& bits);
// modifyLogIp returns mkLogIp of f applied to the address's text; a failure
// inside f reaches the caller unchanged, then "stfu vek" as mkLogIp.
// Example: modifyLogIp(reversed, mkLogIp("1.2.3.4")).getLogIp() == "4.3.2.1".
template <class F>
requires std::invocable<F, const std::string&>
[[nodiscard]] LogIp modifyLogIp(F&& f, const LogIp& address) {
  return mkLogIp(std::string(std::invoke(std::forward<F>(f), address.getLogIp())));
}
// addOneLogIp returns the next address in canonical text, the bit string
// keeping its width. Throws the failures of readLogIp, then "qwer" if the
// first 64 bits are all ones, then "stfu vek" if the result is not four
// numbers (after 255.255.255.255, or for a part above 255).
// Example: addOneLogIp(mkLogIp("001.002.003.004")).getLogIp() == "1.2.3.5".
[[nodiscard]] QUARVEL_API LogIp addOneLogIp(const LogIp& address);

// mkSubnetMask returns the mask whose text is exactly `text`; throws Error
// "<text> NOT A SUBNETMASK VEK" (NotAMask) unless it has exactly four parts.
// Example: mkSubnetMask("1.2.3") throws "1.2.3 NOT A SUBNETMASK VEK".
[[nodiscard]] QUARVEL_API SubnetMask mkSubnetMask(std::string text);
// readSubnetMask returns readOctets of the mask's text; throws as readOctets.
// Example: readSubnetMask(mkSubnetMask("255.0.0.0")) is 8 ones, then 24 zeros.
[[nodiscard]] QUARVEL_API Binary readSubnetMask(const SubnetMask& mask);
// showSubnetMask returns mkSubnetMask of showOctets(bits); throws Error
// "<rendered text> NOT A SUBNETMASK VEK" unless bits has 25 to 32 characters.
// Example: showSubnetMask(twentyFourOnes) throws "255.255.255 NOT A SUBNETMASK VEK".
[[nodiscard]] QUARVEL_API SubnetMask showSubnetMask(const Binary& bits);

// showsPrec returns the text form `LogIp {getLogIp = "..."}`, the text
// written as an escaped string literal, in parentheses at precedence 11 or
// more, followed by rest. Never throws on any text.
// Example: showsPrec(11, mkLogIp("1.2.3.4"), " rest") == "(LogIp {getLogIp = \"1.2.3.4\"}) rest".
[[nodiscard]] QUARVEL_API std::string showsPrec(int precedence, const LogIp& address,
                                                std::string_view rest = {});
// show returns the text form of the address at precedence 0.
// Example: show(mkLogIp("1.2.3.4")) == "LogIp {getLogIp = \"1.2.3.4\"}".
[[nodiscard]] QUARVEL_API std::string show(const LogIp& address);
// showList returns `[form,form,...]` followed by rest.
// Example: showList(std::span<const LogIp>{}) == "[]".
[[nodiscard]] QUARVEL_API std::string showList(std::span<const LogIp> values,
                                               std::string_view rest = {});
// operator<< writes show(address).
QUARVEL_API std::ostream& operator<<(std::ostream& out, const LogIp& address);

// showsPrec returns `SubnetMask {getSubnetMask = "..."}` as for LogIp.
[[nodiscard]] QUARVEL_API std::string showsPrec(int precedence, const SubnetMask& mask,
                                                std::string_view rest = {});
// show returns the text form of the mask at precedence 0.
// Example: show(mkSubnetMask("255.255.255.0")) == "SubnetMask {getSubnetMask = \"255.255.255.0\"}".
[[nodiscard]] QUARVEL_API std::string show(const SubnetMask& mask);
// showList returns `[form,form,...]` followed by rest.
[[nodiscard]] QUARVEL_API std::string showList(std::span<const SubnetMask> values,
                                               std::string_view rest = {});
// operator<< writes show(mask).
QUARVEL_API std::ostream& operator<<(std::ostream& out, const SubnetMask& mask);

// The bridges between the two APIs live here, so that the value API's
// headers never include the text API's.

// toIpv4 returns the address's 32 bits. Throws readLogIp's failures, then
// Error "stfu vek" (NotAnAddress) unless the text reads as exactly 32 bits.
// Example: toIpv4(mkLogIp("010.001.0x1.(1)")) == Ipv4(10, 1, 1, 1).
[[nodiscard]] QUARVEL_API Ipv4 toIpv4(const LogIp& address);
// toIpv4 returns the mask's 32 bits, with the failures of readSubnetMask and
// then "stfu vek" as for an address.
// Example: toIpv4(mkSubnetMask("255.255.255.0")) == Ipv4(255, 255, 255, 0).
[[nodiscard]] QUARVEL_API Ipv4 toIpv4(const SubnetMask& mask);
// toLogIp returns the address in canonical text. Never fails but for memory.
// Example: toLogIp(Ipv4(10, 0, 0, 1)).getLogIp() == "10.0.0.1".
[[nodiscard]] QUARVEL_API LogIp toLogIp(Ipv4 address);
// toSubnetMask returns the mask whose bits are address's, in canonical text.
// Example: toSubnetMask(Ipv4(0xFFFFFF00)).getSubnetMask() == "255.255.255.0".
[[nodiscard]] QUARVEL_API SubnetMask toSubnetMask(Ipv4 address);

}  // namespace quarvel

template <>
struct std::hash<quarvel::LogIp> {
  std::size_t operator()(const quarvel::LogIp& address) const noexcept {
    return std::hash<std::string>{}(address.getLogIp());
  }
};

template <>
struct std::hash<quarvel::SubnetMask> {
  std::size_t operator()(const quarvel::SubnetMask& mask) const noexcept {
    return std::hash<std::string>{}(mask.getSubnetMask());
  }
};
