// The report, the listings of a network and the summary route.
#include "commands.hpp"
#include "compute.hpp"
#include "input.hpp"
#include "lists.hpp"
#include "operands.hpp"
#include "render.hpp"

#include <quarvel/address.hpp>
#include <quarvel/mask.hpp>
#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::cli {

namespace {

[[nodiscard]] std::optional<std::string_view> secondOf(const std::vector<std::string>& operands) {
  if (operands.size() < 2) return std::nullopt;
  return operands[1];
}

// refuseIpv6ForTheTextApi refuses an IPv6 operand under --text-api, whose
// texts are IPv4 only, before the text API refuses it without naming it.
void refuseIpv6ForTheTextApi(const std::vector<std::string>& operands) {
  for (const std::string& operand : operands) {
    if (isIpv6Text(operand)) {
      throw UsageError("--text-api reads IPv4 only: " + quoteForMessage(operand) + " is IPv6");
    }
  }
}

// textApiTarget reads the report's operands as the text API does; a bare
// address is a /32.
[[nodiscard]] Target textApiTarget(const std::vector<std::string>& operands) {
  refuseIpv6ForTheTextApi(operands);
  if (operands.size() == 1 && operands[0].find('/') == std::string::npos) {
    return {operands[0], "255.255.255.255"};
  }
  return targetOf(operands[0],
                  operands.size() > 1 ? std::optional<std::string>(operands[1]) : std::nullopt);
}

// warnIfAmbiguous tells on standard error when other readers take an
// address text for another address than the text API does.
void warnIfAmbiguous(std::string_view address) {
  const Readings readings = explain(address);
  if (readings.ambiguous()) complain("warning: ", describeAmbiguity(readings));
}

// warnOfAWildcard tells on standard error that a mask looks inverted.
void warnOfAWildcard(Ipv4 mask) {
  if (const std::optional<Ipv4> likely = likelyMaskOf(mask)) {
    complain("warning: the mask " + toString(mask) + " looks like a wildcard; the mask is likely ",
             toString(*likely) + " = /" + std::to_string(prefixLengthOf(*likely)));
  }
}

// networksOfTextApi reads the listings' operands as the text API does: the
// library checks each network, with its own messages, before it is listed.
[[nodiscard]] std::vector<Network> networksOfTextApi(const std::vector<std::string>& operands) {
  refuseIpv6ForTheTextApi(operands);
  std::vector<Network> networks;
  for (const Target& target : targetsOf(operands)) {
    warnIfAmbiguous(target.address);
    const LogIp address = mkLogIp(target.address);
    const SubnetMask mask = mkSubnetMask(target.mask);
    (void)allInSubnet(address, mask);
    networks.push_back({toIpv4(address), toIpv4(mask)});
  }
  return networks;
}

[[nodiscard]] Span spanOf(Interval range) {
  return {range.size(), toString(range.first), toString(range.last)};
}

// SharedBits is the summary of strictly read addresses of one family: the
// smallest block holding them all. Addresses of both families are refused,
// naming the first of each.
class SharedBits {
 public:
  // add takes an address; where is what a message puts before the text.
  void add(IpAddress address, std::string_view text, std::string_view where = {}) {
    if (address.isIpv4()) {
      const Prefix one = Prefix::containing(address.ipv4(), kIpv4Bits);
      common4_ = common4_ ? commonPrefix(*common4_, one) : one;
      if (first4_.empty()) first4_ = std::string(where) + quoteForMessage(text);
    } else {
      const Prefix6 one = Prefix6::containing(address.ipv6(), kIpv6Bits);
      common6_ = common6_ ? commonPrefix(*common6_, one) : one;
      if (first6_.empty()) first6_ = std::string(where) + quoteForMessage(text);
    }
    if (common4_ && common6_) {
      throw Refusal("summarize takes addresses of one family: " + first4_ + " is IPv4, " + first6_ +
                    " is IPv6");
    }
  }
  [[nodiscard]] bool any() const noexcept { return common4_ || common6_; }
  // summary returns the summary; of no address it is /0, as the library's.
  [[nodiscard]] Summary summary() const {
    return common6_ ? summaryOf(common6_) : summaryOf(common4_);
  }

