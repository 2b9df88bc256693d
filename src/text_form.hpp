// The text form of the values: string literals on code points decoded from
// UTF-8, the record form `Name {field = "..."}` and the list form
// `[form,form,...]`, as showsPrec, show and showList write them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quarvel::internal {

// appendStringLiteral writes text as a double-quoted literal: printable
// ASCII as itself (quote and backslash escaped), control characters by
// name, DEL as \DEL, every other code point as a backslash and its decimal
// code, each ill-formed UTF-8 sequence (its longest valid start) as \65533.
// "\&" separates a numeric escape from a following digit and \SO from a
// following 'H', so the literal reads back unambiguously.
void appendStringLiteral(std::string& out, std::string_view text);

// recordForm renders `<opening>"text"}` (opening such as `LogIp {getLogIp = `),
// in parentheses at precedence 11 or more, followed by rest.
[[nodiscard]] std::string recordForm(int precedence, std::string_view opening,
                                     std::string_view text, std::string_view rest);

// listForm renders `[form,form,...]` followed by rest, each form at
// precedence 0; it serves every value type's showList.
template <class T>
[[nodiscard]] std::string listForm(std::span<const T> values, std::string_view rest) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    out += showsPrec(0, values[i]);
  }
  out += ']';
  out += rest;
  return out;
}

}  // namespace quarvel::internal
