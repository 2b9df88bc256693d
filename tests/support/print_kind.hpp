// Lets GoogleTest print an Error::Kind by name in failed expectations.
#pragma once

#include <quarvel/binary.hpp>

#include <ostream>

namespace quarvel {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in Error's
// namespace; Failure's stream operator calls it too.
inline void PrintTo(Error::Kind kind, std::ostream* out) {
  // There is no default label, so compilers that check enum switches can report an unhandled kind.
  switch (kind) {
    case Error::Kind::InvalidBits:
      *out << "InvalidBits";
      return;
    case Error::Kind::OutOfRange:
      *out << "OutOfRange";
      return;
    case Error::Kind::NotAnAddress:
      *out << "NotAnAddress";
      return;
    case Error::Kind::NotAMask:
      *out << "NotAMask";
      return;
    case Error::Kind::NotAnInteger:
      *out << "NotAnInteger";
      return;
    case Error::Kind::NotAPrefix:
      *out << "NotAPrefix";
      return;
    case Error::Kind::NotAnInterval:
      *out << "NotAnInterval";
      // A break here would also print "unknown kind" after the name.
      return;
  }
  *out << "unknown kind";
}

}  // namespace quarvel
