// The prefix-length reader that parsePrefixLength and the CIDR block readers
// share: one pass that gives the length, or the fault and where it is; and
// the length of a contiguous mask, which prefixLength and the block readers
// share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::internal {

// contiguousLength returns the length of a contiguous mask (ones, then
// zeros), or nullopt for another mask. The ones of such a mask end at its
// lowest one bit, so no std::popcount is needed: on baseline x86-64 that is
// a call into libgcc, where countr_zero is one instruction.
[[nodiscard]] constexpr std::optional<int> contiguousLength(std::uint32_t mask) noexcept {
  const std::uint32_t hosts = ~mask;
  if ((hosts & (hosts + 1)) != 0) return std::nullopt;
  return 32 - std::countr_zero(mask);
}

// LengthReading is a prefix length read from text, or why it is not one.
struct LengthReading {
  enum class Fault : std::uint8_t {
    none,
    emptyText,
    leadingBlank,
    sign,
    badDigit,  // `bad` is not a decimal digit
    trailingBlank,
    leadingZero,
    aboveLimit,  // above `limit`
  };

  int value = 0;
  Fault fault = Fault::none;
  std::size_t position = 0;  // byte offset of the fault in the text
  int limit = 0;
  char bad = '\0';

  [[nodiscard]] bool ok() const noexcept { return fault == Fault::none; }
};

// readPrefixLength reads decimal digits of value 0 to limit; a leading zero
// is a fault unless leadingZeros (the lenient block spelling takes "/024").
// Faults are found from the left: a blank or a sign at the start, then a
// character that is not a digit (a trailing blank if only blanks follow),
// then a leading zero, then the size.
[[nodiscard]] LengthReading readPrefixLength(std::string_view text, int limit,
                                             bool leadingZeros = false) noexcept;

// describeLengthFault returns the fault of a refused reading, in the words of
// the messages: "has a leading zero", "is above 32".
[[nodiscard]] std::string describeLengthFault(const LengthReading& reading);

}  // namespace quarvel::internal
