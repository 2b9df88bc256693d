// The IPv6 reader's scan: the address, or the first fault and where it was
// found. Every reader of IPv6 text (the value API, blocks, the calculator,
// the Python module, the extension) goes through scanIpv6.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/ipv6.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::internal {

enum class Ipv6Fault : std::uint8_t {
  none,
  empty,
  tooLong,           // longer than kMaxIpv6Text: refused unread
  singleColonStart,  // ":1::"
  singleColonEnd,    // "1::2:"
  threeColons,       // "1:::2"
  twoGaps,           // "1::2::3"
  groupDigits,       // a group of five or more digits
  tooManyGroups,     // more than eight groups
  gapWithoutRoom,    // "::" beside eight groups: it stands for none
  tooFewGroups,      // fewer than eight groups and no "::"
  notHex,            // a byte that is no hex digit, ':' or '.'
  blank,
  bracket,
  zone,          // a '%': only parseScopedIpv6 reads a zone
  prefixLength,  // a '/'
  quadAlone,     // "1.2.3.4": a dotted quad with no group before it
  quadNotLast,   // "1.2.3.4::": the dotted quad is not the end of the text
  badQuad,       // a dotted tail that is no strict quad
  emptyZone,     // "fe80::1%", for parseScopedIpv6
};

// Ipv6Scan is the address, or the fault with the byte offset where it was
// found and the 1-based written group it concerns (for a count of groups,
// the count).
struct Ipv6Scan {
  Ipv6 address;
  Ipv6Fault fault = Ipv6Fault::none;
  std::size_t position = 0;
  int group = 0;
};

// scanIpv6 reads text by the one IPv6 grammar; allocates nothing.
[[nodiscard]] Ipv6Scan scanIpv6(std::string_view text) noexcept;

// ipv6Fault says what is wrong, as `group 3 has 5 digits`, for a text that
// scanIpv6 refused with scan.
[[nodiscard]] std::string ipv6Fault(std::string_view text, const Ipv6Scan& scan);

// ipv6Error returns the Error `not an IPv6 address: "<text>" (<fault>)`.
[[nodiscard]] Error ipv6Error(std::string_view text, const Ipv6Scan& scan);

}  // namespace quarvel::internal
