// The inet_aton and URL host readers. Both read a part as digits of a radix
// chosen by its first characters, saturating just above 32 bits so that a
// long text costs only its length, and fill the address from the left with
// the last part taking the bytes left.
#include "spellings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "value_messages.hpp"

namespace quarvel::internal {
namespace {

using Fault = SpelledQuad::Fault;

constexpr std::size_t kMaxParts = 4;
// kSaturated stands for every value above 32 bits.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 32U;

// digitValue returns the value of c as a digit of radix, or -1.
[[nodiscard]] int digitValue(char c, int radix) noexcept {
  int value = 99;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < radix ? value : -1;
}

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// isCBlank is isspace in the C locale.
[[nodiscard]] bool isCBlank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits is a run of digits read from a text: its value (kSaturated for any
// value above 32 bits) and where it stops.
struct Digits {
  std::uint64_t value;
  std::size_t end;
};

[[nodiscard]] Digits readDigits(std::string_view text, std::size_t at, int radix) noexcept {
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const int digit = digitValue(text[at], radix);
    if (digit < 0) break;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kSaturated) value = kSaturated;
  }
  return {value, at};
}

// lastPartLimit is the largest value of the last of `parts` parts: the bytes
// the parts before it leave.
[[nodiscard]] std::uint32_t lastPartLimit(std::size_t parts) noexcept {
  return static_cast<std::uint32_t>((std::uint64_t{1} << (8U * (kMaxParts + 1 - parts))) - 1);
}

[[nodiscard]] SpelledQuad faultAt(Fault fault, std::size_t part) noexcept {
  SpelledQuad reading;
  reading.fault = fault;
  reading.part = part;
  return reading;
}

[[nodiscard]] SpelledQuad badDigit(std::size_t part, int radix, char bad) noexcept {
  SpelledQuad reading = faultAt(Fault::kBadDigit, part);
  reading.radix = radix;
  reading.bad = bad;
  return reading;
}

[[nodiscard]] SpelledQuad aboveLimit(std::size_t part, std::uint32_t limit) noexcept {
  SpelledQuad reading = faultAt(Fault::kAboveLimit, part);
  reading.limit = limit;
  return reading;
}

// assemble puts numbers[0..parts) together, the last filling the bytes left,
// or says which part is too large for its place.
[[nodiscard]] SpelledQuad assemble(const std::array<std::uint64_t, kMaxParts>& numbers,
                                   std::size_t parts) noexcept {
  std::uint32_t value = 0;
  for (std::size_t part = 0; part + 1 < parts; ++part) {
    if (numbers[part] > 255) return aboveLimit(part, 255);
    value |= static_cast<std::uint32_t>(numbers[part]) << (8U * (3 - part));
  }
  const std::uint32_t limit = lastPartLimit(parts);
  if (numbers[parts - 1] > limit) return aboveLimit(parts - 1, limit);
  SpelledQuad reading;
  reading.value = value | static_cast<std::uint32_t>(numbers[parts - 1]);
  reading.parts = parts;
  return reading;
}

// Number is one part read by the URL rule, or the fault that refuses it.
struct Number {
  std::uint64_t value;
  SpelledQuad fault;
};

// urlNumber reads one part: 0x or 0X for hex (no digits at all reads 0),
// another leading 0 for octal, else decimal; every character left must be a
// digit of that radix.
[[nodiscard]] Number urlNumber(std::string_view part, std::size_t index) noexcept {
  if (part.empty()) return {0, faultAt(Fault::kEmptyPart, index)};
  int radix = 10;
  std::size_t at = 0;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    at = 2;
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    at = 1;
  }
  const Digits digits = readDigits(part, at, radix);
  if (digits.end != part.size()) return {0, badDigit(index, radix, part[digits.end])};
  return {digits.value, SpelledQuad{}};
}

// endsInNumber tells whether a URL takes the host for an IPv4 address: its
// last part, after one trailing dot is dropped, is all decimal digits or
// reads as a number.
[[nodiscard]] bool endsInNumber(std::string_view host) noexcept {
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (const char c : last) digits = digits && isDigit(c);
  return digits || urlNumber(last, 0).fault.ok();
}

