// quarvel/ipv4.hpp: an IPv4 address as its 32-bit value.
//
// This header holds `Ipv4`, an address in four bytes with numeric order, the
// spellings in which a text may be read as one, and parsing and formatting.
// It needs nothing of the text API: the bridges to `LogIp` and `SubnetMask`
// are in ip.hpp, on the text API's side. Where the text API
// keeps every text exactly as written, an `Ipv4` is just the number: two
// equal addresses are equal however they were spelled.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/internal/export.hpp>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>  // declares std::hash, with its integer specializations
#include <string>
#include <string_view>

namespace quarvel {

// Ipv4 is an IPv4 address as its 32-bit value, most significant byte first
// in the dotted text: Ipv4(192, 168, 1, 1).value() is 0xC0A80101. Trivially
// copyable, ordered as numbers.
class QUARVEL_API Ipv4 {
 public:
  // Ipv4 returns 0.0.0.0.
  constexpr Ipv4() noexcept = default;
  // Ipv4 returns the address whose value is value.
  constexpr explicit Ipv4(std::uint32_t value) noexcept : value_(value) {}
  // Ipv4 returns the address a.b.c.d.
  constexpr Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) noexcept
      : value_((std::uint32_t{a} << 24U) | (std::uint32_t{b} << 16U) | (std::uint32_t{c} << 8U) |
               std::uint32_t{d}) {}

  // value returns the address as a number.
  [[nodiscard]] constexpr std::uint32_t value() const noexcept { return value_; }
  // octets returns the four bytes of the dotted text, leftmost first.
  [[nodiscard]] constexpr std::array<std::uint8_t, 4> octets() const noexcept {
    return {static_cast<std::uint8_t>(value_ >> 24U), static_cast<std::uint8_t>(value_ >> 16U),
            static_cast<std::uint8_t>(value_ >> 8U), static_cast<std::uint8_t>(value_)};
  }

  friend constexpr bool operator==(Ipv4, Ipv4) noexcept = default;
  friend constexpr auto operator<=>(Ipv4, Ipv4) noexcept = default;

 private:
  std::uint32_t value_ = 0;
};

// Spelling says which texts a parser takes as an address.
enum class Spelling {
  // strict: four parts of one to three decimal digits, each 0 to 255, no
  // leading zero (a lone "0" is fine), nothing else. The default.
  strict,
  // lenient: four parts, each an integer of the text API's rule (blanks,
  // parentheses, 0x hex, 0o octal; leading zeros are decimal), each 0 to 255:
  // exactly the texts whose readLogIp is 32 bits.
  lenient,
  // inetAton: what glibc's inet_aton takes, with its address: one to four
  // parts, the last filling the bytes left ("127.1" is 127.0.0.1), each
  // decimal, 0x hex or octal after a leading 0 ("010" is 8); the first blank
  // after a number ends the address and the rest is ignored ("1.2.3.4 junk"
  // is 1.2.3.4), as is everything from a NUL byte on.
  inetAton,
  // url: what a URL's host parser (browsers, Node's URL) reads as an IPv4
  // host. The text is the host as written in a URL: it is percent-decoded
  // ("%31%32%37.1" is 127.0.0.1), then mapped as IDNA maps the characters an
  // address may hold (ASCII case, fullwidth digits, letters and dots, the
  // ideographic full stops, superscript, subscript, circled and mathematical
  // digits; invisible characters such as U+00AD dropped), then read in the
  // inetAton forms without blanks, one trailing dot allowed, "0x" alone read
  // as 0. Bytes no URL host holds (control bytes, space, "#%/:<>?@[\]^|"
  // once decoded), other characters above ASCII, and a text whose last part
  // is not a number (a domain name to a URL) are refused. (A URL parser
  // drops tabs and newlines from the whole URL before it reads the host;
  // this reader is handed the host and refuses them.)
  url,
};

// kSpellings lists every spelling, in the order of the enum.
inline constexpr std::array<Spelling, 4> kSpellings = {Spelling::strict, Spelling::lenient,
                                                       Spelling::inetAton, Spelling::url};
