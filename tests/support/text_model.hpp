// Slow, literal models of the dotted text, written from the rules and not
// from the library: the integer-text rule read layer by layer with the value
// as a big integer, splitting at dots, the bits and the canonical text of a
// 32-bit value. Tests and fuzz targets hold the library's fast scanners to
// them.
#pragma once

#include <quarvel/binary.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::support {

// kWhiteSpaces are the white space characters of the integer-text rule, each
// in UTF-8.
inline constexpr std::array<std::string_view, 22> kWhiteSpaces = {" ",
                                                                  "\t",
                                                                  "\n",
                                                                  "\v",
                                                                  "\f",
                                                                  "\r",
                                                                  "\xC2\xA0",
                                                                  "\xE1\x9A\x80",
                                                                  "\xE2\x80\x80",
                                                                  "\xE2\x80\x81",
                                                                  "\xE2\x80\x82",
                                                                  "\xE2\x80\x83",
                                                                  "\xE2\x80\x84",
                                                                  "\xE2\x80\x85",
                                                                  "\xE2\x80\x86",
                                                                  "\xE2\x80\x87",
                                                                  "\xE2\x80\x88",
                                                                  "\xE2\x80\x89",
                                                                  "\xE2\x80\x8A",
                                                                  "\xE2\x80\xAF",
                                                                  "\xE2\x81\x9F",
                                                                  "\xE3\x80\x80"};

// Every white space character starts with a byte that no other character
// continues, so matching their encodings at either end of a text is the
// same as matching whole code points.
[[nodiscard]] inline std::string_view trimFront(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const std::string_view space : kWhiteSpaces) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

[[nodiscard]] inline std::string_view trimBack(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const std::string_view space : kWhiteSpaces) {
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

[[nodiscard]] inline std::string_view trim(std::string_view text) {
  return trimBack(trimFront(text));
}

// allOf returns whether text is not empty and made of alphabet's characters.
[[nodiscard]] inline bool allOf(std::string_view text, std::string_view alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string_view::npos;
}

// integerTextModel is the integer-text rule read literally: white space at
// both ends set aside, enclosing parentheses peeled off one pair at a time
// (each with white space just inside), then an optional minus sign with
// optional white space after it, then decimal digits, or 0x/0X and
// hexadecimal digits, or 0o/0O and octal digits. nullopt for no integer.
[[nodiscard]] inline std::optional<Integer> integerTextModel(std::string_view part) {
  std::string_view rest = trim(part);
  while (!rest.empty() && rest.front() == '(') {
    if (rest.size() < 2 || rest.back() != ')') return std::nullopt;
    rest = trim(rest.substr(1, rest.size() - 2));
  }
  const bool minus = rest.starts_with('-');
  if (minus) rest = trimFront(rest.substr(1));
  int base = 10;
  std::string_view alphabet = "0123456789";
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    alphabet = "0123456789abcdefABCDEF";
    rest.remove_prefix(2);
  } else if (rest.starts_with("0o") || rest.starts_with("0O")) {
    base = 8;
    alphabet = "01234567";
    rest.remove_prefix(2);
  }
  if (!allOf(rest, alphabet)) return std::nullopt;
  Integer value(std::string(rest), base);
  if (minus) value = -value;
  return value;
}

// splitAtDots returns the parts of text between dots, empty ones included.
[[nodiscard]] inline std::vector<std::string_view> splitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// bits32 is the 32-character bit string of value, written bit by bit.
[[nodiscard]] inline std::string bits32(std::uint32_t value) {
  std::string out;
  for (int k = 31; k >= 0; --k) out += ((value >> k) & 1U) != 0 ? '1' : '0';
  return out;
}

// canonicalModel writes the canonical dotted text of value with to_string.
[[nodiscard]] inline std::string canonicalModel(std::uint32_t value) {
  return std::to_string(value >> 24U) + '.' + std::to_string((value >> 16U) & 255U) + '.' +
         std::to_string((value >> 8U) & 255U) + '.' + std::to_string(value & 255U);
}

// repeat returns piece written `times` times.
[[nodiscard]] inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace quarvel::support
