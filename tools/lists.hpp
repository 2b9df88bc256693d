// Address lists: reading a FILE of entries into a set, and writing blocks
// out as lines or as a JSON array, streamed.
#pragma once

#include "command_line.hpp"
#include "json.hpp"
#include "output.hpp"

#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarvel::cli {

// IpInterval is one list entry: an interval of either family.
using IpInterval = std::variant<Interval, Interval6>;

// readList returns the set of every entry of the named file ("-" for
// standard input): one entry a line, IPv4 or IPv6 (a text with a ':' is
// read as IPv6), families mixed in any order, blanks around an entry,
// blank lines and '#' comments skipped; a block with host bits set stands
// for its whole block unless --strict. A bad entry throws Refusal
// "FILE:LINE: <message>", or with --skip-bad is skipped and counted in one
// warning.
// Example: a file of "10.0.0.1" and "2001:db8::/32" reads as both blocks.
[[nodiscard]] IpSet readList(std::string_view name, const Invocation& invocation);
// addList adds the entries of the named file to a builder, as readList reads them.
void addList(std::string_view name, const Invocation& invocation, IpSet::Builder& builder);

// setOperand returns the set a SET operand names: the file's when such a
// file exists (or "-"), else the entry's (a block, an address or a range of
// either family). A text that cannot be an entry and names no file throws
// Refusal `cannot open "NAME": ...`; a bad entry throws as entryOf.
// Example: setOperand("2001:db8::/32", invocation).ipv6().size() == 2^96.
[[nodiscard]] IpSet setOperand(const std::string& text, const Invocation& invocation);
// addSetOperand adds the set a SET operand names to a builder.
void addSetOperand(const std::string& text, const Invocation& invocation, IpSet::Builder& builder);

// entryOf reads one entry as a list line does, of either family; throws
// Error for a bad one as the family's reader does, naming a range with a
// missing end as such.
// Example: std::get<Interval6>(entryOf("::1-::9", invocation)).size() == AddressCount(9).
[[nodiscard]] IpInterval entryOf(std::string_view text, const Invocation& invocation);
// addEntry adds the addresses of one entry to a builder.
void addEntry(const IpInterval& entry, IpSet::Builder& builder);

// refuseStandardInputTwice throws UsageError when "-" is among the names
// more than once: standard input can be read only once.
void refuseStandardInputTwice(const std::vector<std::string>& names);

// entryText returns the entry of a list line: before any '#', without blanks.
[[nodiscard]] std::string_view entryText(std::string_view line) noexcept;

// BlockWriter writes blocks (or first-last runs) one a line, or as the
// elements of a JSON array, streamed: the caller has written the array's
// key; finish closes it.
class BlockWriter {
 public:
  BlockWriter(Output& out, Json* json, std::string* text = nullptr)
      : out_(&out), json_(json), text_(text) {
    if (json_ != nullptr) json_->open('[');
  }
  void add(Prefix block);
  void add(Prefix6 block);
  void add(Interval run);
  void add(Interval6 run);
  void finish();

 private:
  template <class P>
  void addBlock(P block);
  template <class I>
  void addRun(I run);
  void drain();

  Output* out_;
  Json* json_;
  std::string* text_;
};

// writeSubnets writes the blocks of an IPv6 split of a block of length
// parentLength one a line, as BlockWriter writes them, at a few nanoseconds
// a line.
// Example: writeSubnets(subnets(parsePrefix6("2001:db8::/32"), 48), 32, out)
// writes 2001:db8::/48 to 2001:db8:ffff::/48.
void writeSubnets(const PrefixRange6& parts, int parentLength, Output& out);

}  // namespace quarvel::cli
