// Netmasks and prefix lengths: the conversions, and the readers of both
// texts. Each reader decides in one pass without allocating; only a fault
// builds its message, in the words of value_messages.
#include <quarvel/mask.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

#include "characters.hpp"
#include "mask_internal.hpp"
#include "spellings.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace internal {
namespace {

// isBlank is isspace in the C locale: the blanks a pasted number carries.
[[nodiscard]] constexpr bool isBlank(char c) noexcept {
  // Tab, line feed, vertical tab, form feed and carriage return are consecutive codes, so one
  // range covers them.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// bad and limit keep their defaults here; the two faults whose messages use them set them
// afterwards.
[[nodiscard]] LengthReading lengthFault(LengthReading::Fault fault, std::size_t position) noexcept {
  LengthReading reading;
  reading.fault = fault;
  reading.position = position;
  return reading;
}

}  // namespace

LengthReading readPrefixLength(std::string_view text, int limit, bool leadingZeros) noexcept {
  using Fault = LengthReading::Fault;
  if (text.empty()) return lengthFault(Fault::emptyText, 0);
  if (isBlank(text[0])) return lengthFault(Fault::leadingBlank, 0);
  if (text[0] == '-' || text[0] == '+') return lengthFault(Fault::sign, 0);
  // Saturating just above the largest limit keeps a long text linear.
  constexpr int kSaturated = 1000;
  int value = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!isDecimalDigit(c)) {
      // Decides between two faults at the first non-digit: "24 " has a trailing blank at 2, while
      // "24 5" has a bad digit, the blank, at 2. Both ways return, so this inner scan runs at most
      // once.
      std::size_t blanks = at;
      while (blanks < text.size() && isBlank(text[blanks])) ++blanks;
      if (at != 0 && blanks == text.size()) return lengthFault(Fault::trailingBlank, at);
      LengthReading reading = lengthFault(Fault::badDigit, at);
      reading.bad = c;
      return reading;
    }
    // value never exceeds 1000 before the multiplication, so the int can't overflow however long
    // the text is. limit must stay below 1000, or larger numbers would pass as 1000.
    value = std::min(value * 10 + (c - '0'), kSaturated);
  }
  // Tested only after every character proved to be a digit, so "0x" is a bad digit. A lone "0" is
  // a valid length.
  if (!leadingZeros && text.size() > 1 && text[0] == '0') {
    return lengthFault(Fault::leadingZero, 0);
  }
  if (value > limit) {
    LengthReading reading = lengthFault(Fault::aboveLimit, 0);
    reading.limit = limit;
    return reading;
  }
  LengthReading reading;
  reading.value = value;
  return reading;
}

std::string describeLengthFault(const LengthReading& reading) {
  using Fault = LengthReading::Fault;
  switch (reading.fault) {
    case Fault::none:
      break;
    case Fault::emptyText:
      return std::string(kEmptyTextFault);
    case Fault::leadingBlank:
      return "has a leading blank";
    case Fault::sign:
      return "has a sign";
    case Fault::badDigit:
      return "has " + quoteText(std::string_view(&reading.bad, 1)) +
             ", which is not a decimal digit";
    case Fault::trailingBlank:
      return "has a trailing blank";
    case Fault::leadingZero:
      return "has a leading zero";
    case Fault::aboveLimit:
      return aboveFault(reading.limit);
  }
  // Reached only for a reading without a fault, which has nothing to describe.
  return {};
}

}  // namespace internal

Ipv4 maskOf(int length) {
  if (length < 0 || length > kIpv4Bits) throw internal::lengthError(length, kIpv4Bits);
  // Length 0 needs its own case, because shifting a 32-bit value by 32 is undefined. Length 24
  // shifts by 8 and gives 0xFFFFFF00.
  return Ipv4(length == 0 ? 0U : ~std::uint32_t{0} << static_cast<unsigned>(kIpv4Bits - length));
}

std::optional<int> prefixLength(Ipv4 mask) noexcept {
  return internal::contiguousLength(mask.value());
}

ParseResult<Ipv4> parseNetmaskResult(std::string_view text, Spelling spelling, MaskShape shape) {
  const std::optional<Ipv4> mask = tryParseIpv4(text, spelling);
  if (!mask) {
    // The address's own fault, from the general reader of its spelling.
    const internal::SpelledQuad reading = internal::readSpelled(text, spelling);
    return internal::parseError(Error::Kind::NotAMask, internal::kNotANetmask, text,
                                internal::describeFault(reading), reading.position);
  }
  if (shape == MaskShape::contiguous && !prefixLength(*mask)) {
    return internal::parseError(Error::Kind::NotAMask, internal::kNotANetmask, text,
                                internal::kNotContiguousFault, 0);
  }
  return *mask;
}

Ipv4 parseNetmask(std::string_view text, Spelling spelling, MaskShape shape) {
  return parseNetmaskResult(text, spelling, shape).value();
}

ParseResult<int> parsePrefixLengthResult(std::string_view text, int maxLength) {
  // leadingZeros is left at false, so "024" is refused here.
  const internal::LengthReading reading = internal::readPrefixLength(text, maxLength);
  if (reading.ok()) return reading.value;
  return internal::parseError(Error::Kind::NotAPrefix, internal::kNotAPrefixLength, text,
                              internal::describeLengthFault(reading), reading.position);
}

int parsePrefixLength(std::string_view text, int maxLength) {
  return parsePrefixLengthResult(text, maxLength).value();
}

}  // namespace quarvel
