// The text API's failures: the one definition of each message. (The value
// API's messages, which name the text and the fault, are in value_messages.cpp.)
#include "errors.hpp"

#include <string_view>

namespace quarvel::internal {
namespace {
constexpr std::string_view kNotAnIntegerMessage = "could not read the text as an integer";
constexpr std::string_view kNotAMaskSuffix = " NOT A SUBNETMASK VEK";
}  // namespace

void throwInvalidBits() { throw Error(Error::Kind::InvalidBits, "qasldkfasdf"); }

void throwOutOfRange() { throw Error(Error::Kind::OutOfRange, "qwer"); }

void throwNotAnInteger() {
  throw Error(Error::Kind::NotAnInteger, std::string(kNotAnIntegerMessage));
}

void throwNotAnAddress() { throw Error(Error::Kind::NotAnAddress, "stfu vek"); }

void throwNotAMask(const std::string& text) {
  std::string message;
  message.reserve(text.size() + kNotAMaskSuffix.size());
  message += text;
  message += kNotAMaskSuffix;
  throw Error(Error::Kind::NotAMask, std::move(message));
}

}  // namespace quarvel::internal
