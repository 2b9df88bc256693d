// The literal model of the calculator's grep scans, shared by their tests:
// every address a byte-by-byte scan of one text finds, in order.
#pragma once

#include <quarvel/quarvel.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grep_scan.hpp"

namespace quarvel::test_support {

// Found holds each address a scan gave, with its family (4 or 6), as text.
using Found = std::vector<std::pair<int, std::string>>;

// Appender is a scan's callback for either family: it appends each address
// to found and asks for more.
struct Appender {
  Found& found;
  bool operator()(Ipv4 a) const {
    found.emplace_back(4, toString(a));
    return false;
  }
  bool operator()(Ipv6 a) const {
    found.emplace_back(6, toString(a));
    return false;
  }
};

// byteByByte returns the addresses the byte-by-byte scans find in text,
// taken as one line, of IPv4 when v4 and of IPv6 when v6.
// Example: byteByByte("from 10.0.0.1 and ::1", true, false) is {{4, "10.0.0.1"}}.
[[nodiscard]] inline Found byteByByte(std::string_view text, bool v4, bool v6) {
  Found found;
  const Appender add{found};
  if (v4 && v6) {
    (void)cli::forEachEitherAddressByteByByte(text, add, add);
  } else if (v4) {
    (void)cli::forEachAddressByteByByte(text, add);
  } else if (v6) {
    (void)cli::forEachAddress6ByteByByte(text, add);
  }
  return found;
}

}  // namespace quarvel::test_support