 private:
  std::optional<Prefix> common4_;
  std::optional<Prefix6> common6_;
  std::string first4_;
  std::string first6_;
};

// summaryOfInput reads standard input as a list file is read (blanks around
// an entry, blank lines and '#' comments skipped), one address a line.
[[nodiscard]] Summary summaryOfInput() {
  LineReader lines("-");
  SharedBits shared;
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view text = entryText(line);
    if (text.empty()) continue;
    const ParseResult<IpAddress> address = parseIpAddressResult(text);
    if (!address) throw Refusal(lines.where() + address.error().message);
    shared.add(*address, text, lines.where());
  }
  if (!shared.any()) throw Refusal("stdin: no address was read");
  return shared.summary();
}

// kFields are the names --field takes, in the order the help lists them.
constexpr std::array<std::string_view, 12> kFields = {
    "network", "broadcast", "netmask",   "prefix",   "first", "last",
    "next",    "hosts",     "addresses", "wildcard", "space", "reverse"};

// fieldOf returns one value of the report as --field prints it.
[[nodiscard]] std::string fieldOf(const Report& report, std::string_view name) {
  if (name == "network") return report.network;
  if (name == "broadcast") return report.broadcast;
  if (name == "netmask") return report.netmask;
  if (name == "prefix") return report.prefix ? std::to_string(*report.prefix) : "none";
  if (name == "first") return report.hosts.first.value_or("none");
  if (name == "last") return report.hosts.last.value_or("none");
  if (name == "next") return report.nextNetwork.value_or("none");
  if (name == "hosts") return std::to_string(report.hosts.count);
  if (name == "addresses") return std::to_string(report.addresses);
  if (name == "wildcard") return report.wildcard;
  if (name == "reverse") return report.reverseName;
  return report.addressSpace;
}

// fieldOf returns one value of the IPv6 report as --field prints it; every
// address of a block is a host.
[[nodiscard]] std::string fieldOf(const Report6& report, std::string_view name) {
  if (name == "network" || name == "first") return toString(report.block.network());
  if (name == "netmask") return toString(report.block.mask());
  if (name == "prefix") return std::to_string(report.block.length());
  if (name == "last") return toString(report.block.last());
  if (name == "next") return report.nextNetwork ? toString(*report.nextNetwork) : "none";
  if (name == "hosts" || name == "addresses") return toString(report.addresses);
  if (name == "wildcard")
    return toString(Ipv6(~report.block.mask().high(), ~report.block.mask().low()));
  if (name == "reverse") return report.reverseName;
  return report.addressSpace;
}

// refuseIpv6Fields refuses the fields an IPv6 network has not.
void refuseIpv6Fields(const std::vector<std::string>& fields) {
  if (std::find(fields.begin(), fields.end(), "broadcast") != fields.end()) {
    throw UsageError(
        "--field broadcast: an IPv6 network has no broadcast address; --field last gives its "
        "last address");
  }
}

void checkFields(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    if (std::find(kFields.begin(), kFields.end(), field) == kFields.end()) {
      std::string known;
      for (const std::string_view name : kFields) {
        if (!known.empty()) known += ", ";
        known += name;
      }
      throw UsageError("no field " + quoteForMessage(field) + "; --field takes one of " + known);
    }
  }
}

// numberOf returns a field's value as a JSON number, where it is one.
[[nodiscard]] std::optional<std::uint64_t> numberOf(const Report& report, std::string_view field) {
  if (field == "prefix" && report.prefix) return static_cast<std::uint64_t>(*report.prefix);
  if (field == "hosts") return report.hosts.count;
  if (field == "addresses") return report.addresses;
  return std::nullopt;
}
[[nodiscard]] std::optional<std::uint64_t> numberOf(const Report6& report, std::string_view field) {
  // The counts stay decimal strings: they may be above 2^64.
  if (field == "prefix") return static_cast<std::uint64_t>(report.block.length());
  return std::nullopt;
}

