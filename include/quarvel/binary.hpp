// quarvel/binary.hpp: bit strings.
//
// This header holds the bit-string value `Binary` (a text of '0' and '1',
// most significant bit first), its conversions to and from integers, octet
// padding, character-wise AND and OR, arithmetic through integers, and the
// library's integer type `Integer`. The error type is in error.hpp.
#pragma once

#include <quarvel/error.hpp>
#include <quarvel/internal/access.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/internal/integers.hpp>

#include <gmpxx.h>

#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarvel {

// Integer is the library's integer type: signed and of arbitrary precision.
using Integer = mpz_class;

// IntegerLike is what the generic conversions take: Integer, a GMP
// expression of it, or any type that std::integral admits. Under strict
// -std=c++20 (the library's own builds turn GNU extensions off) __int128 is
// not among them with libstdc++, and is with libc++; with -std=gnu++20 it is
// integral under both.
template <class T>
concept IntegerLike = std::integral<std::remove_cvref_t<T>> ||
    internal::IsMpzExpression<std::remove_cvref_t<T>>::value;

// Binary is a bit string: a text of '0' and '1', most significant bit first,
// kept exactly as made (0101 and 101 are different values). Equality and
// ordering compare the texts ("0101" < "1").
class Binary {
 public:
  // getBinary returns the bit string's text.
  [[nodiscard]] const std::string& getBinary() const noexcept { return text_; }

  friend bool operator==(const Binary&, const Binary&) = default;
  friend std::strong_ordering operator<=>(const Binary& a, const Binary& b) noexcept {
    return a.text_.compare(b.text_) <=> 0;
  }

 private:
  friend struct internal::BinaryAccess;
  explicit Binary(std::string text) noexcept : text_(std::move(text)) {}

  std::string text_;
};

// mkBinary returns the bit string whose text is exactly `text`; throws
// Error "qasldkfasdf" (InvalidBits) if it holds a character other than '0' or '1'.
// Example: mkBinary("0120") throws "qasldkfasdf".
[[nodiscard]] QUARVEL_API Binary mkBinary(std::string text);

// modifyBinary returns mkBinary of f applied to the text of b; a failure
// inside f reaches the caller unchanged.
// Example: modifyBinary(reversed, mkBinary("0011")).getBinary() == "1100".
template <class F>
requires std::invocable<F, const std::string&>
[[nodiscard]] Binary modifyBinary(F&& f, const Binary& b) {
  return mkBinary(std::string(std::invoke(std::forward<F>(f), b.getBinary())));
}

// showsPrec returns the text form `Binary {getBinary = "..."}`, in
// parentheses when precedence is 11 or more, followed by rest.
// Example: showsPrec(11, mkBinary("01"), " tail") == "(Binary {getBinary = \"01\"}) tail".
[[nodiscard]] QUARVEL_API std::string showsPrec(int precedence, const Binary& b,
                                                std::string_view rest = {});
// show returns the text form at precedence 0.
// Example: show(mkBinary("0101")) == "Binary {getBinary = \"0101\"}".
[[nodiscard]] QUARVEL_API std::string show(const Binary& b);
// showList returns `[form,form,...]` followed by rest.
// Example: showList(std::vector{mkBinary("1")}, "x") == "[Binary {getBinary = \"1\"}]x".
[[nodiscard]] QUARVEL_API std::string showList(std::span<const Binary> values,
                                               std::string_view rest = {});
// operator<< writes show(b).
QUARVEL_API std::ostream& operator<<(std::ostream& out, const Binary& b);

// base2 returns the 64 powers of two 2^0 to 2^63 in T, ascending.
// Example: base2<std::uint64_t>()[10] == 1024.
template <class T = Integer>
[[nodiscard]] const std::array<T, 64>& base2() {
  if constexpr (std::integral<T>) {
    static_assert(std::numeric_limits<T>::digits >= 64, "base2<T> needs a T that holds 2^63");
  } else if constexpr (std::floating_point<T>) {
    static_assert(std::numeric_limits<T>::max_exponent > 64, "base2<T> needs a T that holds 2^63");
  }
  // Doubling stops at 2^63, so no entry past the table is ever formed.
  static const std::array<T, 64> table = [] {
    std::array<T, 64> powers{};
    powers[0] = T(1);
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * T(2);
    return powers;
  }();
  return table;
}

// toBinary returns n in binary digits padded on the left to whole octets
// (8 to 64 characters, 00000000 for zero); throws Error "qwer" (OutOfRange)
// if n is negative or 2^64 or more.
// Example: toBinary(256).getBinary() == "0000000100000000".
template <IntegerLike T>
[[nodiscard]] Binary toBinary(const T& n) {
  if constexpr (std::integral<std::remove_cvref_t<T>>) {
    return internal::bitsOf(internal::uint64Of(n));
  } else {
    return internal::bitsOf(Integer(n));
  }
}

