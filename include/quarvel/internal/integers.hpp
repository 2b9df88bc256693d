// What the generic conversions of binary.hpp need from the library: the
// test that a type is a GMP expression, and the 64-bit steps that every
// integer argument is reduced to. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <quarvel/internal/export.hpp>

#include <gmpxx.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace quarvel {

class Binary;

namespace internal {

template <class T>
struct IsMpzExpression : std::false_type {};
template <class U>
struct IsMpzExpression<__gmp_expr<mpz_t, U>> : std::true_type {};

[[noreturn]] QUARVEL_API void throwOutOfRange();
QUARVEL_API Binary bitsOf(std::uint64_t value);
QUARVEL_API Binary bitsOf(const mpz_class& value);
QUARVEL_API std::uint64_t valueOf(const Binary& bits) noexcept;
QUARVEL_API std::uint64_t checkedUint64(const mpz_class& value);
QUARVEL_API mpz_class integerOf(std::uint64_t value);
QUARVEL_API std::vector<Binary> splitOctets(const Binary& bits);
QUARVEL_API Binary addChecked(std::uint64_t n, const Binary& bits);

// uint64Of returns n as a 64-bit number; throws Error "qwer" if n is negative
// or 2^64 or more. It takes every type std::integral admits, __int128 where
// the standard library counts it (see IntegerLike).
template <std::integral U>
[[nodiscard]] std::uint64_t uint64Of(U n) {
  if constexpr (std::is_signed_v<U>) {
    if (n < 0) throwOutOfRange();
  }
  if constexpr (std::numeric_limits<U>::digits > 64) {
    if (n > static_cast<U>(std::numeric_limits<std::uint64_t>::max())) throwOutOfRange();
  }
  return static_cast<std::uint64_t>(n);
}

}  // namespace internal
}  // namespace quarvel
