// quarvel/error.hpp: the library's one error type.
//
// Both APIs fail by throwing `Error`; its kind tells the failures apart
// without comparing message texts. This header needs nothing but the
// standard library, so the value API's headers stay free of GMP.
#pragma once

#include <quarvel/internal/export.hpp>

#include <stdexcept>
#include <string>
#include <utility>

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

}  // namespace quarvel
