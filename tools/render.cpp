#include "render.hpp"

#include <cstddef>

namespace quarvel::cli {

namespace {

constexpr std::size_t kLabelWidth = 14;  // "Next network: " and one blank more

void addLine(std::string& text, std::string_view label, std::string_view value) {
  text += label;
  text += ':';
  text.append(kLabelWidth - label.size() - 1, ' ');
  text += value;
  text += '\n';
}

[[nodiscard]] std::string maskText(const std::string& mask, std::optional<int> prefix) {
  if (!prefix) return mask + " (non-contiguous)";
  return mask + " = /" + std::to_string(*prefix);
}

[[nodiscard]] std::string hostsText(const Span& hosts) {
  std::string text = std::to_string(hosts.count);
  if (hosts.first && hosts.last) text += " (" + *hosts.first + " - " + *hosts.last + ")";
  return text;
}

[[nodiscard]] nlohmann::ordered_json orNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string bitView(std::string_view bits, std::optional<int> prefix) {
  std::string view;
  for (std::size_t i = 0; i <= bits.size(); ++i) {
    const bool mark = prefix && static_cast<std::size_t>(*prefix) == i;
    const bool dot = i > 0 && i < bits.size() && i % 8 == 0;
    if (mark) {
      view += '|';
    } else if (dot) {
      view += '.';
    }
    if (i < bits.size()) view += bits[i];
  }
  return view;
}

std::string reportText(const Report& report) {
  std::string text;
  addLine(text, "Address", report.address);
  addLine(text, "Netmask", maskText(report.netmask, report.prefix));
  addLine(text, "Network", report.network);
  addLine(text, "Broadcast", report.broadcast);
  addLine(text, "Next network", report.nextNetwork.value_or("none: this is the last network"));
  addLine(text, "Addresses", std::to_string(report.addresses));
  addLine(text, "Hosts", hostsText(report.hosts));
  addLine(text, "Address bits", bitView(report.addressBits, report.prefix));
  addLine(text, "Netmask bits", bitView(report.netmaskBits, report.prefix));
  addLine(text, "Network bits", bitView(report.networkBits, report.prefix));
  return text;
}

nlohmann::ordered_json reportJson(const Report& report) {
  return {
      {"address", report.address},
      {"netmask", report.netmask},
      {"prefix",
       report.prefix ? nlohmann::ordered_json(*report.prefix) : nlohmann::ordered_json(nullptr)},
      {"contiguous", report.prefix.has_value()},
      {"network", report.network},
      {"broadcast", report.broadcast},
      {"nextNetwork", orNull(report.nextNetwork)},
      {"addresses", report.addresses},
      {"hosts", spanJson(report.hosts)},
      {"bits",
       {{"address", report.addressBits},
        {"netmask", report.netmaskBits},
        {"network", report.networkBits}}},
  };
}

std::string summaryText(const Summary& summary) {
  std::string text;
  addLine(text, "Netmask", maskText(summary.netmask, summary.prefix));
  addLine(text, "Network",
          summary.network ? *summary.network + "/" + std::to_string(summary.prefix)
                          : std::string("none: no addresses were given"));
  return text;
}

nlohmann::ordered_json summaryJson(const Summary& summary) {
  return {
      {"netmask", summary.netmask},
      {"prefix", summary.prefix},
      {"network", orNull(summary.network)},
      {"summary", summary.network ? nlohmann::ordered_json(*summary.network + "/" +
                                                           std::to_string(summary.prefix))
                                  : nlohmann::ordered_json(nullptr)},
  };
}

nlohmann::ordered_json spanJson(const Span& span) {
  return {{"count", span.count}, {"first", orNull(span.first)}, {"last", orNull(span.last)}};
}

void writeAddresses(const AddressRange& range, Output& out) {
  for (const LogIp& address : range) out.line(address.getLogIp());
}

}  // namespace quarvel::cli
