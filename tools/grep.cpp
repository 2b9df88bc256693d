// grep: the lines of a log that hold an address of a set, read as grepcidr
// reads them.
#include "commands.hpp"
#include "grep_scan.hpp"
#include "input.hpp"
#include "lists.hpp"

#include <quarvel/quarvel.hpp>

#include <string>
#include <vector>

namespace quarvel::cli {

namespace {

// writeJsonLine writes a line as a JSON string; bytes that are not UTF-8
// become U+FFFD.
void writeJsonLine(std::string_view line, bool first, Output& out) {
  out.write(first ? "\n    " : ",\n    ");
  out.write(nlohmann::ordered_json(line).dump(-1, ' ', false,
                                              nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace

int runGrep(const Invocation& invocation, Output& out) {
  const AddressSet whole = setOperand(invocation.operands[0], invocation);
  const AddressSetIndex set(whole);
  std::vector<std::string> inputs(invocation.operands.begin() + 1, invocation.operands.end());
  if (inputs.empty()) inputs.emplace_back("-");
  const bool listLines = !invocation.count;
  if (invocation.json && listLines) out.write("{\n  \"lines\": [");
  std::uint64_t selected = 0;
  for (const std::string& input : inputs) {
    LineReader lines(input, true);
    std::string_view line;
    while (lines.next(line)) {
      // As grepcidr: -v selects the lines that hold addresses, none of the set.
      const Holding holding = holdingOf(line, set);
      if (holding != (invocation.invert ? Holding::outside : Holding::inside)) continue;
      if (listLines) {
        if (invocation.json) {
          writeJsonLine(line, selected == 0, out);
        } else {
          char* at = out.room(line.size() + 1);
          std::copy(line.begin(), line.end(), at);
          at[line.size()] = '\n';
          out.advance(line.size() + 1);
        }
      }
      ++selected;
    }
  }
  if (invocation.json) {
    if (listLines) out.write(selected == 0 ? "],\n" : "\n  ],\n");
    out.write((listLines ? "" : "{\n") + std::string("  \"count\": ") + std::to_string(selected) +
              "\n}\n");
  } else if (invocation.count) {
    out.line(std::to_string(selected));
  }
  return selected > 0 ? 0 : 1;
}

}  // namespace quarvel::cli