// kNotInHost marks the bytes that a URL refuses in a host of a special
// scheme once it is percent-decoded and mapped to ASCII.
constexpr std::array<bool, 256> kNotInHost = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = true;
  for (const char c : std::string_view(" #%/:<>?@[\\]^|\x7f")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

}  // namespace

SpelledQuad readInetAton(std::string_view text) noexcept {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return faultAt(Fault::kEmptyText, 0);
  std::array<std::uint64_t, kMaxParts> numbers{};
  std::size_t parts = 0;
  std::size_t at = 0;
  while (true) {
    if (parts == kMaxParts) return faultAt(Fault::kTooManyParts, parts);
    if (at == text.size() || text[at] == '.') return faultAt(Fault::kEmptyPart, parts);
    if (!isDigit(text[at])) return faultAt(Fault::kNoDigit, parts);
    int radix = 10;
    if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
      radix = 16;
      at += 2;
      if (at == text.size() || digitValue(text[at], radix) < 0) {
        return faultAt(Fault::kNoHexDigits, parts);
      }
    } else if (text[at] == '0') {
      radix = 8;
    }
    const Digits digits = readDigits(text, at, radix);
    numbers[parts++] = digits.value;
    at = digits.end;
    if (at == text.size() || isCBlank(text[at])) break;
    if (text[at] != '.') return badDigit(parts - 1, radix, text[at]);
    if (digits.value > 255) return aboveLimit(parts - 1, 255);
    ++at;
  }
  return assemble(numbers, parts);
}

SpelledQuad readUrlHost(std::string_view text) noexcept {
  if (text.empty()) return faultAt(Fault::kEmptyText, 0);
  for (const char c : text) {
    if (kNotInHost[static_cast<unsigned char>(c)]) {
      SpelledQuad reading = faultAt(Fault::kNotInHost, 0);
      reading.bad = c;
      return reading;
    }
  }
  if (text.back() == '.') text.remove_suffix(1);
  if (!endsInNumber(text)) return faultAt(Fault::kNotEndingInNumber, 0);
  std::size_t parts = 1;
  for (const char c : text) parts += c == '.' ? 1 : 0;
  if (parts > kMaxParts) {
    SpelledQuad reading = faultAt(Fault::kTooManyParts, 0);
    reading.parts = parts;
    return reading;
  }
  std::array<std::uint64_t, kMaxParts> numbers{};
  std::size_t start = 0;
  for (std::size_t index = 0; index < parts; ++index) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const Number number = urlNumber(text.substr(start, dot - start), index);
    if (!number.fault.ok()) return number.fault;
    numbers[index] = number.value;
    start = dot + 1;
  }
  return assemble(numbers, parts);
}

std::string describeFault(const SpelledQuad& reading) {
  const std::string part = "part " + std::to_string(reading.part + 1);
  switch (reading.fault) {
    case Fault::kNone:
      break;
    case Fault::kEmptyText:
      return "the text is empty";
    case Fault::kEmptyPart:
      return part + " is empty";
    case Fault::kNoDigit:
      return part + " does not start with a digit";
    case Fault::kNoHexDigits:
      return part + " has no digits after 0x";
    case Fault::kBadDigit: {
      const std::string bad = quoteText(std::string_view(&reading.bad, 1));
      if (reading.radix == 8) {
        return part + " has " + bad + ", which is not an octal digit (a leading 0 means octal)";
      }
      return part + " has " + bad + ", which is not a " +
             (reading.radix == 16 ? "hex" : "decimal") + " digit";
    }
    case Fault::kTooManyParts:
      if (reading.parts == 0) return "more than 4 parts";
      return std::to_string(reading.parts) + " parts, at most 4";
    case Fault::kAboveLimit:
      return part + " is above " + std::to_string(reading.limit);
    case Fault::kNotEndingInNumber:
      return "the last part is not a number, so a URL reads a domain name";
    case Fault::kNotInHost:
      return "the text has " + quoteText(std::string_view(&reading.bad, 1)) +
             ", which a URL host cannot hold";
  }
  return "not an address";  // a reading that is not refused has no fault
}

}  // namespace quarvel::internal
