// The commands on address lists and blocks: aggregate, intersect, exclude,
// range, split, plan and contains.
#include "characters.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "lists.hpp"
#include "operands.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

namespace quarvel::cli {

namespace {

// countJson writes the number of addresses of a set: a JSON number while
// the set holds IPv4 addresses only (as always), else the exact count as a
// decimal string, as no JSON reader keeps 128-bit numbers.
void countJson(const IpSet& set, Json& json) {
  if (set.ipv6().empty()) {
    json.value(set.ipv4().size());
  } else {
    json.value(toString(set.size()));
  }
}

// writeBlocks writes the fewest blocks of a set (with --ranges its runs),
// IPv4 first.
void writeBlocks(const IpSet& set, const Invocation& invocation, BlockWriter& blocks) {
  if (invocation.ranges) {
    for (const Interval run : set.ipv4().intervals()) blocks.add(run);
    for (const Interval6 run : set.ipv6().intervals()) blocks.add(run);
  } else {
    for (const Prefix block : set.ipv4().prefixes()) blocks.add(block);
    for (const Prefix6 block : set.ipv6().prefixes()) blocks.add(block);
  }
}

// writeSet writes the fewest blocks of a set (with --ranges its runs as
// first-last lines), IPv4 first, or with --count its number of addresses.
void writeSet(const IpSet& set, const Invocation& invocation, Output& out) {
  if (invocation.count && !invocation.json) {
    out.line(toString(set.size()));
    return;
  }
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{').key("addresses");
    countJson(set, json);
    if (invocation.count) {
      json.close();
      writeJson(text, out);
      return;
    }
    json.key(invocation.ranges ? "ranges" : "blocks");
  }
  BlockWriter blocks(out, invocation.json ? &json : nullptr, &text);
  writeBlocks(set, invocation, blocks);
  blocks.finish();
  if (invocation.json) {
    json.close();
    writeJson(text, out);
  }
}

// writeSides writes the blocks of two disjoint sets of one family in
// address order, each marked with its side.
template <class A>
void writeSides(const BasicAddressSet<A>& first, const BasicAddressSet<A>& second,
                std::string& text, Output& out) {
  const BasicPrefixCover<A> left = first.prefixes();
  const BasicPrefixCover<A> right = second.prefixes();
  auto l = left.begin();
  auto r = right.begin();
  while (l != left.end() || r != right.end()) {
    const bool fromLeft = r == right.end() || (l != left.end() && (*l).network() < (*r).network());
    const BasicPrefix<A> block = fromLeft ? *l : *r;
    text += fromLeft ? "< " : "> ";
    text += toString(block);
    text += '\n';
    if (fromLeft) {
      ++l;
    } else {
      ++r;
    }
    if (text.size() >= Output::kCapacity / 2) {
      out.write(text);
      text.clear();
    }
  }
}

[[nodiscard]] Prefix blockOperand(std::string_view text) { return parsePrefix(text); }

// entryRange reads FIRST-LAST as one operand.
[[nodiscard]] Interval entryRange(std::string_view text) {
  if (const std::optional<Interval> interval = tryParseInterval(text)) return *interval;
  refuseHalfRange(text);
  return parseInterval(text);
}

// Need is one host count of a plan and the block it takes.
struct Need {
  std::uint64_t hosts = 0;
  int length = 32;
  std::size_t order = 0;  // its place on the command line
};

[[nodiscard]] std::uint64_t hostCountOperand(std::string_view text) {
  std::uint64_t count = 0;
  bool digits = !text.empty() && text.size() <= 10;
  for (const char c : text) {
    if (!isDigit(c)) digits = false;
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!digits || count == 0 || count > (std::uint64_t{1} << 32U)) {
    throw Refusal("not a host count: " + quoteForMessage(text) + " (1 to 4294967296)");
  }
  return count;
}

// usableOf returns how many hosts a block of the length holds: all but the
// network and broadcast addresses; with --p2p31 as RFC 3021 counts them.
[[nodiscard]] std::uint64_t usableOf(int length, bool p2p31) noexcept {
  const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - length);
  if (length >= 31) return p2p31 ? size : 0;
  return size - 2;
}

[[nodiscard]] int lengthFor(std::uint64_t hosts, bool p2p31) noexcept {
  int length = 32;
  while (length > 0 && usableOf(length, p2p31) < hosts) --length;
  return length;
}

}  // namespace

