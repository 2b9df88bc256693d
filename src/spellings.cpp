// The general readers of the four spellings. Strict and lenient read four
// parts; inet_aton and URL hosts read a part as digits of a radix chosen by
// its first characters, saturating just above 32 bits so that a long text
// costs only its length, and fill the address from the left with the last
// part taking the bytes left. A URL host is percent-decoded and mapped to
// ASCII first.
#include "spellings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "characters.hpp"
#include "dotted_quad.hpp"
#include "integer_text.hpp"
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

[[nodiscard]] SpelledQuad faultAt(Fault fault, std::size_t part, std::size_t position) noexcept {
  SpelledQuad reading;
  reading.fault = fault;
  reading.part = static_cast<std::uint8_t>(part);  // at most kMaxParts
  reading.position = position;
  return reading;
}

[[nodiscard]] SpelledQuad badDigit(std::size_t part, int radix, char bad,
                                   std::size_t position) noexcept {
  SpelledQuad reading = faultAt(Fault::badDigit, part, position);
  reading.radix = static_cast<std::uint8_t>(radix);
  reading.bad = bad;
  return reading;
}

[[nodiscard]] SpelledQuad aboveLimit(std::size_t part, std::uint32_t limit,
                                     std::size_t position) noexcept {
  SpelledQuad reading = faultAt(Fault::aboveLimit, part, position);
  reading.limit = limit;
  return reading;
}

[[nodiscard]] SpelledQuad partCountFault(std::size_t parts, std::size_t position) noexcept {
  SpelledQuad reading = faultAt(Fault::partCount, 0, position);
  reading.parts = parts;
  return reading;
}

using Starts = std::array<std::size_t, kMaxParts>;

// assemble puts numbers[0..parts) together, the last filling the bytes left,
// or says which part (starting at starts[part]) is too large for its place.
[[nodiscard]] SpelledQuad assemble(const std::array<std::uint64_t, kMaxParts>& numbers,
                                   const Starts& starts, std::size_t parts) noexcept {
  std::uint32_t value = 0;
  for (std::size_t part = 0; part + 1 < parts; ++part) {
    if (numbers[part] > 255) return aboveLimit(part, 255, starts[part]);
    value |= static_cast<std::uint32_t>(numbers[part]) << (8U * (3 - part));
  }
  const std::uint32_t limit = lastPartLimit(parts);
  if (numbers[parts - 1] > limit) return aboveLimit(parts - 1, limit, starts[parts - 1]);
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
[[nodiscard]] Number urlNumber(std::string_view part, std::size_t index,
                               std::size_t start) noexcept {
  if (part.empty()) return {0, faultAt(Fault::emptyPart, index, start)};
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
  if (digits.end != part.size()) {
    return {0, badDigit(index, radix, part[digits.end], start + digits.end)};
  }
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
  for (const char c : last) digits = digits && isDecimalDigit(c);
  return digits || urlNumber(last, 0, 0).fault.ok();
}

// kNotInHost marks the bytes that a URL refuses in a host of a special
// scheme once it is percent-decoded and mapped to ASCII; kNotPlain marks
// those and the bytes that start an escape or a character above ASCII.
constexpr std::array<bool, 256> kNotInHost = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = true;
  for (const char c : std::string_view(" #%/:<>?@[\\]^|\x7f")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();
constexpr std::array<bool, 256> kNotPlain = [] {
  std::array<bool, 256> table = kNotInHost;
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) table[byte] = true;
  return table;
}();

[[nodiscard]] SpelledQuad notInHost(char bad, std::size_t position) noexcept {
  SpelledQuad reading = faultAt(Fault::notInHost, 0, position);
  reading.bad = bad;
  return reading;
}

// readParts reads the `parts` dot-separated parts of text (at most four),
// each by readPart(part, index, start), which gives its Number, and
// assembles them; the first faulty part from the left stops it.
template <class ReadPart>
[[nodiscard]] SpelledQuad readParts(std::string_view text, std::size_t parts,
                                    ReadPart readPart) noexcept {
  std::array<std::uint64_t, kMaxParts> numbers{};
  Starts starts{};
  std::size_t start = 0;
  for (std::size_t index = 0; index < parts; ++index) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const Number number = readPart(text.substr(start, end - start), index, start);
    if (!number.fault.ok()) return number.fault;
    numbers[index] = number.value;
    starts[index] = start;
    start = end + 1;
  }
  return assemble(numbers, starts, parts);
}