// spellingName returns the spelling's name as in code: "strict", "lenient",
// "inetAton" or "url".
[[nodiscard]] QUARVEL_API std::string_view spellingName(Spelling spelling) noexcept;

// parseIpv4 returns the address text spells. Throws Error (NotAnAddress)
// naming the text and the fault, such as
// `not an IPv4 address: "1.2.3" (3 parts, 4 needed)`.
// Example: parseIpv4("192.168.1.1") == Ipv4(192, 168, 1, 1).
[[nodiscard]] QUARVEL_API Ipv4 parseIpv4(std::string_view text,
                                         Spelling spelling = Spelling::strict);
// parseIpv4Result returns the address text spells, or the ParseError that
// parseIpv4 throws as an Error: kind NotAnAddress, the message, and the byte
// offset of the fault. Allocates only for a refusal.
// Example: parseIpv4Result("1.2.3.256").error().position == 6.
[[nodiscard]] QUARVEL_API ParseResult<Ipv4> parseIpv4Result(std::string_view text,
                                                            Spelling spelling = Spelling::strict);
// tryParseIpv4 returns the address text spells, or nullopt where parseIpv4
// throws.
// Example: tryParseIpv4("010.1.1.1") == std::nullopt.
[[nodiscard]] QUARVEL_API std::optional<Ipv4> tryParseIpv4(
    std::string_view text, Spelling spelling = Spelling::strict) noexcept;

// Reading is how one spelling reads a text: the address, or the message
// parseIpv4 throws for it.
struct Reading {
  std::optional<Ipv4> address;
  std::string refusal;  // empty when address holds
};

// Readings is how every spelling reads one text.
struct QUARVEL_API Readings {
  std::string text;
  std::array<Reading, kSpellings.size()> bySpelling;  // in the order of kSpellings

  // operator[] returns the reading of one spelling.
  [[nodiscard]] const Reading& operator[](Spelling spelling) const noexcept {
    return bySpelling[static_cast<std::size_t>(spelling)];
  }
  // ambiguous tells whether the spellings that take the text give more than
  // one address between them.
  [[nodiscard]] bool ambiguous() const noexcept;
  // canonical tells whether the text is the canonical text of its address:
  // the strict spelling takes it.
  [[nodiscard]] bool canonical() const noexcept;
  // refused tells whether no spelling takes the text.
  [[nodiscard]] bool refused() const noexcept;
};

// explain returns how every spelling reads text. Never fails but for memory.
// Example: explain("010.1.1.1")[Spelling::inetAton].address == Ipv4(8, 1, 1, 1).
[[nodiscard]] QUARVEL_API Readings explain(std::string_view text);
// describeAmbiguity returns a line naming how the library's lenient reading
// and the others differ, for a warning, or the empty text when the readings
// are not ambiguous:
// `"010.1.1.1" is 10.1.1.1 here, but 8.1.1.1 for inet_aton and URL parsers`.
[[nodiscard]] QUARVEL_API std::string describeAmbiguity(const Readings& readings);

// kMaxIpv4Text is the longest text formatTo writes: "255.255.255.255".
inline constexpr std::size_t kMaxIpv4Text = 15;
// formatTo writes the canonical text of address (7 to 15 characters, no
// terminating NUL) at out, which must have room for kMaxIpv4Text, and
// returns the end of the text; the room past the end may be overwritten.
// Example: formatTo(Ipv4(255, 255, 255, 255), buffer) == buffer + 15.
QUARVEL_API char* formatTo(Ipv4 address, char* out) noexcept;
// toString returns the canonical text of address.
// Example: toString(Ipv4(10, 0, 0, 1)) == "10.0.0.1".
[[nodiscard]] QUARVEL_API std::string toString(Ipv4 address);
// operator<< writes the canonical text of address.
QUARVEL_API std::ostream& operator<<(std::ostream& out, Ipv4 address);

}  // namespace quarvel

template <>
struct std::hash<quarvel::Ipv4> {
  std::size_t operator()(quarvel::Ipv4 address) const noexcept {
    return std::hash<std::uint32_t>{}(address.value());
  }
};
