// The decimal text of an address count.
#include <quarvel/count.hpp>

#include <algorithm>
#include <array>
#include <ostream>

namespace quarvel {

// Writes a count in decimal by taking digits off a 128-bit value, last one first, then reversing
// them.
std::string toString(AddressCount count) {
  // A full count is 2^128, one more than the 128-bit value can hold, so its text is fixed.
  if (count.isFull()) return "340282366920938463463374607431768211456";
  internal::Uint128 value = (internal::Uint128{count.high()} << 64U) | count.low();
  std::array<char, 40> digits{};  // 2^128 - 1 has 39 digits
  std::size_t size = 0;
  do {
    digits[size++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(size));
  return {digits.data(), size};
}

std::ostream& operator<<(std::ostream& out, AddressCount count) { return out << toString(count); }

}  // namespace quarvel
