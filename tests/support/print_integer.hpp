// Lets GoogleTest print an Integer, and the GMP expressions that stand for
// one, in decimal in failed expectations, without GMP's stream operator:
// libgmpxx holds that operator compiled for one standard library only
// (Debian's for libstdc++), so a libc++ build cannot link it.
#pragma once

#include <quarvel/binary.hpp>

#include <ostream>

template <class Expression>
void PrintTo(const __gmp_expr<mpz_t, Expression>& value, std::ostream* out) {
  *out << quarvel::Integer(value).get_str();
}
