// The character tests every reader and writer of the library shares: what a
// decimal digit is, and the one UTF-8 decoder.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::internal {

// isDecimalDigit tells whether c is '0' to '9' (never a locale's digit).
[[nodiscard]] constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Utf8Character is one character decoded from UTF-8: its code point and the
// bytes it takes, or, for an ill-formed sequence, U+FFFD over the longest
// start of a well-formed sequence found there (at least one byte).
struct Utf8Character {
  char32_t codePoint;
  std::size_t length;
  bool wellFormed;
};

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// decodeUtf8 reads the character at text[at], which must exist. Overlong
// forms, surrogates and code points above U+10FFFF are ill-formed, one
// replacement per byte; a truncated sequence is one replacement for all its
// bytes (Unicode's "maximal subpart" rule).
[[nodiscard]] constexpr Utf8Character decodeUtf8(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t continuations = 0;
  char32_t codePoint = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    codePoint = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {kReplacementCharacter, 1, false};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < continuations; ++k) {
    if (at + length >= text.size()) return {kReplacementCharacter, length, false};
    const auto next = static_cast<unsigned char>(text[at + length]);
    if (next < low || next > high) return {kReplacementCharacter, length, false};
    codePoint = (codePoint << 6U) | (next & 0x3FU);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {codePoint, length, true};
}

}  // namespace quarvel::internal
