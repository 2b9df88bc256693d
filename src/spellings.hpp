// The general readers of every spelling: strict, lenient, glibc's inet_aton
// and the IPv4 host parser of URLs. Each reads a text in one pass and says
// either the value or the first fault from the left and where it is, from
// which the message is made. parseIpv4 tries the shared dotted-quad kernels
// first and comes here only for the texts they leave: the readers here take
// exactly what the kernels take, with the same value.
#pragma once

#include <quarvel/ipv4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel::internal {

// SpelledQuad is the outcome of one reader: the value when fault is none,
// otherwise what is wrong and where. Kept to 32 bytes: the readers return
// one per part.
struct SpelledQuad {
  enum class Fault : std::uint8_t {
    none,
    emptyText,
    emptyPart,          // part
    noDigit,            // part starts with something other than a digit
    noHexDigits,        // part is "0x" and nothing more
    badDigit,           // part holds `bad`, not a digit of `radix`
    tooManyParts,       // parts, or 0 for "more than 4"
    aboveLimit,         // part is above limit
    notEndingInNumber,  // a URL takes the text for a domain name
    notInHost,          // the text holds `bad`, which no URL host may hold
    partCount,          // parts, where 4 are needed
    notDecimal,         // part holds something other than decimal digits
    leadingZero,        // part has a leading zero
    notAnInteger,       // part is not an integer of the text API's rule
    negative,           // part is below zero
    hostTooLong,        // the host is over kMaxDecodedHost bytes once decoded
  };

  std::uint32_t value = 0;
  std::uint32_t limit = 0;
  std::size_t position = 0;  // byte offset of the fault in the text
  std::size_t parts = 0;
  Fault fault = Fault::none;
  std::uint8_t part = 0;  // 0-based index of the faulty part
  std::uint8_t radix = 10;
  char bad = '\0';

  [[nodiscard]] bool ok() const noexcept { return fault == Fault::none; }
};

// readStrictQuad reads four parts of one to three decimal digits, each 0 to
// 255, without a leading zero (a lone "0" is fine): the strict spelling.
[[nodiscard]] SpelledQuad readStrictQuad(std::string_view text) noexcept;

// readLenientQuad reads four parts, each an integer of the text API's rule
// from 0 to 255: the lenient spelling.
[[nodiscard]] SpelledQuad readLenientQuad(std::string_view text) noexcept;

// readInetAton reads text as glibc's inet_aton does in the C locale: one to
// four parts, each decimal, 0x/0X hex or (leading 0) octal, the last filling
// the bytes left; the first blank (space, \t, \n, \v, \f, \r) after a number
// ends the address and whatever follows is ignored. The text counts up to
// its first NUL byte, as it would for a C caller.
[[nodiscard]] SpelledQuad readInetAton(std::string_view text) noexcept;

// kMaxDecodedHost is the longest host, once percent-decoded and mapped,
// that readUrlHost decodes; a host without escapes or non-ASCII bytes is
// read in place, whatever its length.
inline constexpr std::size_t kMaxDecodedHost = 1024;

// readUrlHost reads text as a URL's host parser reads a host: percent-decoded,
// then the IDNA mapping's ASCII cases (see mapHostCharacter), then one
// trailing dot dropped, then one to four parts, each decimal, 0x/0X hex (no
// digits reads 0) or octal, the last filling the bytes left. A host with a
// byte that no host may hold (control bytes, space, "#%/:<>?@[\]^|"), or a
// code point the mapping here does not take to ASCII, is refused first; a
// host whose last part is not a number is a domain name to a URL, and a
// fault here.
[[nodiscard]] SpelledQuad readUrlHost(std::string_view text) noexcept;

// readSpelled is the general reader of spelling.
[[nodiscard]] SpelledQuad readSpelled(std::string_view text, Spelling spelling) noexcept;

// describeFault returns the fault of a refused reading, in the words of the
// messages: "part 2 is above 255", "more than 4 parts".
[[nodiscard]] std::string describeFault(const SpelledQuad& reading);

}  // namespace quarvel::internal