// fromBinary returns the unsigned value of the first 64 characters of b
// (the empty text is 0); throws Error "qwer" for a built-in T that cannot
// hold the value.
// Example: fromBinary<int>(mkBinary("101")) == 5.
template <class T = Integer>
[[nodiscard]] T fromBinary(const Binary& b) {
  const std::uint64_t value = internal::valueOf(b);
  if constexpr (std::same_as<T, Integer>) {
    return internal::integerOf(value);
  } else if constexpr (std::integral<T>) {
    if constexpr (std::numeric_limits<T>::digits < 64) {
      if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        internal::throwOutOfRange();
      }
    }
    return static_cast<T>(value);
  } else {
    // Any other numeric type: the sum of the weights of the '1' characters.
    const auto& weights = base2<T>();
    T sum(0);
    for (int k = 0; k < 64; ++k) {
      if ((value >> k) & 1U) sum = sum + weights[static_cast<std::size_t>(k)];
    }
    return sum;
  }
}

// fixets returns text padded on the left with '0' to a multiple of 8
// characters; throws Error "qasldkfasdf" if text holds other than '0' and '1'.
// Example: fixets("101010101").getBinary() == "0000000101010101".
[[nodiscard]] QUARVEL_API Binary fixets(std::string_view text);
// antifixets returns text padded on the right with '0' to a multiple of 8
// characters; throws Error "qasldkfasdf" as fixets does.
// Example: antifixets("101010101").getBinary() == "1010101010000000".
[[nodiscard]] QUARVEL_API Binary antifixets(std::string_view text);

// octet returns the octets of toBinary(n), most significant first (1 to 8
// values of 8 characters); throws Error "qwer" as toBinary does.
// Example: octet(256) holds "00000001" and "00000000".
template <IntegerLike T>
[[nodiscard]] std::vector<Binary> octet(const T& n) {
  return internal::splitOctets(toBinary(n));
}

// andBits returns the character-wise AND of a and b, aligned at their first
// characters and as long as the shorter one. Also `a & b`.
// Example: andBits(mkBinary("11110000"), mkBinary("1111")).getBinary() == "1111".
[[nodiscard]] QUARVEL_API Binary andBits(const Binary& a, const Binary& b);
// orBits returns the character-wise OR, aligned as andBits. Also `a | b`.
// Example: orBits(mkBinary("1100"), mkBinary("1010")).getBinary() == "1110".
[[nodiscard]] QUARVEL_API Binary orBits(const Binary& a, const Binary& b);
[[nodiscard]] inline Binary operator&(const Binary& a, const Binary& b) { return andBits(a, b); }
[[nodiscard]] inline Binary operator|(const Binary& a, const Binary& b) { return orBits(a, b); }

// binop returns toBinary(op(fromBinary<T>(a), fromBinary<T>(b))), calling op
// once; throws Error "qwer" if the result is out of range. A failure inside
// op reaches the caller unchanged. op computes in T's own arithmetic, so a
// built-in T may overflow inside op; Integer never does.
// Example: binop(std::multiplies<>(), sixteen, sixteen) == mkBinary("0000000100000000").
template <class T = Integer, class Op>
[[nodiscard]] Binary binop(Op&& op, const Binary& a, const Binary& b) {
  const T x = fromBinary<T>(a);
  const T y = fromBinary<T>(b);
  return toBinary(std::invoke(std::forward<Op>(op), x, y));
}

// plusBits returns toBinary of the sum of the values of a and b; throws
// Error "qwer" if the sum is 2^64 or more. Also `a + b`.
// Example: plusBits(mkBinary("1"), mkBinary("1")).getBinary() == "00000010".
[[nodiscard]] QUARVEL_API Binary plusBits(const Binary& a, const Binary& b);
// minusBits returns toBinary of value(a) - value(b); throws Error "qwer" if
// the difference is negative. Also `a - b`.
// Example: minusBits(mkBinary("00000101"), mkBinary("00000011")).getBinary() == "00000010".
[[nodiscard]] QUARVEL_API Binary minusBits(const Binary& a, const Binary& b);
[[nodiscard]] inline Binary operator+(const Binary& a, const Binary& b) { return plusBits(a, b); }
[[nodiscard]] inline Binary operator-(const Binary& a, const Binary& b) { return minusBits(a, b); }

// addInt returns toBinary(n + value(b)); throws Error "qwer" if n is
// negative or 2^64 or more (even where the sum would fit), or if the sum is.
// Example: addInt(-1, mkBinary("1")) throws "qwer".
template <IntegerLike T>
[[nodiscard]] Binary addInt(const T& n, const Binary& b) {
  if constexpr (std::integral<std::remove_cvref_t<T>>) {
    return internal::addChecked(internal::uint64Of(n), b);
  } else {
    return internal::addChecked(internal::checkedUint64(Integer(n)), b);
  }
}

// addOne returns addInt(1, b); throws Error "qwer" if value(b) is 2^64 - 1.
// Example: addOne(mkBinary("11111111")).getBinary() == "0000000100000000".
[[nodiscard]] QUARVEL_API Binary addOne(const Binary& b);

}  // namespace quarvel

template <>
struct std::hash<quarvel::Binary> {
  std::size_t operator()(const quarvel::Binary& b) const noexcept {
    return std::hash<std::string>{}(b.getBinary());
  }
};
