// check: how every spelling reads a text; info: what the special-purpose
// registry says of an address or a block. Both take either family: a text
// with a ':' or a '[' is read as IPv6.
#include "commands.hpp"
#include "diagnostics.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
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

// Row is a row of either registry: SpecialPurposeRow or SpecialPurposeRow6.
template <class Row>
[[nodiscard]] std::string flagsText(const Row& row) {
  return "source " + std::string(toString(row.source)) + ", destination " +
         std::string(toString(row.destination)) + ", forwardable " +
         std::string(toString(row.forwardable)) + ", globally reachable " +
         std::string(toString(row.globallyReachable)) + ", reserved by protocol " +
         std::string(toString(row.reservedByProtocol));
}

template <class Row>
void rowJson(const Row& row, Json& json) {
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
// order, each once: the space changes only where a row or a block typed in
// code (multicast, global unicast) starts or ends, so the block is cut
// there and the first address of each piece asked.
template <class A, class Row>
[[nodiscard]] std::vector<std::string> spacesOf(BasicPrefix<A> block, const std::vector<Row>& rows,
                                                std::initializer_list<BasicPrefix<A>> typed) {
  const A start = block.network();
  const A last = block.last();
  std::vector<A> cuts = {start};
  const auto cutAt = [&](BasicPrefix<A> edge) {
    if (edge.network() > start && edge.network() <= last) cuts.push_back(edge.network());
    if (edge.last() >= start && edge.last() < last) cuts.push_back(*nextAddress(edge.last()));
  };
  for (const Row& row : rows) cutAt(row.block);
  for (const BasicPrefix<A> edge : typed) cutAt(edge);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<std::string> spaces;
  for (const A cut : cuts) {
    std::string space = toString(addressSpace(cut));
    if (std::find(spaces.begin(), spaces.end(), space) == spaces.end()) {
      spaces.push_back(std::move(space));
    }
  }
  return spaces;
}

// ---- IPv6 -------------------------------------------------------------------

// looksIpv6 tells whether check and info read text as IPv6: no IPv4
// spelling takes a ':' or a '[', and every IPv6 text has a ':'.
[[nodiscard]] bool looksIpv6(std::string_view text) noexcept {
  return text.find_first_of(":[") != std::string_view::npos;
}

// Readings6 is how the readers of IPv6 texts take one text. glibc's
// inet_pton and a URL's bracketed host read what parseIpv6 reads (the tests
// hold all three equal), so each reading is the library's reader on the
// part of the text that reader is handed: the whole text with any zone for
// the library, the whole text for inet_pton, the inside of the brackets for
// a URL (which a text without brackets is put in).
struct Readings6 {
  std::string text;
  ParseResult<ScopedIpv6> library;
  ParseResult<Ipv6> inetPton;
  ParseResult<Ipv6> url;

  // address returns the address the first reader that takes the text gives.
  [[nodiscard]] std::optional<Ipv6> address() const {
    if (library) return library->address;
    if (inetPton) return *inetPton;
    if (url) return *url;
    return std::nullopt;
  }
  [[nodiscard]] bool refused() const noexcept { return !library && !inetPton && !url; }
  // unclear tells whether a reader refuses what another takes, or two take
  // it for different addresses.
  [[nodiscard]] bool unclear() const {
    const std::optional<Ipv6> first = address();
    const auto differs = [&](const std::optional<Ipv6>& other) { return other != first; };
    return differs(library ? std::optional(library->address) : std::nullopt) ||
           differs(inetPton ? std::optional(*inetPton) : std::nullopt) ||
           differs(url ? std::optional(*url) : std::nullopt);
  }
  // canonical tells whether the library reads the text and writes it back
  // the same: RFC 5952, and the zone as written.
  [[nodiscard]] bool canonical() const { return library && toString(*library) == text; }
};

// readUrlHost6 reads text as a URL's host parser reads "[text]", or text
// itself when it is bracketed already; a fault's position is in text.
[[nodiscard]] ParseResult<Ipv6> readUrlHost6(std::string_view text) {
  if (!text.starts_with('[')) return parseIpv6Result(text);
  if (text.size() < 2 || !text.ends_with(']')) {
    return ParseError{Error::Kind::NotAnAddress,
                      "not a URL host: " + quoteForMessage(text) + " (no closing \"]\")",
                      text.size()};
  }
  ParseResult<Ipv6> inside = parseIpv6Result(text.substr(1, text.size() - 2));
  if (inside) return inside;
  ParseError error = inside.error();
  ++error.position;  // the offset in the text, past the '['
  return error;
}

[[nodiscard]] Readings6 explain6(std::string_view text) {
  return {std::string(text), parseScopedIpv6Result(text), parseIpv6Result(text),
          readUrlHost6(text)};
}

// Carried is an IPv4 address that an IPv6 address holds inside it.
struct Carried {
  std::string_view how;  // such as "IPv4-mapped", "NAT64", "6to4", "Teredo client"
  Ipv4 address;
};

[[nodiscard]] std::vector<Carried> carriedIpv4(Ipv6 address) {
  std::vector<Carried> carried;
  if (const auto inside = mappedIpv4(address)) carried.push_back({"IPv4-mapped", *inside});
  // ::a.b.c.d (RFC 4291 section 2.5.5.1, deprecated), but :: and ::1.
  if (address.high() == 0 && (address.low() >> 32U) == 0 && address.low() > 1) {
    carried.push_back(
        {"IPv4-compatible, deprecated", Ipv4(static_cast<std::uint32_t>(address.low()))});
  }
  if (const auto inside = nat64Ipv4(address)) carried.push_back({"NAT64", *inside});
  if (const auto inside = sixToFourIpv4(address)) carried.push_back({"6to4", *inside});
  if (const auto parts = teredo(address)) {
    carried.push_back({"Teredo server", parts->server});
    carried.push_back({"Teredo client", parts->client});
  }
  return carried;
}

[[nodiscard]] std::vector<std::string_view> kindsOf(Ipv4 address) {
  std::vector<std::string_view> kinds;
  for (const Kind& kind : kKinds) {
    if (kind.holds(address)) kinds.push_back(kind.name);
  }
  return kinds;
}

[[nodiscard]] std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

[[nodiscard]] std::string readingText(const ParseResult<Ipv6>& reading, Ipv6Form form,
                                      bool bracketed) {
  if (!reading) return "refused: " + reading.error().message;
  const std::string written = toString(*reading, form);
  return bracketed ? "[" + written + "]" : written;
}

[[nodiscard]] std::string checkText6(const Readings6& readings) {
  std::string text = quoteForMessage(readings.text) + "\n";
  constexpr std::size_t kWidth = 12;
  addLine(text, "  IPv6",
          readings.library ? toString(readings.library->address)
                           : "refused: " + readings.library.error().message,
          kWidth);
  if (readings.library && !readings.library->zone.empty()) {
    addLine(text, "  zone", readings.library->zone, kWidth);
  }
  const std::optional<Ipv6> address = readings.address();
  if (address) {
    addLine(text, "  canonical",
            readings.canonical() ? "yes" : "no: RFC 5952 writes " + toString(*address), kWidth);
  }
  addLine(text, "  inet_pton", readingText(readings.inetPton, Ipv6Form::inetNtop, false), kWidth);
  addLine(text, "  URL", readingText(readings.url, Ipv6Form::url, true), kWidth);
  if (!address) return text;
  for (const Carried& carried : carriedIpv4(*address)) {
    std::vector<std::string_view> kinds = kindsOf(carried.address);
    kinds.emplace_back(isGloballyReachable(carried.address) ? "globally reachable"
                                                            : "not globally reachable");
    addLine(text, "  carries",
            toString(carried.address) + " (" + std::string(carried.how) + "): " + joined(kinds),
            kWidth);
  }
  return text;
}

void readingJson(const ParseResult<Ipv6>& reading, Ipv6Form form, Json& json) {
  json.open('{');
  if (reading) {
    json.key("address").value(toString(*reading, form));
  } else {
    json.key("refused").value(reading.error().message);
  }
  json.close();
}

void checkJson6(const Readings6& readings, Json& json) {
  json.open('{').key("text").value(readings.text).key("family").value("IPv6");
  const std::optional<Ipv6> address = readings.address();
  json.key("address");
  if (address) {
    json.value(toString(*address));
  } else {
    json.null();
  }
  json.key("zone");
  if (readings.library && !readings.library->zone.empty()) {
    json.value(readings.library->zone);
  } else {
    json.null();
  }
  json.key("readings").open('{').key("library").open('{');
  if (readings.library) {
    json.key("address").value(toString(readings.library->address));
  } else {
    json.key("refused").value(readings.library.error().message);
  }
  json.close().key("inetPton");
  readingJson(readings.inetPton, Ipv6Form::inetNtop, json);
  json.key("url");
  readingJson(readings.url, Ipv6Form::url, json);
  json.close();
  json.key("canonical").value(readings.canonical());
  json.key("carries").open('[');
  if (address) {
    for (const Carried& carried : carriedIpv4(*address)) {
      json.open('{').key("how").value(carried.how);
      json.key("address").value(toString(carried.address));
      json.key("globallyReachable").value(isGloballyReachable(carried.address));
      json.key("kinds").open('[');
      for (const std::string_view kind : kindsOf(carried.address)) json.value(kind);
      json.close().close();
    }
  }
  json.close().close();
}

// Kind6 is one of the IPv6 registry's questions about an address.
struct Kind6 {
  std::string_view name;
  bool (*holds)(Ipv6) noexcept;
};

constexpr std::array kKinds6 = {
    Kind6{"loopback", isLoopback},
    Kind6{"unspecified", isUnspecified},
    Kind6{"ipv4-mapped", isIpv4Mapped},
    Kind6{"link-local", isLinkLocal},
    Kind6{"unique-local", isUniqueLocal},
    Kind6{"documentation", isDocumentation},
    Kind6{"benchmarking", isBenchmarking},
    Kind6{"multicast", [](Ipv6 address) noexcept { return isMulticast(address); }},
};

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
    int status = 0;
    if (looksIpv6(operand)) {
      const Readings6 readings = explain6(operand);
      status = readings.refused() ? 1 : (readings.unclear() || !readings.canonical()) ? 3 : 0;
      if (invocation.json) {
        checkJson6(readings, json);
      } else {
        text += checkText6(readings);
      }
    } else {
      const Readings readings = explain(operand);
      status = checkStatus(readings);
      if (invocation.json) {
        checkJson(readings, json);
      } else {
        text += checkText(readings);
      }
    }
    refused = refused || status == 1;
    unclear = unclear || status == 3;
  }
  if (invocation.json) {
    json.close().close();
    text += '\n';
  }
  return keepingAnswer(refused ? 1 : unclear ? 3 : 0, [&] { out.write(text); });
}

