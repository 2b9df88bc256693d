// The report, the listings of a network and the summary route.
#include "commands.hpp"
#include "compute.hpp"
#include "input.hpp"
#include "lists.hpp"
#include "operands.hpp"
#include "render.hpp"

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

// textApiTarget reads the report's operands as the text API does; a bare
// address is a /32.
[[nodiscard]] Target textApiTarget(const std::vector<std::string>& operands) {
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

// SharedBits is the summary of strictly read addresses: the smallest block
// holding them all.
class SharedBits {
 public:
  void add(Ipv4 address) noexcept {
    const Prefix one = Prefix::containing(address, 32);
    common_ = common_ ? commonPrefix(*common_, one) : one;
  }
  [[nodiscard]] Summary summary() const {
    // No address shares nothing: the summary of none is /0, as the library's.
    Summary summary;
    summary.prefix = common_ ? common_->length() : 0;
    summary.netmask = toString(maskOf(summary.prefix));
    if (common_) summary.network = toString(common_->network());
    return summary;
  }

 private:
  std::optional<Prefix> common_;
};

// summaryOfInput reads standard input as a list file is read (blanks around
// an entry, blank lines and '#' comments skipped), one address a line.
[[nodiscard]] Summary summaryOfInput() {
  LineReader lines("-");
  SharedBits shared;
  bool any = false;
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view text = entryText(line);
    if (text.empty()) continue;
    const std::optional<Ipv4> address = tryParseIpv4(text);
    if (!address) {
      try {
        (void)parseIpv4(text);
      } catch (const Error& e) {
        throw Refusal(lines.where() + e.message());
      }
    }
    shared.add(address.value_or(Ipv4()));
    any = true;
  }
  if (!any) throw Refusal("stdin: no address was read");
  return shared.summary();
}

// kFields are the names --field takes, in the order the help lists them.
constexpr std::array<std::string_view, 11> kFields = {"network",   "broadcast", "netmask", "prefix",
                                                      "first",     "last",      "next",    "hosts",
                                                      "addresses", "wildcard",  "space"};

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
  return report.addressSpace;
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

void writeFields(const Report& report, const Invocation& invocation, Output& out) {
  if (!invocation.json) {
    for (const std::string& field : invocation.fields) out.line(fieldOf(report, field));
    return;
  }
  std::string text;
  Json json(text);
  json.open('{');
  for (const std::string& field : invocation.fields) {
    json.key(field);
    if (field == "prefix" && report.prefix) {
      json.value(*report.prefix);
    } else if (field == "hosts") {
      json.value(report.hosts.count);
    } else if (field == "addresses") {
      json.value(report.addresses);
    } else {
      json.value(fieldOf(report, field));
    }
  }
  json.close();
  writeJson(text, out);
}

}  // namespace

void writeJson(const std::string& document, Output& out) {
  out.write(document);
  out.write("\n");
}

int runReport(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  checkFields(invocation.fields);
  Report report;
  if (invocation.textApi) {
    const Target target = textApiTarget(operands);
    warnIfAmbiguous(target.address);
    report = reportOf(target);
  } else {
    report = reportOf(networkOf(operands[0], secondOf(operands)));
  }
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
  return 0;
}

int runListing(const Invocation& invocation, Output& out) {
  const std::vector<Network> networks =
      invocation.textApi ? networksOfTextApi(invocation.operands) : networksOf(invocation.operands);
  const bool hosts = invocation.command == Command::hosts;
  std::string text;
  Json json(text);
  if (invocation.json && networks.size() != 1) json.open('[');
  for (const Network& network : networks) {
    warnOfAWildcard(network.mask);
    const Interval range = hosts ? hostsOf(rangeOf(network)) : rangeOf(network);
    if (invocation.json) {
      spanJson(spanOf(range), json);
    } else {
      writeAddresses(range, out);
    }
  }
  if (invocation.json) {
    if (networks.size() != 1) json.close();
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
    for (const std::string& operand : operands) shared.add(addressOperand(operand));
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
