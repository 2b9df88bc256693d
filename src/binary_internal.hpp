// Private helpers of the bit-string module, shared with the other units.
#pragma once

#include <quarvel/binary.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel::internal {

// BinaryAccess makes a Binary from a text the caller has already checked
// (or built from '0' and '1' alone), skipping a second scan.
struct BinaryAccess {
  static Binary trusted(std::string text) noexcept { return Binary(std::move(text)); }
};

// isBitString returns whether every character of text is '0' or '1'.
[[nodiscard]] bool isBitString(std::string_view text) noexcept;

// appendBits appends value in the fewest whole octets that hold it (one
// octet for zero), most significant bit first.
void appendBits(std::string& out, std::uint64_t value);

}  // namespace quarvel::internal
