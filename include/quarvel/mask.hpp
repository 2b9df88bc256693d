// quarvel/mask.hpp: netmasks and prefix lengths.
//
// A netmask is an address whose ones come first ("255.255.255.0"); its
// prefix length is the count of those ones (24). This header turns one into
// the other and reads both from text, with messages that name the text and
// the fault: `not a prefix length: "024" (has a leading zero)`.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/ipv4.hpp>

#include <optional>
#include <string_view>

namespace quarvel {

// kIpv4Bits and kIpv6Bits are the longest prefix lengths of each family.
inline constexpr int kIpv4Bits = 32;
inline constexpr int kIpv6Bits = 128;

// maskOf returns the netmask of a prefix length: its first length bits set.
// Throws Error (NotAPrefix) for a length below 0 or above 32.
// Example: maskOf(24) == Ipv4(255, 255, 255, 0).
[[nodiscard]] QUARVEL_API Ipv4 maskOf(int length);

// prefixLength returns the number of leading ones of a contiguous mask (ones,
// then only zeros), or nullopt for any other address.
// Example: prefixLength(Ipv4(255, 255, 0, 0)) == 16; prefixLength(Ipv4(255, 0, 255, 0)) is empty.
[[nodiscard]] QUARVEL_API std::optional<int> prefixLength(Ipv4 mask) noexcept;

// parseNetmaskResult returns the contiguous netmask that text spells (the
// address read in spelling), or the fault: the address's own, or that its
// ones are not contiguous. Kind NotAMask. Allocates only for a fault.
// Example: parseNetmaskResult("255.0.255.0").error().message ==
//   R"(not a netmask: "255.0.255.0" (its ones are not contiguous))".
[[nodiscard]] QUARVEL_API ParseResult<Ipv4> parseNetmaskResult(
    std::string_view text, Spelling spelling = Spelling::strict);
// parseNetmask is parseNetmaskResult that throws the fault as an Error.
// Example: parseNetmask("255.255.255.0") == Ipv4(255, 255, 255, 0).
[[nodiscard]] QUARVEL_API Ipv4 parseNetmask(std::string_view text,
                                            Spelling spelling = Spelling::strict);

// parsePrefixLengthResult returns the prefix length text spells: decimal
// digits, no leading zero ("0" alone is fine), no sign, no blanks, 0 to
// maxLength (kIpv4Bits or kIpv6Bits), or the fault, kind NotAPrefix: `"024"
// (has a leading zero)`, `"24 " (has a trailing blank)`, `"-1" (has a sign)`,
// `"33" (is above 32)`. Allocates only for a fault.
// Example: *parsePrefixLengthResult("24") == 24.
[[nodiscard]] QUARVEL_API ParseResult<int> parsePrefixLengthResult(std::string_view text,
                                                                   int maxLength = kIpv4Bits);
// parsePrefixLength is parsePrefixLengthResult that throws the fault as an Error.
// Example: parsePrefixLength("64", kIpv6Bits) == 64.
[[nodiscard]] QUARVEL_API int parsePrefixLength(std::string_view text, int maxLength = kIpv4Bits);

}  // namespace quarvel