// fifthPartStart returns where the fifth part of a text of more than four
// parts starts.
[[nodiscard]] std::size_t fifthPartStart(std::string_view text) noexcept {
  std::size_t start = 0;
  for (std::size_t dots = 0; dots < kMaxParts; ++dots) start = text.find('.', start) + 1;
  return start;
}

// readAsciiHost is readUrlHost on a host already decoded and mapped, with
// no byte that a host may not hold.
[[nodiscard]] SpelledQuad readAsciiHost(std::string_view text) noexcept {
  if (text.empty()) return faultAt(Fault::emptyText, 0, 0);
  if (text.back() == '.') text.remove_suffix(1);
  if (!endsInNumber(text)) {
    const std::size_t dot = text.rfind('.');
    return faultAt(Fault::notEndingInNumber, 0, dot == std::string_view::npos ? 0 : dot + 1);
  }
  const std::size_t parts = partCount(text);
  if (parts > kMaxParts) {
    SpelledQuad reading = faultAt(Fault::tooManyParts, 0, fifthPartStart(text));
    reading.parts = parts;
    return reading;
  }
  return readParts(text, parts, [](std::string_view part, std::size_t index, std::size_t start) {
    return urlNumber(part, index, start);
  });
}

// hexValue returns the value of a hex digit of either case, or -1.
[[nodiscard]] int hexValue(char c) noexcept { return digitValue(c, 16); }

// PercentDecoded is up to four bytes of a host read from its text with
// "%XX" escapes decoded, and the offset in the text where each starts.
struct PercentDecoded {
  std::array<char, 4> bytes{};
  std::array<std::size_t, 5> from{};  // from[count] is where the next byte starts
  std::size_t count = 0;
};

[[nodiscard]] PercentDecoded percentDecode(std::string_view text, std::size_t at) noexcept {
  PercentDecoded out;
  while (out.count < out.bytes.size() && at < text.size()) {
    out.from[out.count] = at;
    if (text[at] == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
        hexValue(text[at + 2]) >= 0) {
      out.bytes[out.count++] =
          static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
      at += 3;
    } else {
      out.bytes[out.count++] = text[at++];
    }
  }
  out.from[out.count] = at;
  return out;
}

// Mapped is what the IDNA mapping makes of one code point of a host: up to
// two ASCII characters (none for a code point it ignores), or nothing known.
struct Mapped {
  std::array<char, 2> chars{};
  std::size_t count = 0;
  bool known = true;
};

[[nodiscard]] Mapped mappedTo(char c) noexcept {
  Mapped out;
  out.chars[0] = c;
  out.count = 1;
  return out;
}

// mapHostCharacter is the IDNA mapping (UTS 46, as the URL Standard's
// domain-to-ASCII uses it) for the code points whose image is ASCII that an
// IPv4 host may hold, plus the ones it ignores: ASCII letters to lowercase;
// the fullwidth forms U+FF01..U+FF5E to ASCII; the ideographic full stops
// U+3002 and U+FF61 to "."; superscript and subscript digits; circled
// digits and numbers 0 to 20; the mathematical digits U+1D7CE..U+1D7FF; and
// the ignored U+00AD, U+034F, U+180B..U+180D, U+180F, U+200B, U+2060,
// U+2064, U+FE00..U+FE0F, U+FEFF. Any other code point above ASCII is not
// known here (to a URL it is part of a domain name, or refused), and the
// reader refuses it.
[[nodiscard]] Mapped mapHostCharacter(char32_t c) noexcept {
  const auto digit = [](char32_t value) { return mappedTo(static_cast<char>('0' + value)); };
  if (c < 0x80) {
    const char ascii = static_cast<char>(c);
    return mappedTo(ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii);
  }
  if (c >= 0xFF01 && c <= 0xFF5E) return mapHostCharacter(c - 0xFEE0);
  if (c == 0x3002 || c == 0xFF61) return mappedTo('.');
  if (c == 0xB9) return digit(1);
  if (c == 0xB2 || c == 0xB3) return digit(c - 0xB0);
  if (c == 0x2070) return digit(0);
  if (c >= 0x2074 && c <= 0x2079) return digit(c - 0x2070);
  if (c >= 0x2080 && c <= 0x2089) return digit(c - 0x2080);
  if (c == 0x24EA) return digit(0);
  if (c >= 0x2460 && c <= 0x2468) return digit(c - 0x2460 + 1);
  if (c >= 0x2469 && c <= 0x2473) {
    const char32_t number = c - 0x2460 + 1;
    Mapped out;
    out.chars = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
    out.count = 2;
    return out;
  }
  if (c >= 0x1D7CE && c <= 0x1D7FF) return digit((c - 0x1D7CE) % 10);
  const bool ignored = c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180D) || c == 0x180F ||
                       c == 0x200B || c == 0x2060 || c == 0x2064 || (c >= 0xFE00 && c <= 0xFE0F) ||
                       c == 0xFEFF;
  Mapped out;
  out.known = ignored;
  return out;
}

