// Addresses of either family: the family is told by the text (a ':' makes
// it IPv6), and each family's own reader and writer do the rest.
#include <quarvel/address.hpp>

#include <array>
#include <ostream>

#include "ipv6_scan.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace {

// Three parsers share one choice of family, made once: a text with a colon that fails as IPv6 is
// not tried again as IPv4. Writing goes the other way, by the family the address itself holds,
// into a caller's buffer. toString and the stream operator lend formatTo a local array for that
// and take the length from the end pointer it returns.
[[nodiscard]] bool looksIpv6(std::string_view text) noexcept {
  return text.find(':') != std::string_view::npos;
}

}  // namespace

IpAddress parseIpAddress(std::string_view text) {
  if (looksIpv6(text)) return parseIpv6(text);
  return parseIpv4(text);
}

std::optional<IpAddress> tryParseIpAddress(std::string_view text) noexcept {
  if (looksIpv6(text)) {
    const internal::Ipv6Scan scan = internal::scanIpv6(text);
    if (scan.fault != internal::Ipv6Fault::none) return std::nullopt;
    return IpAddress(scan.address);
  }
  const std::optional<Ipv4> address = tryParseIpv4(text);
  if (!address) return std::nullopt;
  return IpAddress(*address);
}

ParseResult<IpAddress> parseIpAddressResult(std::string_view text) {
  if (looksIpv6(text)) {
    const internal::Ipv6Scan scan = internal::scanIpv6(text);
    if (scan.fault == internal::Ipv6Fault::none) return IpAddress(scan.address);
    // The scan records where it stopped, so this error has a real position; the IPv4 error below
    // gives 0.
    return ParseError{Error::Kind::NotAnAddress, internal::ipv6Error(text, scan).message(),
                      scan.position};
  }
  if (const std::optional<Ipv4> address = tryParseIpv4(text)) return IpAddress(*address);
  // Only a failed text is examined again, to find the fault that the message names.
  return ParseError{
      Error::Kind::NotAnAddress,
      internal::addressError(text, internal::ipv4Fault(text, Spelling::strict)).message(), 0};
}

char* formatTo(IpAddress address, char* out) noexcept {
  if (address.isIpv4()) return formatTo(address.ipv4(), out);
  return formatTo(address.ipv6(), out);
}

std::string toString(IpAddress address) {
  std::array<char, kMaxIpAddressText> text{};
  const char* end = formatTo(address, text.data());
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::ostream& operator<<(std::ostream& out, IpAddress address) {
  std::array<char, kMaxIpAddressText> text{};
  const char* end = formatTo(address, text.data());
  // write is unformatted output, so the stream's width and fill do not apply.
  return out.write(text.data(), end - text.data());
}

std::string reverseName(Ipv4 address) {
  std::string name;
  for (int octet = 0; octet < 4; ++octet) {
    name += std::to_string((address.value() >> (8 * octet)) & 0xFFU);
    name += '.';
  }
  name += "in-addr.arpa";
  return name;
}

std::string reverseName(IpAddress address) {
  return address.isIpv4() ? reverseName(address.ipv4()) : reverseName(address.ipv6());
}

}  // namespace quarvel
