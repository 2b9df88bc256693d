// How the calculator shows its results: aligned text for people, JSON for
// scripts, and address listings streamed line by line.
#pragma once

#include "compute.hpp"
#include "output.hpp"

#include <nlohmann/json.hpp>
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
// reportJson returns the report as one JSON object.
[[nodiscard]] nlohmann::ordered_json reportJson(const Report& report);

// summaryText returns the summary mask and network as aligned lines.
[[nodiscard]] std::string summaryText(const Summary& summary);
// summaryJson returns the summary as one JSON object.
[[nodiscard]] nlohmann::ordered_json summaryJson(const Summary& summary);

// spanJson returns the count and the ends of a listing as one JSON object.
[[nodiscard]] nlohmann::ordered_json spanJson(const Span& span);

// writeAddresses writes every address of the range, one per line; throws as
// Output::write does.
void writeAddresses(Interval range, Output& out);

}  // namespace quarvel::cli
