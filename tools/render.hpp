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

// summaryText returns the summary mask and network as aligned lines.
[[nodiscard]] std::string summaryText(const Summary& summary);
// summaryJson writes the summary as one JSON object.
void summaryJson(const Summary& summary, Json& json);

// spanJson writes the count and the ends of a listing as one JSON object.
void spanJson(const Span& span, Json& json);

// writeAddresses writes every address of the range, one per line; throws as
// Output::write does.
void writeAddresses(Interval range, Output& out);

}  // namespace quarvel::cli
