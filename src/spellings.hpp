// The general readers of the spellings that other software reads: glibc's
// inet_aton and the IPv4 host parser of URLs. Each reads a text in one pass
// and says either the value or the first fault from the left, from which the
// message is made. parseIpv4 tries the shared ordinary-quad reader first and
// comes here only for the texts it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::internal {

// SpelledQuad is the outcome of one reader: the value when fault is kNone,
// otherwise what is wrong and where.
struct SpelledQuad {
  enum class Fault : std::uint8_t {
    kNone,
    kEmptyText,
    kEmptyPart,          // part
    kNoDigit,            // part starts with something other than a digit
    kNoHexDigits,        // part is "0x" and nothing more
    kBadDigit,           // part holds `bad`, not a digit of `radix`
    kTooManyParts,       // parts, or 0 for "more than 4"
    kAboveLimit,         // part is above limit
    kNotEndingInNumber,  // a URL takes the text for a domain name
    kNotInHost,          // the text holds `bad`, which no URL host may hold
  };

  std::uint32_t value = 0;
  Fault fault = Fault::kNone;
  std::size_t part = 0;  // 0-based index of the faulty part
  std::size_t parts = 0;
  std::uint32_t limit = 0;
  int radix = 10;
  char bad = '\0';

  [[nodiscard]] bool ok() const noexcept { return fault == Fault::kNone; }
};

// readInetAton reads text as glibc's inet_aton does in the C locale: one to
// four parts, each decimal, 0x/0X hex or (leading 0) octal, the last filling
// the bytes left; the first blank (space, \t, \n, \v, \f, \r) after a number
// ends the address and whatever follows is ignored. The text counts up to
// its first NUL byte, as it would for a C caller.
[[nodiscard]] SpelledQuad readInetAton(std::string_view text) noexcept;

// readUrlHost reads text as a URL's host parser reads a host that has been
// percent-decoded and mapped to ASCII: one trailing dot dropped, then one to
// four parts, each decimal, 0x/0X hex (no digits reads 0) or octal, the last
// filling the bytes left. A text with a byte that no host may hold (control
// bytes, space, "#%/:<>?@[\]^|") is refused first; a text whose last part
// is not a number is a domain name to a URL, and a fault here.
[[nodiscard]] SpelledQuad readUrlHost(std::string_view text) noexcept;

// describeFault returns the fault of a refused reading, in the words of the
// messages: "part 2 is above 255", "more than 4 parts".
[[nodiscard]] std::string describeFault(const SpelledQuad& reading);

}  // namespace quarvel::internal
