// How the calculator shows its results: aligned text for people, JSON for
// scripts, and address listings streamed line by line.
#pragma once

#include "compute.hpp"
#include "json.hpp"
#include "output.hpp"

#include <quarvel/network.hpp>
#include <quarvel/prefix.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quarvel::cli {

// bitView returns 32 bits as four dotted octets with '|' between the network
// and the host bits (in place of the dot where they meet at an octet
// boundary); without a prefix there is no mark.
[[nodiscard]] std::string bitView(std::string_view bits, std::optional<int> prefix);

// reportText returns the report as aligned lines, each ending in a newline.
[[nodiscard]] std::string reportText(const Report& report);
// reportJson writes the report as one JSON object.
void reportJson(const Report& report, Json& json);

// embeddedText returns the embedded IPv4 address as the report shows it,
// "192.0.2.1 (IPv4-mapped)".
[[nodiscard]] std::string embeddedText(const Embedded& embedded);
// countText returns an exact count, with its power of two beside it when
// it is one above 2^32: "18446744073709551616 (2^64)".
[[nodiscard]] std::string countText(AddressCount count);

// reportText returns the IPv6 report as aligned lines.
[[nodiscard]] std::string reportText(const Report6& report);
// reportJson writes the IPv6 report as one JSON object; its count is a
// decimal string, as no JSON reader keeps 128-bit numbers.
void reportJson(const Report6& report, Json& json);

// summaryText returns the summary mask and network as aligned lines.
[[nodiscard]] std::string summaryText(const Summary& summary);
// summaryJson writes the summary as one JSON object.
void summaryJson(const Summary& summary, Json& json);

// spanJson writes the count and the ends of a listing as one JSON object.
void spanJson(const Span& span, Json& json);

// spanJson writes the count (a decimal string) and the ends of an IPv6
// listing as one JSON object.
void spanJson(Interval6 range, Json& json);

// writeAddresses writes every address of the range, one per line; throws as
// Output::write does.
void writeAddresses(Interval range, Output& out);
// writeAddresses writes every address of the IPv6 range in RFC 5952 form,
// one per line, as a stream: a /64 goes on until the reader goes away.
void writeAddresses(Interval6 range, Output& out);

}  // namespace quarvel::cli
