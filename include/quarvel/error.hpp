// quarvel/error.hpp: the library's one error type.
//
// Both APIs fail by throwing `Error`; its kind tells the failures apart
// without comparing message texts. This header needs nothing but the
// standard library, so the value API's headers stay free of GMP.
#pragma once

#include <quarvel/internal/export.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quarvel {

// Error is the one failure the library raises; what() is its message text.
// Example: mkBinary("2") throws an Error whose kind() is Kind::InvalidBits.
class QUARVEL_API Error : public std::runtime_error {
 public:
  // Kind tells the failures apart without comparing message texts.
  enum class Kind {
    InvalidBits,   // "qasldkfasdf": a character other than '0' or '1'
    OutOfRange,    // "qwer": a number below 0 or of 2^64 or more
    NotAnAddress,  // "stfu vek": an address text without exactly four parts
    NotAMask,      // "<text> NOT A SUBNETMASK VEK": a mask text without four parts
    NotAnInteger,  // "could not read the text as an integer"
    // The value API's failures name the text and the fault, such as
    // `not an IPv4 address: "1.2.3.256" (part 4 is above 255)`; its address
    // failures are NotAnAddress as well.
    NotAPrefix,     // not a CIDR block or a prefix length
    NotAnInterval,  // not a first-last range of addresses
  };

  Error(Kind kind, std::string message)
      : std::runtime_error(message), kind_(kind), message_(std::move(message)) {}

  // kind returns which failure this is.
  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // message returns the whole message text. what() holds the same text but
  // stops at a NUL character, which a mask text quoted in the message may hold.
  [[nodiscard]] const std::string& message() const noexcept { return message_; }

 private:
  Kind kind_;
  std::string message_;
};

// ParseError is why a parser refused a text: the kind and message of the
// Error the throwing parser raises for it, and the byte offset in the text
// where the fault was found.
// Example: parseIpv4Result("1.2.3.256").error().position == 6.
struct ParseError {
  Error::Kind kind = Error::Kind::NotAnAddress;
  std::string message;
  std::size_t position = 0;

  // toError returns the Error the throwing parser raises for the same text.
  [[nodiscard]] Error toError() const { return {kind, message}; }
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// ParseResult is what a non-throwing parser returns: the value, or the
// ParseError. It allocates nothing when it holds the value.
// Example: if (auto r = parseIpv4Result(text)) use(*r); else log(r.error().message);
template <class T>
class ParseResult {
 public:
  // ParseResult returns a result holding value.
  ParseResult(T value) noexcept
      : state_(std::in_place_index<0>, value) {}  // NOLINT(google-explicit-constructor)
  // ParseResult returns a result holding error.
  ParseResult(ParseError error) noexcept  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(error)) {}

  // has_value tells whether the text was read; so does the bool conversion.
  [[nodiscard]] bool has_value() const noexcept { return state_.index() == 0; }
  [[nodiscard]] explicit operator bool() const noexcept { return has_value(); }
  // value returns the value; throws the Error of the fault if there is none.
  [[nodiscard]] const T& value() const {
    if (!has_value()) throw error().toError();
    return *std::get_if<0>(&state_);
  }
  // operator* returns the value; the result must hold one.
  [[nodiscard]] const T& operator*() const noexcept { return *std::get_if<0>(&state_); }
  [[nodiscard]] const T* operator->() const noexcept { return std::get_if<0>(&state_); }
  // error returns the fault; the result must hold one.
  [[nodiscard]] const ParseError& error() const noexcept { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, ParseError> state_;
};

// Quotes tells escapeTo whether '"' and '\' are escaped too, as a text
// inside double quotes needs.
enum class Quotes : bool { kept, escaped };
// Escaped is what escapeTo did: the bytes of the text it read and the bytes
// it wrote.
struct Escaped {
  std::size_t read = 0;
  std::size_t written = 0;
};
// escapeTo writes text at out as messages show it, in at most room bytes:
// valid UTF-8 and printable ASCII as they are, control bytes as \n, \t, \r
// or \xNN, bytes that are not valid UTF-8 as \xNN. It writes whole
// characters only and stops before the first that does not fit. Never
// allocates, never throws.
// Example: escapeTo("a\tb", out, 8, Quotes::kept) writes `a\tb` and returns {3, 4}.
QUARVEL_API Escaped escapeTo(std::string_view text, char* out, std::size_t room,
                             Quotes quotes) noexcept;

// quoteForMessage returns text as every message of the library and the
// calculator shows it: in double quotes, '"' and '\' escaped with '\',
// control bytes as \n, \t, \r or \xNN, bytes that are not valid UTF-8 as
// \xNN, as escapeTo writes it; a text over 100 bytes keeps its start and
// says how long it was. Never throws but for memory.
// Example: quoteForMessage("a\"b\n") == R"("a\"b\n")".
[[nodiscard]] QUARVEL_API std::string quoteForMessage(std::string_view text);

}  // namespace quarvel
