// The commands on address lists and blocks: aggregate, intersect, exclude,
// range, split, plan and contains.
#include "commands.hpp"
#include "diagnostics.hpp"
#include "lists.hpp"
#include "targets.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace quarvel::cli {

namespace {

// writeSet writes the fewest blocks of a set, or with --count its number of
// addresses.
void writeSet(const AddressSet& set, const Invocation& invocation, Output& out) {
  if (invocation.count && !invocation.json) {
    out.line(std::to_string(set.size()));
    return;
  }
  if (invocation.count) {
    writeJson({{"addresses", set.size()}}, out);
    return;
  }
  if (invocation.json)
    out.write("{\n  \"addresses\": " + std::to_string(set.size()) + ",\n  \"blocks\": [");
  BlockWriter blocks(out, invocation.json);
  for (const Prefix block : set.prefixes()) blocks.add(block);
  blocks.finish();
  if (invocation.json) out.write("\n}\n");
}

[[nodiscard]] Prefix blockOperand(std::string_view text) { return parsePrefix(text); }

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
    if (c < '0' || c > '9') digits = false;
    count = count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!digits || count == 0 || count > (std::uint64_t{1} << 32U)) {
    throw Refusal("not a host count: " + quoted(text) + " (1 to 4294967296)");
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
  const std::vector<std::string>& files = invocation.operands;
  AddressSet result;
  if (invocation.command == Command::Aggregate) {
    AddressSet::Builder builder;
    if (files.empty()) addList("-", invocation, builder);
    for (const std::string& file : files) addList(file, invocation, builder);
    result = builder.build();
  } else {
    const AddressSet first = readList(files[0], invocation);
    const AddressSet second = readList(files[1], invocation);
    result = invocation.command == Command::Intersect ? intersect(first, second)
                                                      : subtract(first, second);
  }
  writeSet(result, invocation, out);
  return 0;
}

int runRange(const Invocation& invocation, Output& out) {
  const std::vector<std::string>& operands = invocation.operands;
  Interval interval;
  if (operands.size() == 1) {
    interval = parseInterval(operands[0]);
  } else {
    interval = {addressOperand(operands[0]), addressOperand(operands[1])};
    if (interval.last < interval.first) {
      throw Refusal("not a range: the first address " + toString(interval.first) +
                    " is above the last " + toString(interval.last));
    }
  }
  if (invocation.json) {
    out.write("{\n  \"first\": \"" + toString(interval.first) + "\",\n  \"last\": \"" +
              toString(interval.last) + "\",\n  \"addresses\": " + std::to_string(interval.size()) +
              ",\n  \"blocks\": [");
  }
  BlockWriter blocks(out, invocation.json);
  for (const Prefix block : prefixesOf(interval)) blocks.add(block);
  blocks.finish();
  if (invocation.json) out.write("\n}\n");
  return 0;
}

int runSplit(const Invocation& invocation, Output& out) {
  const Prefix block = blockOperand(invocation.operands[0]);
  std::string_view lengthText = invocation.operands[1];
  if (lengthText.starts_with('/')) lengthText.remove_prefix(1);
  const PrefixRange parts = subnets(block, prefixOperand(lengthText));
  if (invocation.json) {
    out.write("{\n  \"block\": \"" + toString(block) +
              "\",\n  \"length\": " + std::to_string(parts.front().length()) +
              ",\n  \"count\": " + std::to_string(parts.size()) + ",\n  \"subnets\": [");
  }
  BlockWriter blocks(out, invocation.json);
  for (const Prefix part : parts) blocks.add(part);
  blocks.finish();
  if (invocation.json) out.write("\n}\n");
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
  std::uint64_t next = parent.network().value();
  nlohmann::ordered_json planned = nlohmann::ordered_json::array();
  std::string text;
  for (const Need& need : needs) {
    const Prefix block = Prefix::containing(Ipv4(static_cast<std::uint32_t>(next)), need.length);
    next += block.size();
    const std::uint64_t usable = usableOf(need.length, invocation.p2p31);
    planned.push_back({{"block", toString(block)}, {"hosts", need.hosts}, {"usable", usable}});
    std::string name = toString(block);
    name.resize(std::max<std::size_t>(name.size() + 2, 20), ' ');
    text += name + std::to_string(need.hosts) + " hosts (" + std::to_string(usable) + " usable)\n";
  }
  nlohmann::ordered_json free = nlohmann::ordered_json::array();
  const std::uint64_t end = std::uint64_t{parent.last().value()} + 1;
  if (next < end) {
    for (const Prefix block : prefixesOf({Ipv4(static_cast<std::uint32_t>(next)), parent.last()})) {
      free.push_back(toString(block));
      std::string name = toString(block);
      name.resize(std::max<std::size_t>(name.size() + 2, 20), ' ');
      text += name + "free\n";
    }
  }
  if (invocation.json) {
    writeJson({{"parent", toString(parent)}, {"blocks", planned}, {"free", free}}, out);
  } else {
    out.write(text);
  }
  return 0;
}

int runContains(const Invocation& invocation, Output& out) {
  const std::string& where = invocation.operands[0];
  const AddressSet set = setOperand(where, invocation);
  bool every = true;
  nlohmann::ordered_json answers = nlohmann::ordered_json::array();
  std::string text;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    const std::string& operand = invocation.operands[i];
    const bool in = set.contains(entryOf(operand, invocation));
    every = every && in;
    answers.push_back({{"entry", operand}, {"contained", in}});
    text += operand;
    text += in ? " is in " : " is not in ";
    text += where;
    text += '\n';
  }
  if (invocation.json) {
    writeJson({{"set", where}, {"all", every}, {"entries", answers}}, out);
  } else {
    out.write(text);
  }
  return every ? 0 : 1;
}

}  // namespace quarvel::cli
