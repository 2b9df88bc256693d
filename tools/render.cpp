#include "render.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarvel::cli {

namespace {

constexpr std::size_t kLabelWidth = 15;  // "Address space: "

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

[[nodiscard]] std::string reportMaskText(const Report& report) {
  if (!report.likelyMask) return maskText(report.netmask, report.prefix);
  return report.netmask + " (non-contiguous; it looks like a wildcard: the mask is likely " +
         *report.likelyMask + " = /" + std::to_string(report.likelyPrefix.value_or(0)) + ")";
}

[[nodiscard]] std::string hostsText(const Span& hosts) {
  std::string text = std::to_string(hosts.count);
  if (hosts.first && hosts.last) {
    text += " (" + *hosts.first;
    if (*hosts.last != *hosts.first) text += " - " + *hosts.last;
    text += ")";
  }
  return text;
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
  addLine(text, "Address space", report.addressSpace);
  addLine(text, "Netmask", reportMaskText(report));
  addLine(text, "Wildcard", report.wildcard);
  addLine(text, "Network", report.network);
  addLine(text, "Broadcast", report.broadcast);
  addLine(text, "Next network", report.nextNetwork.value_or("none: this is the last network"));
  addLine(text, "Addresses", std::to_string(report.addresses));
  if (report.maskMatches) {
    addLine(text, "Mask matches", std::to_string(*report.maskMatches) + " addresses");
  }
  addLine(text, "Hosts", hostsText(report.hosts));
  addLine(text, "Address bits", bitView(report.addressBits, report.prefix));
  addLine(text, "Netmask bits", bitView(report.netmaskBits, report.prefix));
  addLine(text, "Network bits", bitView(report.networkBits, report.prefix));
  return text;
}

void reportJson(const Report& report, Json& json) {
  json.open('{');
  json.key("address").value(report.address);
  json.key("addressSpace").value(report.addressSpace);
  json.key("netmask").value(report.netmask);
  json.key("prefix").value(report.prefix);
  json.key("contiguous").value(report.prefix.has_value());
  json.key("wildcard").value(report.wildcard);
  json.key("likelyMask").value(report.likelyMask);
  json.key("network").value(report.network);
  json.key("broadcast").value(report.broadcast);
  json.key("nextNetwork").value(report.nextNetwork);
  json.key("addresses").value(report.addresses);
  json.key("maskMatches").value(report.maskMatches);
  json.key("hosts");
  spanJson(report.hosts, json);
  json.key("bits").open('{');
  json.key("address").value(report.addressBits);
  json.key("netmask").value(report.netmaskBits);
  json.key("network").value(report.networkBits);
  json.close().close();
}

std::string summaryText(const Summary& summary) {
  std::string text;
  addLine(text, "Netmask", maskText(summary.netmask, summary.prefix));
  addLine(text, "Network",
          summary.network ? *summary.network + "/" + std::to_string(summary.prefix)
                          : std::string("none: no addresses were given"));
  return text;
}

void summaryJson(const Summary& summary, Json& json) {
  json.open('{');
  json.key("netmask").value(summary.netmask);
  json.key("prefix").value(summary.prefix);
  json.key("network").value(summary.network);
  json.key("summary");
  if (summary.network) {
    json.value(*summary.network + "/" + std::to_string(summary.prefix));
  } else {
    json.null();
  }
  json.close();
}

void spanJson(const Span& span, Json& json) {
  json.open('{');
  json.key("count").value(span.count);
  json.key("first").value(span.first);
  json.key("last").value(span.last);
  json.close();
}

void writeAddresses(Interval range, Output& out) {
  // The texts of one octet value, each padded to four bytes, so a line is
  // the text of its first three octets and one fixed-size copy.
  struct OctetText {
    std::array<char, 4> text;
    std::size_t size;
  };
  static constexpr std::array<OctetText, 256> kOctets = [] {
    std::array<OctetText, 256> octets{};
    for (std::size_t value = 0; value < 256; ++value) {
      OctetText& octet = octets[value];
      if (value >= 100) octet.text[octet.size++] = static_cast<char>('0' + value / 100);
      if (value >= 10) octet.text[octet.size++] = static_cast<char>('0' + value / 10 % 10);
      octet.text[octet.size++] = static_cast<char>('0' + value % 10);
      octet.text[octet.size] = '\n';
    }
    return octets;
  }();
  constexpr std::size_t kLine = kMaxIpv4Text + 1;
  std::uint64_t next = range.first.value();
  const std::uint64_t end = std::uint64_t{range.last.value()} + 1;
  while (next < end) {
    // One run of addresses that share their first three octets.
    const std::uint64_t stop = std::min(end, (next | 0xFFU) + 1);
    std::array<char, 16> lead{};
    char* const leadEnd =
        formatTo(Ipv4(static_cast<std::uint32_t>(next & ~std::uint64_t{0xFF})), lead.data());
    const auto leadSize =
        static_cast<std::size_t>(leadEnd - lead.data()) - 1;  // up to the last dot
    std::size_t leadBytes = leadSize;
    while (lead[leadBytes - 1] != '.') --leadBytes;
    char* const start = out.room(static_cast<std::size_t>(stop - next) * kLine + 16);
    char* at = start;
    for (; next < stop; ++next) {
      std::memcpy(at, lead.data(), lead.size());
      at += leadBytes;
      const OctetText& octet = kOctets[next & 0xFFU];
      std::memcpy(at, octet.text.data(), octet.text.size());
      at += octet.size + 1;
    }
    out.advance(static_cast<std::size_t>(at - start));
  }
}

}  // namespace quarvel::cli