// DecodedHost is a host percent-decoded and mapped to ASCII, with the offset
// in the text that each of its bytes comes from.
struct DecodedHost {
  std::array<char, kMaxDecodedHost> bytes{};
  std::array<std::size_t, kMaxDecodedHost> from{};
  std::size_t size = 0;
};

// decodeHost fills host from text, or returns the first fault from the
// left that stops it: a code point mapHostCharacter does not know (`bad`
// its first byte) or one that maps to a byte no host holds, or a host too
// long for the buffer.
[[nodiscard]] SpelledQuad decodeHost(std::string_view text, DecodedHost& host) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const PercentDecoded bytes = percentDecode(text, at);
    const Utf8Character character =
        decodeUtf8(std::string_view(bytes.bytes.data(), bytes.count), 0);
    // An ill-formed sequence is U+FFFD to a URL, which IDNA refuses.
    const Mapped mapped =
        character.wellFormed ? mapHostCharacter(character.codePoint) : Mapped{{}, 0, false};
    if (!mapped.known) return notInHost(bytes.bytes[0], at);
    for (std::size_t k = 0; k < mapped.count; ++k) {
      if (kNotInHost[static_cast<unsigned char>(mapped.chars[k])]) {
        return notInHost(mapped.chars[k], at);
      }
      if (host.size == host.bytes.size()) return faultAt(Fault::hostTooLong, 0, at);
      host.bytes[host.size] = mapped.chars[k];
      host.from[host.size++] = at;
    }
    at = bytes.from[character.length];
  }
  return SpelledQuad{};
}

// readFourParts reads a text of exactly four parts, each by readPart(part,
// index, start), which gives its Number, and assembles them; the part count
// is checked first.
template <class ReadPart>
[[nodiscard]] SpelledQuad readFourParts(std::string_view text, ReadPart readPart) noexcept {
  if (text.empty()) return faultAt(Fault::emptyText, 0, 0);
  const std::size_t parts = partCount(text);
  if (parts != kMaxParts) {
    return partCountFault(parts, parts > kMaxParts ? fifthPartStart(text) : text.size());
  }
  return readParts(text, kMaxParts, readPart);
}

}  // namespace

SpelledQuad readStrictQuad(std::string_view text) noexcept {
  return readFourParts(text, [](std::string_view part, std::size_t index, std::size_t start) {
    if (part.empty()) return Number{0, faultAt(Fault::emptyPart, index, start)};
    const auto* bad = std::find_if_not(part.begin(), part.end(), isDecimalDigit);
    if (bad != part.end()) {
      const std::size_t at = start + static_cast<std::size_t>(bad - part.begin());
      return Number{0, faultAt(Fault::notDecimal, index, at)};
    }
    if (part.size() > 1 && part.front() == '0') {
      return Number{0, faultAt(Fault::leadingZero, index, start)};
    }
    const std::uint64_t value = readDigits(part, 0, 10).value;
    if (part.size() > 3 || value > 255) return Number{0, aboveLimit(index, 255, start)};
    return Number{value, SpelledQuad{}};
  });
}

SpelledQuad readLenientQuad(std::string_view text) noexcept {
  return readFourParts(text, [](std::string_view part, std::size_t index, std::size_t start) {
    const PackedInteger read = readIntegerPacked(part);
    switch (read.status) {
      case PackedInteger::kNotAnInteger:
        return Number{0,
                      faultAt(part.empty() ? Fault::emptyPart : Fault::notAnInteger, index, start)};
      case PackedInteger::kNegative:
      case PackedInteger::kTooLargeNegative:
        return Number{0, faultAt(Fault::negative, index, start)};
      case PackedInteger::kTooLarge:
        return Number{0, aboveLimit(index, 255, start)};
      default:
        break;
    }
    if (read.magnitude > 255) return Number{0, aboveLimit(index, 255, start)};
    return Number{read.magnitude, SpelledQuad{}};
  });
}

