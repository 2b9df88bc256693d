// Address lists: reading a FILE of entries into a set, and writing blocks
// out as lines or as a JSON array, streamed.
#pragma once

#include "command_line.hpp"
#include "output.hpp"

#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <cstdint>
#include <string_view>

namespace quarvel::cli {

// readList returns the set of every entry of the named file ("-" for
// standard input): one entry a line, blanks around it, blank lines and '#'
// comments skipped; a block with host bits set stands for its whole block
// unless --strict. A bad entry throws Refusal "FILE:LINE: <message>", or
// with --skip-bad is skipped and counted in one warning.
[[nodiscard]] AddressSet readList(std::string_view name, const Invocation& invocation);
// addList adds the entries of the named file to a builder, as readList reads them.
void addList(std::string_view name, const Invocation& invocation, AddressSet::Builder& builder);

// setOperand returns the set a BLOCK|FILE operand names: the file's when
// such a file exists, else the entry's; throws as readList or entryOf.
[[nodiscard]] AddressSet setOperand(const std::string& text, const Invocation& invocation);

// entryOf reads one entry as a list line does; throws Error for a bad one.
[[nodiscard]] Interval entryOf(std::string_view text, const Invocation& invocation);

// BlockWriter writes blocks one a line, or as the elements of a JSON array
// whose opening the caller has written.
class BlockWriter {
 public:
  BlockWriter(Output& out, bool json) noexcept : out_(&out), json_(json) {}
  void add(Prefix block);
  // finish ends the JSON array (the caller writes what follows it).
  void finish();

 private:
  Output* out_;
  bool json_;
  bool any_ = false;
};

}  // namespace quarvel::cli
