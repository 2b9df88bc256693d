// The text API's failures, raised from one place each so that every unit
// throws the same kind with the same message.
#pragma once

#include <quarvel/binary.hpp>

#include <string>

namespace quarvel::internal {

// throwInvalidBits raises "qasldkfasdf" (InvalidBits).
[[noreturn]] void throwInvalidBits();
// throwNotAnInteger raises "could not read the text as an integer" (NotAnInteger).
[[noreturn]] void throwNotAnInteger();
// throwNotAnAddress raises "stfu vek" (NotAnAddress).
[[noreturn]] void throwNotAnAddress();
// throwNotAMask raises "<text> NOT A SUBNETMASK VEK" (NotAMask).
[[noreturn]] void throwNotAMask(const std::string& text);

}  // namespace quarvel::internal
