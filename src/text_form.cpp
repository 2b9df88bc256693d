// The text form: string literals (UTF-8 decoding, escapes) and the record
// form of a value.
#include "text_form.hpp"

#include <array>
#include <charconv>
#include <cstdint>

#include "characters.hpp"

namespace quarvel::internal {
namespace {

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
      const Utf8Character decoded = decodeUtf8(text, at);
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
