// check: how every spelling reads a text; info: what the special-purpose
// registry says of an address or a block.
#include "commands.hpp"
#include "diagnostics.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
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
  std::string text = quoteForMessage(readings.text) + "\n";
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

void checkJson(const Readings& readings, Json& json) {
  json.open('{').key("text").value(readings.text).key("readings").open('{');
  for (std::size_t i = 0; i < kSpellings.size(); ++i) {
    const Reading& reading = readings.bySpelling[i];
    json.key(spellingName(kSpellings[i])).open('{');
    if (reading.address) {
      json.key("address").value(toString(*reading.address));
    } else {
      json.key("refused").value(reading.refusal);
    }
    json.close();
  }
  json.close();
  json.key("canonical").value(readings.canonical());
  json.key("ambiguous").value(readings.ambiguous());
  json.key("warning");
  if (readings.ambiguous()) {
    json.value(describeAmbiguity(readings));
  } else {
    json.null();
  }
  json.close();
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

void rowJson(const SpecialPurposeRow& row, Json& json) {
  json.open('{');
  json.key("block").value(toString(row.block));
  json.key("name").value(row.name);
  json.key("rfc").value(row.rfc);
  json.key("allocated").value(toString(row.allocated));
  json.key("terminated");
  if (row.terminated) {
    json.value(toString(*row.terminated));
  } else {
    json.null();
  }
  json.key("source").value(toString(row.source));
  json.key("destination").value(toString(row.destination));
  json.key("forwardable").value(toString(row.forwardable));
  json.key("globallyReachable").value(toString(row.globallyReachable));
  json.key("reservedByProtocol").value(toString(row.reservedByProtocol));
  json.close();
}

// spacesOf returns the spaces a block's addresses belong to, in address
// order, each once: the space changes only where a row or the multicast
// block starts or ends, so the block is cut there and each piece asked once.
[[nodiscard]] std::vector<std::string> spacesOf(Prefix block,
                                                const std::vector<SpecialPurposeRow>& rows) {
  const std::uint64_t start = block.network().value();
  const std::uint64_t end = std::uint64_t{block.last().value()} + 1;
  std::vector<std::uint64_t> cuts = {start, end};
  const auto cutAt = [&](Prefix edge) {
    for (const std::uint64_t at :
         {std::uint64_t{edge.network().value()}, std::uint64_t{edge.last().value()} + 1}) {
      if (at > start && at < end) cuts.push_back(at);
    }
  };
  for (const SpecialPurposeRow& row : rows) cutAt(row.block);
  cutAt(kMulticastBlock);
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::string> spaces;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i] == cuts[i + 1]) continue;
    std::string space = toString(addressSpace(Ipv4(static_cast<std::uint32_t>(cuts[i]))));
    if (std::find(spaces.begin(), spaces.end(), space) == spaces.end()) {
      spaces.push_back(std::move(space));
    }
  }
  return spaces;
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
  std::string text;
  Json json(text);
  if (invocation.json) json.open('{').key("texts").open('[');
  for (const std::string& operand : invocation.operands) {
    const Readings readings = explain(operand);
    const int status = checkStatus(readings);
    refused = refused || status == 1;
    unclear = unclear || status == 3;
    if (invocation.json) {
      checkJson(readings, json);
    } else {
      text += checkText(readings);
    }
  }
  if (invocation.json) {
    json.close().close();
    text += '\n';
  }
  return keepingAnswer(refused ? 1 : unclear ? 3 : 0, [&] { out.write(text); });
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
  // A block is named by a space only when the whole block is in it.
  const std::vector<std::string> spaces =
      isBlock ? spacesOf(block, rows) : std::vector<std::string>{toString(addressSpace(address))};
  const bool global = isGloballyReachable(address);
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{');
    json.key(isBlock ? "block" : "address").value(isBlock ? toString(block) : toString(address));
    json.key("addressSpace");
    if (spaces.size() == 1) {
      json.value(spaces.front());
    } else {
      json.null();
    }
    if (isBlock) {
      json.key("spaces").open('[');
      for (const std::string& space : spaces) json.value(space);
      json.close();
    } else {
      json.key("globallyReachable").value(global);
      json.key("kinds").open('[');
      for (const std::string_view kind : kinds) json.value(kind);
      json.close();
    }
    json.key("rows").open('[');
    for (const SpecialPurposeRow& row : rows) rowJson(row, json);
    json.close().close();
    writeJson(text, out);
    return 0;
  }
  constexpr std::size_t kWidth = 19;  // "Globally reachable: "
  addLine(text, isBlock ? "Block" : "Address", isBlock ? toString(block) : toString(address),
          kWidth);
  if (spaces.size() == 1) {
    addLine(text, "Address space", spaces.front(), kWidth);
  } else {
    std::string several = "several: the block spans " + std::to_string(spaces.size()) + " spaces";
    addLine(text, "Address space", several, kWidth);
    for (const std::string& space : spaces) text += "  " + space + "\n";
  }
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