SpelledQuad readInetAton(std::string_view text) noexcept {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return faultAt(Fault::emptyText, 0, 0);
  std::array<std::uint64_t, kMaxParts> numbers{};
  Starts starts{};
  std::size_t parts = 0;
  std::size_t at = 0;
  while (true) {
    if (parts == kMaxParts) return faultAt(Fault::tooManyParts, parts, at);
    if (at == text.size() || text[at] == '.') return faultAt(Fault::emptyPart, parts, at);
    if (!isDecimalDigit(text[at])) return faultAt(Fault::noDigit, parts, at);
    starts[parts] = at;
    int radix = 10;
    if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
      radix = 16;
      at += 2;
      if (at == text.size() || digitValue(text[at], radix) < 0) {
        return faultAt(Fault::noHexDigits, parts, starts[parts]);
      }
    } else if (text[at] == '0') {
      radix = 8;
    }
    const Digits digits = readDigits(text, at, radix);
    numbers[parts++] = digits.value;
    at = digits.end;
    if (at == text.size() || isCBlank(text[at])) break;
    if (text[at] != '.') return badDigit(parts - 1, radix, text[at], at);
    if (digits.value > 255) return aboveLimit(parts - 1, 255, starts[parts - 1]);
    ++at;
  }
  return assemble(numbers, starts, parts);
}

SpelledQuad readUrlHost(std::string_view text) noexcept {
  // One pass finds the first byte that is not plain: with none, the host is
  // read in place; a byte that no host holds before any escape or character
  // above ASCII is the fault; else the host is decoded first.
  const auto* stop = std::find_if(text.begin(), text.end(),
                                  [](char c) { return kNotPlain[static_cast<unsigned char>(c)]; });
  if (stop == text.end()) return readAsciiHost(text);
  if (*stop != '%' && static_cast<unsigned char>(*stop) < 0x80) {
    return notInHost(*stop, static_cast<std::size_t>(stop - text.begin()));
  }
  DecodedHost host;
  const SpelledQuad decoded = decodeHost(text, host);
  if (!decoded.ok()) return decoded;
  SpelledQuad reading = readAsciiHost(std::string_view(host.bytes.data(), host.size));
  if (!reading.ok()) {
    reading.position = reading.position < host.size ? host.from[reading.position] : text.size();
  }
  return reading;
}

SpelledQuad readSpelled(std::string_view text, Spelling spelling) noexcept {
  switch (spelling) {
    case Spelling::strict:
      return readStrictQuad(text);
    case Spelling::lenient:
      return readLenientQuad(text);
    case Spelling::inetAton:
      return readInetAton(text);
    case Spelling::url:
      return readUrlHost(text);
  }
  return readStrictQuad(text);
}

std::string describeFault(const SpelledQuad& reading) {
  const std::string part = "part " + std::to_string(reading.part + 1);
  switch (reading.fault) {
    case Fault::none:
      break;
    case Fault::emptyText:
      return std::string(kEmptyTextFault);
    case Fault::emptyPart:
      return part + " is empty";
    case Fault::noDigit:
      return part + " does not start with a digit";
    case Fault::noHexDigits:
      return part + " has no digits after 0x";
    case Fault::badDigit: {
      const std::string bad = quoteText(std::string_view(&reading.bad, 1));
      if (reading.radix == 8) {
        return part + " has " + bad + ", which is not an octal digit (a leading 0 means octal)";
      }
      return part + " has " + bad + ", which is not a " +
             (reading.radix == 16 ? "hex" : "decimal") + " digit";
    }
    case Fault::tooManyParts:
      if (reading.parts == 0) return "more than 4 parts";
      return std::to_string(reading.parts) + " parts, at most 4";
    case Fault::aboveLimit:
      return part + " " + aboveFault(reading.limit);
    case Fault::notEndingInNumber:
      return "the last part is not a number, so a URL reads a domain name";
    case Fault::notInHost:
      if (static_cast<unsigned char>(reading.bad) >= 0x80) {
        return "the text has a character that a URL does not map to an IPv4 host";
      }
      return "the text has " + quoteText(std::string_view(&reading.bad, 1)) +
             ", which a URL host cannot hold";
    case Fault::partCount:
      return std::to_string(reading.parts) + (reading.parts == 1 ? " part" : " parts") +
             ", 4 needed";
    case Fault::notDecimal:
      return part + " is not a decimal number";
    case Fault::leadingZero:
      return part + " has a leading zero";
    case Fault::notAnInteger:
      return part + " is not an integer";
    case Fault::negative:
      return part + " is negative";
    case Fault::hostTooLong:
      return "the host is over " + std::to_string(kMaxDecodedHost) + " bytes once decoded";
  }
  return {};
}

}  // namespace quarvel::internal