int runSetAlgebra(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& sets = invocation.operands;
  refuseStandardInputTwice(sets);
  IpSet result;
  if (invocation.command == Command::aggregate) {
    // One list is its own union: only several take a second build.
    if (sets.size() <= 1) {
      result = setOperand(sets.empty() ? std::string("-") : sets.front(), invocation);
    } else {
      IpSet::Builder builder;
      for (const std::string& set : sets) addSetOperand(set, invocation, builder);
      result = builder.build();
    }
  } else {
    const IpSet first = setOperand(sets[0], invocation);
    const IpSet second = setOperand(sets[1], invocation);
    result = invocation.command == Command::intersect ? intersect(first, second)
                                                      : subtract(first, second);
  }
  writeSet(result, invocation, out);
  return 0;
}

int runDiff(const Invocation& invocation, Output& out) {
  refuseStandardInputTwice(invocation.operands);
  const IpSet first = setOperand(invocation.operands[0], invocation);
  const IpSet second = setOperand(invocation.operands[1], invocation);
  const IpSet onlyFirst = subtract(first, second);
  const IpSet onlySecond = subtract(second, first);
  const IpSet differ = unite(onlyFirst, onlySecond);
  const int status = differ.empty() ? 0 : 1;
  if (invocation.count) {
    if (invocation.json) {
      std::string text;
      Json json(text);
      json.open('{').key("addresses");
      countJson(differ, json);
      json.close();
      writeJson(text, out);
    } else {
      out.line(toString(differ.size()));
    }
    return status;
  }
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{').key("addresses");
    countJson(differ, json);
    for (const auto& [name, set] :
         {std::pair{"onlyFirst", &onlyFirst}, std::pair{"onlySecond", &onlySecond}}) {
      json.key(name);
      BlockWriter blocks(out, &json, &text);
      for (const Prefix block : set->ipv4().prefixes()) blocks.add(block);
      for (const Prefix6 block : set->ipv6().prefixes()) blocks.add(block);
      blocks.finish();
    }
    json.close();
    writeJson(text, out);
    return status;
  }
  writeSides(onlyFirst.ipv4(), onlySecond.ipv4(), text, out);
  writeSides(onlyFirst.ipv6(), onlySecond.ipv6(), text, out);
  out.write(text);
  return status;
}

int runRange(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  Interval interval;
  if (operands.size() == 1) {
    interval = entryRange(operands[0]);
  } else {
    // FIRST LAST, or FIRST - LAST as three words.
    if (operands.size() == 3 && operands[1] != "-") {
      throw UsageError("quarvel range takes FIRST LAST, FIRST-LAST or FIRST - LAST");
    }
    interval = {addressOperand(operands[0]), addressOperand(operands.back())};
    if (interval.last < interval.first) {
      throw Refusal("not a range: the first address " + toString(interval.first) +
                    " is above the last " + toString(interval.last));
    }
  }
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{');
    json.key("first").value(toString(interval.first));
    json.key("last").value(toString(interval.last));
    json.key("addresses").value(interval.size());
    json.key(invocation.ranges ? "ranges" : "blocks");
  }
  BlockWriter blocks(out, invocation.json ? &json : nullptr, &text);
  if (invocation.ranges) {
    blocks.add(interval);
  } else {
    for (const Prefix block : prefixesOf(interval)) blocks.add(block);
  }
  blocks.finish();
  if (invocation.json) {
    json.close();
    writeJson(text, out);
  }
  return 0;
}

int runSplit(const Invocation& invocation, Output& out) {
  const Prefix block = blockOperand(invocation.operands[0]);
  std::string_view lengthText = invocation.operands[1];
  if (lengthText.starts_with('/')) lengthText.remove_prefix(1);
  const PrefixRange parts = subnets(block, prefixOperand(lengthText));
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{');
    json.key("block").value(toString(block));
    json.key("length").value(parts.front().length());
    json.key("count").value(parts.size());
    json.key("subnets");
  }
  BlockWriter blocks(out, invocation.json ? &json : nullptr, &text);
  for (const Prefix part : parts) blocks.add(part);
  blocks.finish();
  if (invocation.json) {
    json.close();
    writeJson(text, out);
  }
  return 0;
}