namespace {

// Info is what info shows of one address or block of either family, but
// the registry rows.
struct Info {
  bool isBlock = false;
  std::string operand;              // the address or block, written back
  std::vector<std::string> spaces;  // one for an address or a block in one space
  Flag reachable = Flag::absent;    // an address's Globally Reachable flag
  std::vector<std::string_view> kinds;
};

[[nodiscard]] std::string_view reachableText(Flag flag) noexcept {
  switch (flag) {
    case Flag::yes:
      return "yes";
    case Flag::notApplicable:
      return "N/A";
    default:
      return "no";
  }
}

template <class Row>
[[nodiscard]] int showInfo(const Info& info, const std::vector<Row>& rows, bool asJson,
                           Output& out) {
  std::string text;
  if (asJson) {
    Json json(text);
    json.open('{');
    json.key(info.isBlock ? "block" : "address").value(info.operand);
    json.key("addressSpace");
    if (info.spaces.size() == 1) {
      json.value(info.spaces.front());
    } else {
      json.null();
    }
    if (info.isBlock) {
      json.key("spaces").open('[');
      for (const std::string& space : info.spaces) json.value(space);
      json.close();
    } else {
      // N/A, the IPv6 registry's flag for TEREDO and 6to4, is null.
      json.key("globallyReachable");
      if (info.reachable == Flag::notApplicable) {
        json.null();
      } else {
        json.value(info.reachable == Flag::yes);
      }
      json.key("kinds").open('[');
      for (const std::string_view kind : info.kinds) json.value(kind);
      json.close();
    }
    json.key("rows").open('[');
    for (const Row& row : rows) rowJson(row, json);
    json.close().close();
    writeJson(text, out);
    return 0;
  }
  constexpr std::size_t kWidth = 19;  // "Globally reachable: "
  addLine(text, info.isBlock ? "Block" : "Address", info.operand, kWidth);
  if (info.spaces.size() == 1) {
    addLine(text, "Address space", info.spaces.front(), kWidth);
  } else {
    const std::string several =
        "several: the block spans " + std::to_string(info.spaces.size()) + " spaces";
    addLine(text, "Address space", several, kWidth);
    for (const std::string& space : info.spaces) text += "  " + space + "\n";
  }
  if (!info.isBlock) {
    addLine(text, "Globally reachable", reachableText(info.reachable), kWidth);
    const std::string kindList = joined(info.kinds);
    addLine(text, "Kinds", kindList.empty() ? "none" : kindList, kWidth);
  }
  addLine(text, "Registry rows", rows.empty() ? "none" : std::to_string(rows.size()), kWidth);
  for (const Row& row : rows) {
    text += "  " + toString(row.block) + ": " + std::string(row.name) + " (" +
            std::string(row.rfc) + "), allocated " + toString(row.allocated);
    if (row.terminated) text += ", terminated " + toString(*row.terminated);
    text += "\n    " + flagsText(row) + "\n";
  }
  out.write(text);
  return 0;
}

[[nodiscard]] int showInfo4(const Invocation& invocation, Output& out) {
  const std::string& operand = invocation.operands[0];
  Info info;
  info.isBlock = operand.find('/') != std::string::npos;
  const Prefix block =
      info.isBlock ? parsePrefix(operand) : Prefix::containing(parseIpv4(operand), 32);
  const Ipv4 address = block.network();
  const std::vector<SpecialPurposeRow> rows =
      info.isBlock ? rowsOverlapping(block) : rowsHolding(address);
  info.operand = info.isBlock ? toString(block) : toString(address);
  if (info.isBlock) {
    // A block is named by a space only when the whole block is in it.
    info.spaces = spacesOf(block, rows, {kMulticastBlock});
  } else {
    info.spaces = {toString(addressSpace(address))};
    info.reachable = isGloballyReachable(address) ? Flag::yes : Flag::no;
    info.kinds = kindsOf(address);
  }
  return showInfo(info, rows, invocation.json, out);
}

[[nodiscard]] int showInfo6(const Invocation& invocation, Output& out) {
  const std::string& operand = invocation.operands[0];
  Info info;
  info.isBlock = operand.find('/') != std::string::npos;
  const Prefix6 block =
      info.isBlock ? parsePrefix6(operand) : Prefix6::containing(parseIpv6(operand), 128);
  const Ipv6 address = block.network();
  const std::vector<SpecialPurposeRow6> rows =
      info.isBlock ? rowsOverlapping(block) : rowsHolding(address);
  info.operand = info.isBlock ? toString(block) : toString(address);
  if (info.isBlock) {
    // The two spaces typed in code beside the registry's rows.
    constexpr Prefix6 kMulticast6 = Prefix6::containing(Ipv6(0xff00ULL << 48U, 0), 8);
    constexpr Prefix6 kGlobalUnicast6 = Prefix6::containing(Ipv6(0x2000ULL << 48U, 0), 3);
    info.spaces = spacesOf(block, rows, {kMulticast6, kGlobalUnicast6});
  } else {
    info.spaces = {toString(addressSpace(address))};
    info.reachable = globalReachability(address);
    for (const Kind6& kind : kKinds6) {
      if (kind.holds(address)) info.kinds.push_back(kind.name);
    }
  }
  return showInfo(info, rows, invocation.json, out);
}

}  // namespace

int runInfo(const Invocation& invocation, Output& out) {
  return looksIpv6(invocation.operands[0]) ? showInfo6(invocation, out)
                                           : showInfo4(invocation, out);
}

}  // namespace quarvel::cli
