// The integer-text scanner of the address module: how one dotted part is
// read as an integer. Private to the library; the tests hold it against a
// slow model of the same rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvel::internal {

// IntegerText is the integer a part denotes, kept without big numbers: its
// sign and its magnitude, the magnitude absent when it is 2^64 or more.
// Negative zero is zero, so `negative` implies a magnitude other than 0.
struct IntegerText {
  bool negative = false;
  std::optional<std::uint64_t> magnitude;

  friend bool operator==(const IntegerText&, const IntegerText&) = default;
};

// PackedInteger is the same reading in two words, which a call returns in
// registers.
struct PackedInteger {
  static constexpr std::uint64_t kNotAnInteger = 0;
  static constexpr std::uint64_t kValue = 1;
  static constexpr std::uint64_t kNegative = 2;          // below zero
  static constexpr std::uint64_t kTooLarge = 3;          // 2^64 or more
  static constexpr std::uint64_t kTooLargeNegative = 4;  // -(2^64 or more)

  std::uint64_t magnitude;
  std::uint64_t status;
};
// readIntegerPacked is readIntegerText in that form, for the hot paths.
[[nodiscard]] PackedInteger readIntegerPacked(std::string_view part) noexcept;

// readIntegerText returns the integer that part spells (decimal, 0x hex or
// 0o octal, optional minus sign, enclosing parentheses, white space), or
// nullopt when part is not an integer. Linear, no recursion, no allocation.
[[nodiscard]] std::optional<IntegerText> readIntegerText(std::string_view part) noexcept;

}  // namespace quarvel::internal
