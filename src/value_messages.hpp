// Messages of the value API. Every failure names the text it refuses and the
// fault, as `not an IPv4 address: "1.2.3.256" (part 4 is above 255)`; the
// text is quoted with control bytes and invalid UTF-8 escaped, and a very
// long text is cut so that a message stays a line.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/ipv4.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel::internal {

// quoteText returns text in double quotes: '"' and '\' escaped with '\',
// control bytes as \n, \t, \r or \xNN, bytes that are not valid UTF-8 as
// \xNN, valid UTF-8 kept. A text over kQuotedBytes bytes keeps its start and
// says how long it was: "1.2.3.4444..." (5000 bytes).
// quoteForMessage (error.hpp) is the one place that quotes; this is its
// name inside the library.
inline constexpr std::size_t kQuotedBytes = 100;
[[nodiscard]] inline std::string quoteText(std::string_view text) { return quoteForMessage(text); }

// What each refusal says a text is not, one wording each.
inline constexpr std::string_view kNotAnIpv4Address = "not an IPv4 address";
inline constexpr std::string_view kNotANetmask = "not a netmask";
inline constexpr std::string_view kNotAPrefixLength = "not a prefix length";
inline constexpr std::string_view kNotACidrBlock = "not a CIDR block";
inline constexpr std::string_view kNotAnInterval = "not an address interval";

inline constexpr std::string_view kNotAPrefixMask = "not a prefix mask";
inline constexpr std::string_view kNotASubnetLength = "not a subnet length";

// Faults that more than one reader finds.
inline constexpr std::string_view kEmptyTextFault = "the text is empty";
inline constexpr std::string_view kNotContiguousFault = "its ones are not contiguous";
inline constexpr std::string_view kNoSlashFault = "no \"/\" and length after the address";
inline constexpr std::string_view kNoDashFault = "no \"-\" between two addresses";
// aboveFault returns "is above <limit>".
[[nodiscard]] std::string aboveFault(long long limit);

// message returns `<what>: <quoted text> (<fault>)`, the shape of every
// value-API message.
[[nodiscard]] std::string message(std::string_view what, std::string_view text,
                                  std::string_view fault);

// parseError returns the ParseError of kind whose message is message(what,
// text, fault), found at byte position of text.
[[nodiscard]] ParseError parseError(Error::Kind kind, std::string_view what, std::string_view text,
                                    std::string_view fault, std::size_t position);

// lengthError returns the Error (NotAPrefix) for a prefix length off 0..limit
// given as a number: `not a prefix length: 33 (is above 32)`.
[[nodiscard]] Error lengthError(int length, int limit);

// reversedFault returns "<first> is above <last>", for an interval whose
// ends are the wrong way round (the texts are the ends' canonical texts).
[[nodiscard]] std::string reversedFault(std::string_view first, std::string_view last);

// hostBitsFault returns "host bits set; the block is <block>".
[[nodiscard]] std::string hostBitsFault(std::string_view block);

// lengthRangeError returns the Error (NotAPrefix) for a length outside the
// lengths a block has: `not a subnet length: 7 (10.0.0.0/8 has them from
// /8 to /32)`.
[[nodiscard]] Error lengthRangeError(std::string_view what, std::string_view block, int length,
                                     int low, int high);

// valueError returns the Error `<what>: <quoted text> (<fault>)`.
[[nodiscard]] Error valueError(Error::Kind kind, std::string_view what, std::string_view text,
                               std::string_view fault);

// addressError is valueError for a text that is not an IPv4 address.
[[nodiscard]] Error addressError(std::string_view text, std::string_view fault);

// ipv4Fault says why a text that the given spelling refuses is not an
// address, as `part 4 is above 255` (defined beside the address readers).
[[nodiscard]] std::string ipv4Fault(std::string_view text, Spelling spelling);

}  // namespace quarvel::internal
