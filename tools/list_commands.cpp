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
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace quarvel::cli {

namespace {

template <class A>
inline constexpr int kWidth = std::is_same_v<A, Ipv4> ? kIpv4Bits : kIpv6Bits;
template <class A>
using CountOf = typename BasicAddressSet<A>::Count;

// Total is the number of addresses of a result, each family apart: their
// sum passes 2^128, which no AddressCount holds, when every IPv6 address is
// in the result beside some IPv4 ones.
struct Total {
  std::uint64_t ipv4 = 0;
  AddressCount ipv6;
};

[[nodiscard]] Total totalOf(const IpSet& set) noexcept {
  return {set.ipv4().size(), set.ipv6().size()};
}

// totalText returns the sum of both families' counts in decimal.
[[nodiscard]] std::string totalText(Total total) {
  std::string text = toString(total.ipv6);
  std::uint64_t carry = total.ipv4;
  for (auto digit = text.rbegin(); digit != text.rend() && carry != 0; ++digit) {
    carry += static_cast<std::uint64_t>(*digit - '0');
    *digit = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  for (; carry != 0; carry /= 10) text.insert(text.begin(), static_cast<char>('0' + carry % 10));
  return text;
}

// totalJson writes a count of addresses: a JSON number while it counts IPv4
// addresses only (as always), else the exact sum as a decimal string, as no
// JSON reader keeps 128-bit numbers.
void totalJson(Total total, Json& json) {
  if (total.ipv6 == AddressCount()) {
    json.value(total.ipv4);
  } else {
    json.value(totalText(total));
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
    out.line(totalText(totalOf(set)));
    return;
  }
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{').key("addresses");
    totalJson(totalOf(set), json);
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

// countJson writes an address count of one family: a JSON number for
// IPv4, a decimal string for IPv6.
void countJson(std::uint64_t count, Json& json) { json.value(count); }
void countJson(AddressCount count, Json& json) { json.value(toString(count)); }

// countText returns an address count in decimal.
[[nodiscard]] std::string countText(std::uint64_t count) { return std::to_string(count); }
[[nodiscard]] std::string countText(AddressCount count) { return toString(count); }

// blockOf reads a block of the family, as the library's reader of it does.
template <class A>
[[nodiscard]] BasicPrefix<A> blockOf(std::string_view text) {
  if constexpr (std::is_same_v<A, Ipv4>) {
    return parsePrefix(text);
  } else {
    return parsePrefix6(text);
  }
}

// intervalOf reads FIRST-LAST of the family as one operand.
template <class A>
[[nodiscard]] BasicInterval<A> intervalOf(std::string_view text) {
  if constexpr (std::is_same_v<A, Ipv4>) {
    return parseInterval(text);
  } else {
    return parseInterval6(text);
  }
}

// addressOf reads an address of the family.
template <class A>
[[nodiscard]] A addressOf(std::string_view text) {
  if constexpr (std::is_same_v<A, Ipv4>) {
    return addressOperand(text);
  } else {
    return parseIpv6(text);
  }
}

// Need is one host count of a plan and the block it takes.
struct Need {
  std::uint64_t hosts = 0;
  int length = 0;
  std::size_t order = 0;  // its place on the command line
};

// hostCountOperand reads a host count: 1 to 2^32 for an IPv4 plan, 1 to
// 2^64 - 1 for an IPv6 one.
[[nodiscard]] std::uint64_t hostCountOperand(std::string_view text, bool ipv6) {
  const std::uint64_t most = ipv6 ? ~std::uint64_t{0} : std::uint64_t{1} << 32U;
  std::uint64_t count = 0;
  bool digits = !text.empty() && text.size() <= 20;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (!isDigit(c) || count > (most - digit) / 10) {
      digits = false;
      break;
    }
    count = count * 10 + digit;
  }
  if (!digits || count == 0) {
    throw Refusal("not a host count: " + quoteForMessage(text) + " (1 to " + std::to_string(most) +
                  ")");
  }
  return count;
}

// usableOf returns how many hosts a block of the length holds. An IPv4
// block: all but the network and broadcast addresses, with --p2p31 as RFC
// 3021 counts them; an IPv6 block, which has no broadcast: every address.
template <class A>
[[nodiscard]] CountOf<A> usableOf(int length, bool p2p31) {
  if constexpr (std::is_same_v<A, Ipv4>) {
    const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - length);
    if (length >= 31) return p2p31 ? size : 0;
    return size - 2;
  } else {
    return AddressCount::powerOfTwo(kIpv6Bits - length);
  }
}

template <class A>
[[nodiscard]] int lengthFor(std::uint64_t hosts, bool p2p31) {
  int length = kWidth<A>;
  while (length > 0 && usableOf<A>(length, p2p31) < hosts) --length;
  return length;
}

// Plan is the block each need takes inside a parent, largest first, and
// the fewest free blocks left.
template <class A>
struct Plan {
  struct Placed {
    BasicPrefix<A> block;
    const Need* need;
  };
  std::vector<Placed> placed;
  std::vector<BasicPrefix<A>> free;
};

template <class A>
[[nodiscard]] Plan<A> placeNeeds(BasicPrefix<A> parent, std::vector<Need>& needs) {
  // Largest first: each block then starts where the last ended, aligned,
  // since every earlier block is at least as large.
  std::stable_sort(needs.begin(), needs.end(),
                   [](const Need& a, const Need& b) { return a.length < b.length; });
  AddressCount wanted;
  for (const Need& need : needs) wanted += AddressCount::powerOfTwo(kWidth<A> - need.length);
  if (wanted > AddressCount(parent.size())) {
    throw Refusal("the blocks take " + toString(wanted) + " addresses; " + toString(parent) +
                  " has " + countText(parent.size()));
  }
  Plan<A> plan;
  std::optional<A> next = parent.network();
  for (const Need& need : needs) {
    const BasicPrefix<A> block = BasicPrefix<A>::containing(*next, need.length);
    plan.placed.push_back({block, &need});
    next = nextAddress(block.last());
  }
  if (next && *next <= parent.last()) {
    for (const BasicPrefix<A> block : prefixesOf(BasicInterval<A>{*next, parent.last()})) {
      plan.free.push_back(block);
    }
  }
  return plan;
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
  // The sides are disjoint: each family's sum is at most the family's size.
  const Total differ = {onlyFirst.ipv4().size() + onlySecond.ipv4().size(),
                        onlyFirst.ipv6().size() + onlySecond.ipv6().size()};
  const int status = onlyFirst.empty() && onlySecond.empty() ? 0 : 1;
  if (invocation.count) {
    if (invocation.json) {
      std::string text;
      Json json(text);
      json.open('{').key("addresses");
      totalJson(differ, json);
      json.close();
      writeJson(text, out);
    } else {
      out.line(totalText(differ));
    }
    return status;
  }
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{').key("addresses");
    totalJson(differ, json);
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

namespace {

template <class A>
void writeRange(BasicInterval<A> interval, const Invocation& invocation, Output& out) {
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{');
    json.key("first").value(toString(interval.first));
    json.key("last").value(toString(interval.last));
    json.key("addresses");
    countJson(interval.size(), json);
    json.key(invocation.ranges ? "ranges" : "blocks");
  }
  BlockWriter blocks(out, invocation.json ? &json : nullptr, &text);
  if (invocation.ranges) {
    blocks.add(interval);
  } else {
    for (const BasicPrefix<A> block : prefixesOf(interval)) blocks.add(block);
  }
  blocks.finish();
  if (invocation.json) {
    json.close();
    writeJson(text, out);
  }
}

template <class A>
int rangeOf(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  if (operands.size() == 1) {
    writeRange(intervalOf<A>(operands[0]), invocation, out);
    return 0;
  }
  const BasicInterval<A> interval{addressOf<A>(operands[0]), addressOf<A>(operands.back())};
  if (interval.last < interval.first) {
    throw Refusal("not a range: the first address " + toString(interval.first) +
                  " is above the last " + toString(interval.last));
  }
  writeRange(interval, invocation, out);
  return 0;
}

template <class A>
int splitOf(const Invocation& invocation, Output& out) {
  const BasicPrefix<A> block = blockOf<A>(invocation.operands[0]);
  std::string_view lengthText = invocation.operands[1];
  if (lengthText.starts_with('/')) lengthText.remove_prefix(1);
  const BasicPrefixRange<A> parts = subnets(block, parsePrefixLength(lengthText, kWidth<A>));
  std::string text;
  Json json(text);
  if (invocation.json) {
    json.open('{');
    json.key("block").value(toString(block));
    json.key("length").value(parts.front().length());
    json.key("count").value(parts.size());
    json.key("subnets");
  }
  if constexpr (std::is_same_v<A, Ipv6>) {
    if (!invocation.json) {
      writeSubnets(parts, block.length(), out);
      return 0;
    }
  }
  BlockWriter blocks(out, invocation.json ? &json : nullptr, &text);
  for (const BasicPrefix<A> part : parts) blocks.add(part);
  blocks.finish();
  if (invocation.json) {
    json.close();
    writeJson(text, out);
  }
  return 0;
}

template <class A>
int planOf(const Invocation& invocation, Output& out) {
  const BasicPrefix<A> parent = blockOf<A>(invocation.operands[0]);
  constexpr bool kIpv6 = std::is_same_v<A, Ipv6>;
  std::vector<Need> needs;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    const std::uint64_t hosts = hostCountOperand(invocation.operands[i], kIpv6);
    const int length = lengthFor<A>(hosts, invocation.p2p31);
    if (usableOf<A>(length, invocation.p2p31) < hosts) {
      throw Refusal("no block holds " + std::to_string(hosts) + " hosts");
    }
    needs.push_back({hosts, length, i});
  }
  const Plan<A> plan = placeNeeds(parent, needs);
  std::string text;
  if (invocation.json) {
    Json json(text);
    json.open('{').key("parent").value(toString(parent)).key("blocks").open('[');
    for (const typename Plan<A>::Placed& p : plan.placed) {
      json.open('{');
      json.key("block").value(toString(p.block));
      json.key("hosts").value(p.need->hosts);
      json.key("usable");
      countJson(usableOf<A>(p.need->length, invocation.p2p31), json);
      json.close();
    }
    json.close().key("free").open('[');
    for (const BasicPrefix<A> block : plan.free) json.value(toString(block));
    json.close().close();
    writeJson(text, out);
    return 0;
  }
  // IPv6 blocks are wider: the column is as wide as the widest name.
  std::size_t width = 20;
  for (const typename Plan<A>::Placed& p : plan.placed) {
    width = std::max(width, toString(p.block).size() + 2);
  }
  for (const BasicPrefix<A> block : plan.free) width = std::max(width, toString(block).size() + 2);
  const auto padded = [width](BasicPrefix<A> block) {
    std::string name = toString(block);
    name.resize(width, ' ');
    return name;
  };
  for (const typename Plan<A>::Placed& p : plan.placed) {
    text += padded(p.block) + std::to_string(p.need->hosts) +
            (p.need->hosts == 1 ? " host (" : " hosts (") +
            countText(usableOf<A>(p.need->length, invocation.p2p31)) + " usable)\n";
  }
  for (const BasicPrefix<A> block : plan.free) text += padded(block) + "free\n";
  out.write(text);
  return 0;
}

}  // namespace

int runRange(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  if (operands.size() == 3 && operands[1] != "-") {
    throw UsageError("quarvel range takes FIRST LAST, FIRST-LAST or FIRST - LAST");
  }
  if (operands.size() > 1 && isIpv6Text(operands[0]) != isIpv6Text(operands.back())) {
    throw Refusal("not a range: " + quoteForMessage(operands[0]) + " and " +
                  quoteForMessage(operands.back()) + " are of different families");
  }
  return isIpv6Text(operands[0]) ? rangeOf<Ipv6>(invocation, out) : rangeOf<Ipv4>(invocation, out);
}

int runSplit(const Invocation& invocation, Output& out) {
  return isIpv6Text(invocation.operands[0]) ? splitOf<Ipv6>(invocation, out)
                                            : splitOf<Ipv4>(invocation, out);
}

int runPlan(const Invocation& invocation, Output& out) {
  return isIpv6Text(invocation.operands[0]) ? planOf<Ipv6>(invocation, out)
                                            : planOf<Ipv4>(invocation, out);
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
