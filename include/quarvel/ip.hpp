// quarvel/ip.hpp: addresses and masks as dotted-decimal text.
//
// This header holds the dotted-text operations (splitting, joining, reading
// into bits and rendering from bits), the address value `LogIp` and the mask
// value `SubnetMask`. Both keep their text exactly as given; every result
// the library renders is canonical: four decimal numbers 0 to 255 without
// leading zeros, joined by '.'.
#pragma once

#include <quarvel/binary.hpp>

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {

class LogIp;
class SubnetMask;

namespace internal {
struct IpAccess;
// addressAt returns the LogIp of a 32-bit value in canonical text.
[[nodiscard]] LogIp addressAt(std::uint32_t value);
}  // namespace internal

// readIp returns the parts of text split at every '.' (k separators give
// k + 1 parts, empty ones included). Never throws.
[[nodiscard]] std::vector<std::string> readIp(std::string_view text);
// showIp returns the parts joined with '.' between neighbours. Never throws.
[[nodiscard]] std::string showIp(std::span<const std::string> parts);

// readOctets returns the bits of every dotted part in order, each part in
// the fewest whole octets that hold it (eight bits for 0 to 255). Throws
// Error "could not read the text as an integer" (NotAnInteger) for a part
// that is not an integer, "qwer" (OutOfRange) for one below 0 or of 2^64 or
// more; the first failing part from the left decides.
[[nodiscard]] Binary readOctets(std::string_view text);
// showOctets returns the bits cut into groups of eight from the left, each
// written in decimal, joined by '.' (a short last group is read on its own).
[[nodiscard]] std::string showOctets(const Binary& bits);

// LogIp is an IPv4 address held as its dotted-decimal text, exactly as
// given. Every LogIp has passed mkLogIp's check. Equality and ordering
// compare the texts, not the addresses.
class LogIp {
 public:
  // getLogIp returns the address's text.
  [[nodiscard]] const std::string& getLogIp() const noexcept { return text_; }

  friend bool operator==(const LogIp&, const LogIp&) = default;
  friend auto operator<=>(const LogIp&, const LogIp&) = default;

 private:
  friend struct internal::IpAccess;
  explicit LogIp(std::string text) noexcept : text_(std::move(text)) {}
  // From a text of at most 15 bytes held in two words in memory order, zeros
  // after it: the words are stored straight into the small-string buffer
  // (its byte 15, the terminator of 15 characters, stays zero), then cut.
  LogIp(std::uint64_t low, std::uint64_t high, std::size_t length) : text_(15, '\0') {
    std::memcpy(text_.data(), &low, sizeof low);
    std::memcpy(text_.data() + sizeof low, &high, sizeof high);
    text_.resize(length & 15U);  // the mask tells the compiler it never grows
  }

  std::string text_;
};

// SubnetMask is an IPv4 subnet mask held as its dotted-decimal text, exactly
// as given; its ones need not be leading. Every SubnetMask has passed
// mkSubnetMask's check. Equality and ordering compare the texts.
class SubnetMask {
 public:
  // getSubnetMask returns the mask's text.
  [[nodiscard]] const std::string& getSubnetMask() const noexcept { return text_; }

  friend bool operator==(const SubnetMask&, const SubnetMask&) = default;
  friend auto operator<=>(const SubnetMask&, const SubnetMask&) = default;

 private:
  friend struct internal::IpAccess;
  explicit SubnetMask(std::string text) noexcept : text_(std::move(text)) {}
  // As for LogIp: the two words straight into the small-string buffer.
  SubnetMask(std::uint64_t low, std::uint64_t high, std::size_t length) : text_(15, '\0') {
    std::memcpy(text_.data(), &low, sizeof low);
    std::memcpy(text_.data() + sizeof low, &high, sizeof high);
    text_.resize(length & 15U);
  }

  std::string text_;
};

// mkLogIp returns the address whose text is exactly `text`; throws Error
// "stfu vek" (NotAnAddress) unless it has exactly four dot-separated parts.
[[nodiscard]] LogIp mkLogIp(std::string text);
// readLogIp returns readOctets of the address's text: 32 bits for an
// ordinary address. Throws as readOctets does.
[[nodiscard]] Binary readLogIp(const LogIp& address);
// showLogIp returns mkLogIp of showOctets(bits); throws Error "stfu vek"
// unless bits has 25 to 32 characters.
[[nodiscard]] LogIp showLogIp(const Binary& bits);
// modifyLogIp returns mkLogIp of f applied to the address's text; a failure
// inside f reaches the caller unchanged, then "stfu vek" as mkLogIp.
template <class F>
requires std::invocable<F, const std::string&>
[[nodiscard]] LogIp modifyLogIp(F&& f, const LogIp& address) {
  return mkLogIp(std::string(std::invoke(std::forward<F>(f), address.getLogIp())));
}
// addOneLogIp returns the next address in canonical text, the bit string
// keeping its width. Throws the failures of readLogIp, then "qwer" if the
// first 64 bits are all ones, then "stfu vek" if the result is not four
// numbers (after 255.255.255.255, or for a part above 255).
[[nodiscard]] LogIp addOneLogIp(const LogIp& address);

// mkSubnetMask returns the mask whose text is exactly `text`; throws Error
// "<text> NOT A SUBNETMASK VEK" (NotAMask) unless it has exactly four parts.
[[nodiscard]] SubnetMask mkSubnetMask(std::string text);
// readSubnetMask returns readOctets of the mask's text; throws as readOctets.
[[nodiscard]] Binary readSubnetMask(const SubnetMask& mask);
// showSubnetMask returns mkSubnetMask of showOctets(bits); throws Error
// "<rendered text> NOT A SUBNETMASK VEK" unless bits has 25 to 32 characters.
[[nodiscard]] SubnetMask showSubnetMask(const Binary& bits);

// showsPrec returns the text form `LogIp {getLogIp = "..."}`, the text
// written as an escaped string literal, in parentheses at precedence 11 or
// more, followed by rest. Never throws on any text.
[[nodiscard]] std::string showsPrec(int precedence, const LogIp& address,
                                    std::string_view rest = {});
// show returns the text form of the address at precedence 0.
[[nodiscard]] std::string show(const LogIp& address);
// showList returns `[form,form,...]` followed by rest.
[[nodiscard]] std::string showList(std::span<const LogIp> values, std::string_view rest = {});
// operator<< writes show(address).
std::ostream& operator<<(std::ostream& out, const LogIp& address);

// showsPrec returns `SubnetMask {getSubnetMask = "..."}` as for LogIp.
[[nodiscard]] std::string showsPrec(int precedence, const SubnetMask& mask,
                                    std::string_view rest = {});
// show returns the text form of the mask at precedence 0.
[[nodiscard]] std::string show(const SubnetMask& mask);
// showList returns `[form,form,...]` followed by rest.
[[nodiscard]] std::string showList(std::span<const SubnetMask> values, std::string_view rest = {});
// operator<< writes show(mask).
std::ostream& operator<<(std::ostream& out, const SubnetMask& mask);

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
