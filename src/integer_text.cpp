// The integer-text scanner: how one dotted part is read as an integer. One
// pass with a counter of open parentheses, no recursion, no allocation; the
// part's syntax is checked whole before its size is looked at.
#include "integer_text.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace quarvel::internal {
namespace {

// Grammar of a part, as the scanner reads it (ws is one white-space
// character, see whiteSpaceLength):
//
//   part   ::= ws* open^n sign? digits close^n ws*     (the same n >= 0 both sides)
//   open   ::= '(' ws*
//   close  ::= ws* ')'
//   sign   ::= '-' ws*
//   digits ::= [0-9]+  |  '0' [xX] [0-9a-fA-F]+  |  '0' [oO] [0-7]+
//
// This is the nested reading "ws* P ws*, P ::= '(' ws* P ws* ')' | sign? digits"
// written flat: every pair of parentheses may hold blanks just inside it, the
// minus sign stands inside all of them, and nothing else may appear. The flat
// form needs only a counter of open parentheses, so any depth is read in one
// pass without recursion. So "( (7) )", "(- 7)" and "-0" are integers;
// "()", "((7)", "(7))", "-(7)", "+7" and "0x" are not.

// whiteSpaceLength returns the byte length of the white-space character that
// starts at text[at] (0 if none): ASCII 9 to 13 and 32, and the Unicode space
// separators U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000 in UTF-8.
[[nodiscard]] std::size_t whiteSpaceLength(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t k) -> unsigned {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
  };
  const unsigned lead = byte(0);
  if (lead == 0x20 || (lead >= 0x09 && lead <= 0x0D)) return 1;
  switch (lead) {
    case 0xC2:
      return byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:
      return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2: {
      const unsigned second = byte(1);
      const unsigned third = byte(2);
      if (second == 0x80) return (third >= 0x80 && third <= 0x8A) || third == 0xAF ? 3 : 0;
      if (second == 0x81) return third == 0x9F ? 3 : 0;
      return 0;
    }
    case 0xE3:
      return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// digitValue returns the value of a hexadecimal digit, or 16 for any other
// character, so that `digitValue(c) < base` tests membership for every base.
[[nodiscard]] constexpr unsigned digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A') + 10;
  return 16;
}

// magnitudeOf returns the value of digits in base, or nullopt once it
// reaches 2^64. Leading zeros cost one step each; a long run of significant
// digits stops after at most 22 of them.
[[nodiscard]] std::optional<std::uint64_t> magnitudeOf(std::string_view digits,
                                                       unsigned base) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const unsigned digit = digitValue(c);
    if (value > (kMax - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

class PartScanner {
 public:
  explicit PartScanner(std::string_view part) noexcept : part_(part) {}

  [[nodiscard]] PackedInteger scan() noexcept {
    skipWhiteSpace();
    std::size_t open = 0;
    while (take('(')) {
      ++open;
      skipWhiteSpace();
    }
    const bool minus = take('-');
    if (minus) skipWhiteSpace();
    unsigned base = 10;
    if (!scanDigits(base)) return {0, PackedInteger::kNotAnInteger};
    const std::string_view digits = part_.substr(digitsStart_, at_ - digitsStart_);
    for (;;) {
      skipWhiteSpace();
      if (atEnd()) break;
      if (open == 0 || !take(')')) return {0, PackedInteger::kNotAnInteger};
      --open;
    }
    if (open != 0) return {0, PackedInteger::kNotAnInteger};
    // The whole part is an integer; only now is its size looked at.
    const std::optional<std::uint64_t> magnitude = magnitudeOf(digits, base);
    if (!magnitude) {
      return {0, minus ? PackedInteger::kTooLargeNegative : PackedInteger::kTooLarge};
    }
    return {*magnitude,
            minus && *magnitude != 0 ? PackedInteger::kNegative : PackedInteger::kValue};
  }

 private:
  [[nodiscard]] bool atEnd() const noexcept { return at_ == part_.size(); }

  [[nodiscard]] char peek(std::size_t ahead = 0) const noexcept {
    return at_ + ahead < part_.size() ? part_[at_ + ahead] : '\0';
  }

  bool take(char c) noexcept {
    if (atEnd() || part_[at_] != c) return false;
    ++at_;
    return true;
  }

  void skipWhiteSpace() noexcept {
    while (const std::size_t length = whiteSpaceLength(part_, at_)) at_ += length;
  }

  // scanDigits consumes one of the three notations and records where its
  // digits start; a 0x or 0o prefix without digits is no number at all.
  bool scanDigits(unsigned& base) noexcept {
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      base = 16;
      at_ += 2;
    } else if (peek() == '0' && (peek(1) == 'o' || peek(1) == 'O')) {
      base = 8;
      at_ += 2;
    } else {
      base = 10;
    }
    digitsStart_ = at_;
    while (!atEnd() && digitValue(part_[at_]) < base) ++at_;
    return at_ != digitsStart_;
  }

  std::string_view part_;
  std::size_t at_ = 0;
  std::size_t digitsStart_ = 0;
};

}  // namespace

PackedInteger readIntegerPacked(std::string_view part) noexcept { return PartScanner(part).scan(); }

std::optional<IntegerText> readIntegerText(std::string_view part) noexcept {
  const PackedInteger read = readIntegerPacked(part);
  if (read.status == PackedInteger::kNotAnInteger) return std::nullopt;
  if (read.status == PackedInteger::kTooLarge) return IntegerText{false, std::nullopt};
  if (read.status == PackedInteger::kTooLargeNegative) return IntegerText{true, std::nullopt};
  return IntegerText{read.status == PackedInteger::kNegative, read.magnitude};
}

}  // namespace quarvel::internal
