// Private helpers of the bit-string module, shared with the other units.
#pragma once

#include <quarvel/binary.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel::internal {

// BinaryAccess makes a Binary from a text the caller has already checked
// (or built from '0' and '1' alone), skipping a second scan.
struct BinaryAccess {
  static Binary trusted(std::string text) noexcept { return Binary(std::move(text)); }
};

[[noreturn]] void throwInvalidBits();

// isBitString returns whether every character of text is '0' or '1'.
[[nodiscard]] bool isBitString(std::string_view text) noexcept;

// appendBits appends value in the fewest whole octets that hold it (one
// octet for zero), most significant bit first.
void appendBits(std::string& out, std::uint64_t value);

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
