// check: how every spelling reads a text; info: what the special-purpose
// registry says of an address or a block.
#include "commands.hpp"
#include "diagnostics.hpp"

#include <quarvel/quarvel.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::cli {

namespace {

// kShownNames are the spellings as people know them, in the order of kSpellings.
constexpr std::array<std::string_view, kSpellings.size()> kShownNames = {"strict", "lenient",
                                                                         "inet_aton", "URL"};

void addLine(std::string& text, std::string_view label, std::string_view value, std::size_t width) {
  text += label;
  text += ':';
  text.append(width - label.size(), ' ');
  text += value;
  text += '\n';
}

[[nodiscard]] std::string checkText(const Readings& readings) {
  std::string text = cli::quoted(readings.text) + "\n";
  for (std::size_t i = 0; i < kSpellings.size(); ++i) {
    const Reading& reading = readings.bySpelling[i];
    std::string label = "  ";
    label += kShownNames[i];
    addLine(text, label,
            reading.address ? toString(*reading.address) : "refused: " + reading.refusal, 12);
  }
  if (readings.ambiguous()) addLine(text, "  ambiguous", describeAmbiguity(readings), 12);
  return text;
}

[[nodiscard]] nlohmann::ordered_json checkJson(const Readings& readings) {
  nlohmann::ordered_json bySpelling = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < kSpellings.size(); ++i) {
    const Reading& reading = readings.bySpelling[i];
    bySpelling[std::string(spellingName(kSpellings[i]))] =
        reading.address ? nlohmann::ordered_json{{"address", toString(*reading.address)}}
                        : nlohmann::ordered_json{{"refused", reading.refusal}};
  }
  return {{"text", readings.text},
          {"readings", bySpelling},
          {"canonical", readings.canonical()},
          {"ambiguous", readings.ambiguous()},
          {"warning", readings.ambiguous() ? nlohmann::ordered_json(describeAmbiguity(readings))
                                           : nlohmann::ordered_json(nullptr)}};
}

// Kind is one of the registry's questions about an address.
struct Kind {
  std::string_view name;
  bool (*holds)(Ipv4) noexcept;
};

constexpr std::array kKinds = {
    Kind{"private-use", isPrivateUse},      Kind{"shared", isSharedAddressSpace},
    Kind{"loopback", isLoopback},           Kind{"link-local", isLinkLocal},
    Kind{"documentation", isDocumentation}, Kind{"benchmarking", isBenchmarking},
    Kind{"multicast", isMulticast},         Kind{"reserved", isReserved},
    Kind{"unspecified", isUnspecified},     Kind{"limited-broadcast", isLimitedBroadcast},
};

[[nodiscard]] std::string flagsText(const SpecialPurposeRow& row) {
  return "source " + std::string(toString(row.source)) + ", destination " +
         std::string(toString(row.destination)) + ", forwardable " +
         std::string(toString(row.forwardable)) + ", globally reachable " +
         std::string(toString(row.globallyReachable)) + ", reserved by protocol " +
         std::string(toString(row.reservedByProtocol));
}

[[nodiscard]] nlohmann::ordered_json rowJson(const SpecialPurposeRow& row) {
  return {{"block", toString(row.block)},
          {"name", row.name},
          {"rfc", row.rfc},
          {"allocated", toString(row.allocated)},
          {"terminated", row.terminated ? nlohmann::ordered_json(toString(*row.terminated))
                                        : nlohmann::ordered_json(nullptr)},
          {"source", toString(row.source)},
          {"destination", toString(row.destination)},
          {"forwardable", toString(row.forwardable)},
          {"globallyReachable", toString(row.globallyReachable)},
          {"reservedByProtocol", toString(row.reservedByProtocol)}};
}

}  // namespace

// checkStatus is check's exit status for one text: 1 when no spelling takes
// it, 3 when one does but the readings differ or the text is not canonical,
// else 0. The status of many texts is the first one's worst: refused first.
[[nodiscard]] int checkStatus(const Readings& readings) noexcept {
  if (readings.refused()) return 1;
  if (readings.ambiguous() || !readings.canonical()) return 3;
  return 0;
}

int runCheck(const Invocation& invocation, Output& out) {
  bool refused = false;
  bool unclear = false;
  nlohmann::ordered_json texts = nlohmann::ordered_json::array();
  std::string text;
  for (const std::string& operand : invocation.operands) {
    const Readings readings = explain(operand);
    const int status = checkStatus(readings);
    refused = refused || status == 1;
    unclear = unclear || status == 3;
    if (invocation.json) {
      texts.push_back(checkJson(readings));
    } else {
      text += checkText(readings);
    }
  }
  if (invocation.json) {
    writeJson({{"texts", texts}}, out);
  } else {
    out.write(text);
  }
  return refused ? 1 : unclear ? 3 : 0;
}

int runInfo(const Invocation& invocation, Output& out) {
  const std::string& operand = invocation.operands[0];
  const bool isBlock = operand.find('/') != std::string::npos;
  const Prefix block = isBlock ? parsePrefix(operand) : Prefix::containing(parseIpv4(operand), 32);
  const Ipv4 address = block.network();
  const std::vector<SpecialPurposeRow> rows =
      isBlock ? rowsOverlapping(block) : rowsHolding(address);
  std::vector<std::string_view> kinds;
  for (const Kind& kind : kKinds) {
    if (kind.holds(address)) kinds.push_back(kind.name);
  }
  const std::string space = toString(addressSpace(address));
  const bool global = isGloballyReachable(address);
  if (invocation.json) {
    nlohmann::ordered_json rowList = nlohmann::ordered_json::array();
    for (const SpecialPurposeRow& row : rows) rowList.push_back(rowJson(row));
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    if (isBlock) {
      document["block"] = toString(block);
    } else {
      document["address"] = toString(address);
    }
    document["addressSpace"] = space;
    if (!isBlock) {
      document["globallyReachable"] = global;
      document["kinds"] = kinds;
    }
    document["rows"] = rowList;
    writeJson(document, out);
    return 0;
  }
  std::string text;
  constexpr std::size_t kWidth = 19;  // "Globally reachable: "
  addLine(text, isBlock ? "Block" : "Address", isBlock ? toString(block) : toString(address),
          kWidth);
  addLine(text, "Address space", space, kWidth);
  if (!isBlock) {
    addLine(text, "Globally reachable", global ? "yes" : "no", kWidth);
    std::string kindList;
    for (const std::string_view kind : kinds) {
      if (!kindList.empty()) kindList += ", ";
      kindList += kind;
    }
    addLine(text, "Kinds", kindList.empty() ? "none" : kindList, kWidth);
  }
  addLine(text, "Registry rows", rows.empty() ? "none" : std::to_string(rows.size()), kWidth);
  for (const SpecialPurposeRow& row : rows) {
    text += "  " + toString(row.block) + ": " + std::string(row.name) + " (" +
            std::string(row.rfc) + "), allocated " + toString(row.allocated);
    if (row.terminated) text += ", terminated " + toString(*row.terminated);
    text += "\n    " + flagsText(row) + "\n";
  }
  out.write(text);
  return 0;
}

}  // namespace quarvel::cli
