// Messages of the value API. Every failure names the text it refuses and the
// fault, as `not an IPv4 address: "1.2.3.256" (part 4 is above 255)`; the
// text is quoted with control bytes and invalid UTF-8 escaped, and a very
// long text is cut so that a message stays a line.
#pragma once

#include <quarvel/binary.hpp>
#include <quarvel/ipv4.hpp>

#include <string>
#include <string_view>

namespace quarvel::internal {

// quoteText returns text in double quotes: '"' and '\' escaped with '\',
// control bytes as \n, \t, \r or \xNN, bytes that are not valid UTF-8 as
// \xNN, valid UTF-8 kept. A text over kQuotedBytes bytes keeps its start and
// says how long it was: "1.2.3.4444..." (5000 bytes).
inline constexpr std::size_t kQuotedBytes = 100;
[[nodiscard]] std::string quoteText(std::string_view text);

// valueError returns the Error `<what>: <quoted text> (<fault>)`.
[[nodiscard]] Error valueError(Error::Kind kind, std::string_view what, std::string_view text,
                               std::string_view fault);

// addressError is valueError for a text that is not an IPv4 address.
[[nodiscard]] Error addressError(std::string_view text, std::string_view fault);

// ipv4Fault says why a text that the given spelling refuses is not an
// address, as `part 4 is above 255` (defined beside the address readers).
[[nodiscard]] std::string ipv4Fault(std::string_view text, Spelling spelling);

}  // namespace quarvel::internal