template <class AnyReport>
void writeFields(const AnyReport& report, const Invocation& invocation, Output& out) {
  if (!invocation.json) {
    for (const std::string& field : invocation.fields) out.line(fieldOf(report, field));
    return;
  }
  std::string text;
  Json json(text);
  json.open('{');
  for (const std::string& field : invocation.fields) {
    json.key(field);
    if (const std::optional<std::uint64_t> number = numberOf(report, field)) {
      json.value(*number);
    } else {
      json.value(fieldOf(report, field));
    }
  }
  json.close();
  writeJson(text, out);
}

template <class AnyReport>
void writeReport(const AnyReport& report, const Invocation& invocation, Output& out) {
  if (!invocation.fields.empty()) {
    writeFields(report, invocation, out);
  } else if (invocation.json) {
    std::string text;
    Json json(text);
    reportJson(report, json);
    writeJson(text, out);
  } else {
    out.write(reportText(report));
  }
}

}  // namespace

void writeJson(const std::string& document, Output& out) {
  out.write(document);
  out.write("\n");
}

int runReport(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  checkFields(invocation.fields);
  if (invocation.textApi) {
    const Target target = textApiTarget(operands);
    warnIfAmbiguous(target.address);
    writeReport(reportOf(target), invocation, out);
  } else if (isIpv6Text(operands[0])) {
    refuseIpv6Fields(invocation.fields);
    writeReport(reportOf(network6Of(operands[0], secondOf(operands))), invocation, out);
  } else {
    writeReport(reportOf(networkOf(operands[0], secondOf(operands))), invocation, out);
  }
  return 0;
}

int runListing(const Invocation& invocation, Output& out) {
  // Each family apart, IPv4 first; every address of an IPv6 block is a host.
  const Networks networks = invocation.textApi
                                ? Networks{networksOfTextApi(invocation.operands), {}}
                                : networksOfBothFamilies(invocation.operands);
  const bool hosts = invocation.command == Command::hosts;
  const bool many = networks.ipv4.size() + networks.ipv6.size() != 1;
  std::string text;
  Json json(text);
  if (invocation.json && many) json.open('[');
  for (const Network& network : networks.ipv4) {
    warnOfAWildcard(network.mask);
    const Interval range = hosts ? hostsOf(rangeOf(network)) : rangeOf(network);
    if (invocation.json) {
      spanJson(spanOf(range), json);
    } else {
      writeAddresses(range, out);
    }
  }
  for (const Network6& network : networks.ipv6) {
    const Interval6 range = blockOf(network).interval();
    if (invocation.json) {
      spanJson(range, json);
    } else {
      writeAddresses(range, out);
    }
  }
  if (invocation.json) {
    if (many) json.close();
    writeJson(text, out);
  }
  return 0;
}

int runSummarize(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  const bool fromInput = std::find(operands.begin(), operands.end(), "-") != operands.end();
  if (fromInput && operands.size() > 1) {
    throw UsageError("'-' reads the addresses from standard input and stands alone");
  }
  Summary summary;
  if (invocation.textApi) {
    refuseIpv6ForTheTextApi(operands);
    if (fromInput) {
      LineReader input("-");
      Lines lines(input);
      summary = summaryOf(lines);
    } else {
      summary = summaryOf(operands);
    }
  } else if (fromInput) {
    summary = summaryOfInput();
  } else {
    SharedBits shared;
    for (const std::string& operand : operands) shared.add(ipAddressOperand(operand), operand);
    summary = shared.summary();
  }
  if (invocation.json) {
    std::string text;
    Json json(text);
    summaryJson(summary, json);
    writeJson(text, out);
  } else {
    out.write(summaryText(summary));
  }
  return 0;
}

}  // namespace quarvel::cli