int runPlan(const Invocation& invocation, Output& out) {
  const Prefix parent = blockOperand(invocation.operands[0]);
  std::vector<Need> needs;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    const std::uint64_t hosts = hostCountOperand(invocation.operands[i]);
    const int length = lengthFor(hosts, invocation.p2p31);
    if (usableOf(length, invocation.p2p31) < hosts) {
      throw Refusal("no block holds " + std::to_string(hosts) + " hosts");
    }
    needs.push_back({hosts, length, i});
  }
  // Largest first: each block then starts where the last ended, aligned,
  // since every earlier block is at least as large.
  std::stable_sort(needs.begin(), needs.end(),
                   [](const Need& a, const Need& b) { return a.length < b.length; });
  const std::uint64_t wanted = std::accumulate(
      needs.begin(), needs.end(), std::uint64_t{0}, [](std::uint64_t sum, const Need& n) {
        return sum + (std::uint64_t{1} << static_cast<unsigned>(32 - n.length));
      });
  if (wanted > parent.size()) {
    throw Refusal("the blocks take " + std::to_string(wanted) + " addresses; " + toString(parent) +
                  " has " + std::to_string(parent.size()));
  }
  struct Placed {
    Prefix block;
    const Need* need;
  };
  std::vector<Placed> placed;
  std::uint64_t next = parent.network().value();
  for (const Need& need : needs) {
    const Prefix block = Prefix::containing(Ipv4(static_cast<std::uint32_t>(next)), need.length);
    next += block.size();
    placed.push_back({block, &need});
  }
  std::vector<Prefix> free;
  if (next < std::uint64_t{parent.last().value()} + 1) {
    for (const Prefix block : prefixesOf({Ipv4(static_cast<std::uint32_t>(next)), parent.last()})) {
      free.push_back(block);
    }
  }
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{').key("parent").value(toString(parent)).key("blocks").open('[');
    for (const Placed& p : placed) {
      json.open('{');
      json.key("block").value(toString(p.block));
      json.key("hosts").value(p.need->hosts);
      json.key("usable").value(usableOf(p.need->length, invocation.p2p31));
      json.close();
    }
    json.close().key("free").open('[');
    for (const Prefix block : free) json.value(toString(block));
    json.close().close();
    writeJson(text, out);
    return 0;
  }
  const auto padded = [](Prefix block) {
    std::string name = toString(block);
    name.resize(std::max<std::size_t>(name.size() + 2, 20), ' ');
    return name;
  };
  for (const Placed& p : placed) {
    text += padded(p.block) + std::to_string(p.need->hosts) +
            (p.need->hosts == 1 ? " host (" : " hosts (") +
            std::to_string(usableOf(p.need->length, invocation.p2p31)) + " usable)\n";
  }
  for (const Prefix block : free) text += padded(block) + "free\n";
  out.write(text);
  return 0;
}

int runContains(const Invocation& invocation, Output& out) {
  const std::string& where = invocation.operands[0];
  const IpSet set = setOperand(where, invocation);
  std::vector<bool> answers;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    answers.push_back(std::visit([&](auto entry) { return set.contains(entry); },
                                 entryOf(invocation.operands[i], invocation)));
  }
  const bool every = std::all_of(answers.begin(), answers.end(), [](bool in) { return in; });
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{').key("set").value(where).key("all").value(every).key("entries").open('[');
    for (std::size_t i = 0; i < answers.size(); ++i) {
      json.open('{').key("entry").value(invocation.operands[i + 1]);
      json.key("contained").value(static_cast<bool>(answers[i])).close();
    }
    json.close().close();
    text += '\n';
  } else {
    for (std::size_t i = 0; i < answers.size(); ++i) {
      text += invocation.operands[i + 1];
      text += answers[i] ? " is in " : " is not in ";
      text += where;
      text += '\n';
    }
  }
  return keepingAnswer(every ? 0 : 1, [&] { out.write(text); });
}

}  // namespace quarvel::cli
