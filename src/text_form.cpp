// The text form: string literals (UTF-8 decoding, escapes) and the record
// form of a value.
#include "text_form.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace quarvel::internal {
namespace {

[[nodiscard]] constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCharacter {
  char32_t codePoint;
  std::size_t length;
};

// decodeUtf8 reads the character at text[at], a byte of 0x80 or more. A
// well-formed sequence gives its code point. Otherwise the longest start of
// a well-formed sequence found there (at least one byte) is one ill-formed
// sequence and gives U+FFFD: so overlong forms, surrogates and code points
// above U+10FFFF give one replacement per byte, and a truncated sequence one
// for all its bytes.
[[nodiscard]] DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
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
    return {kReplacementCharacter, 1};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < continuations; ++k) {
    if (at + length >= text.size()) return {kReplacementCharacter, length};
    const auto next = static_cast<unsigned char>(text[at + length]);
    if (next < low || next > high) return {kReplacementCharacter, length};
    codePoint = (codePoint << 6U) | (next & 0x3FU);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {codePoint, length};
}

// Escapes of the characters below 32, by code; 7 to 13 are the letter escapes.
constexpr std::array<std::string_view, 32> kControlEscapes = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",
    "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

void appendCodePoint(std::string& out, char32_t codePoint) {
  std::array<char, 8> digits{};
  // Seven digits hold every code point, so the conversion cannot run out of room.
  const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                                     static_cast<std::uint32_t>(codePoint));
  out += '\\';
  out.append(digits.data(), written.ptr);
}

}  // namespace

void appendStringLiteral(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const DecodedCharacter decoded = decodeUtf8(text, at);
      appendCodePoint(out, decoded.codePoint);
      at += decoded.length;
      if (at < text.size() && isDecimalDigit(text[at])) out += "\\&";
      continue;
    }
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == 0x7F) {
      out += "\\DEL";
    } else {
      out += '\\';
      out += kControlEscapes[c];
      if (c == 0x0E && at + 1 < text.size() && text[at + 1] == 'H') out += "\\&";
    }
    ++at;
  }
  out += '"';
}

std::string recordForm(int precedence, std::string_view opening, std::string_view text,
                       std::string_view rest) {
  const bool parenthesised = precedence >= 11;
  std::string out;
  out.reserve(opening.size() + text.size() + rest.size() + 5);
  if (parenthesised) out += '(';
  out += opening;
  appendStringLiteral(out, text);
  out += '}';
  if (parenthesised) out += ')';
  out += rest;
  return out;
}

}  // namespace quarvel::internal
