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
#include <vector>

namespace quarvel::cli {

// readList returns the set of every entry of the named file ("-" for
// standard input): one entry a line, blanks around it, blank lines and '#'
// comments skipped; a block with host bits set stands for its whole block
// unless --strict. A bad entry throws Refusal "FILE:LINE: <message>", or
// with --skip-bad is skipped and counted in one warning.
[[nodiscard]] AddressSet readList(std::string_view name, const Invocation& invocation);
// addList adds the entries of the named file to a builder, as readList reads them.
void addList(std::string_view name, const Invocation& invocation, AddressSet::Builder& builder);

// setOperand returns the set a SET operand names: the file's when such a
// file exists (or "-"), else the entry's (a block, an address or a range).
// A text that cannot be an entry and names no file throws Refusal
// `cannot open "NAME": ...`; a bad entry throws as entryOf.
[[nodiscard]] AddressSet setOperand(const std::string& text, const Invocation& invocation);
// addSetOperand adds the set a SET operand names to a builder.
void addSetOperand(const std::string& text, const Invocation& invocation,
                   AddressSet::Builder& builder);

// entryOf reads one entry as a list line does; throws Error for a bad one,
// naming a range with a missing end as such.
[[nodiscard]] Interval entryOf(std::string_view text, const Invocation& invocation);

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
  void add(Interval run);
  void finish();

 private:
  void drain();

  Output* out_;
  Json* json_;
  std::string* text_;
};

// refuseHalfRange throws Error when text is a range missing an end, which
// the reader of either end would name only as the empty text.
void refuseHalfRange(std::string_view text);

}  // namespace quarvel::cli
