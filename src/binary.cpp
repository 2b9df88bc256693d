// Bit strings: their checks, paddings, character-wise AND and OR, and the
// arithmetic in 64 bits that the conversions and sums share.
#include <quarvel/binary.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <ostream>

#include "binary_internal.hpp"
#include "errors.hpp"
#include "text_form.hpp"

namespace quarvel {
namespace internal {

// Checks, pads, combines and adds texts of '0' and '1'. A caller's text must pass isBitString
// before BinaryAccess wraps it, while texts built here from known bits skip that scan. Sums and
// differences go through valueOf to a 64-bit number and back through bitsOf, so their results are
// whole octets whatever the operands' lengths; andBits and orBits stay on the characters. An empty
// text passes the check and counts as zero.
bool isBitString(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}

void appendBits(std::string& out, std::uint64_t value) {
  const int digits = value == 0 ? 1 : static_cast<int>(std::bit_width(value));
  // Rounds up to whole octets: 256 has 9 digits, (9 + 7) / 8 * 8 is 16, and the text is
  // 0000000100000000.
  const int width = (digits + 7) / 8 * 8;
  for (int k = width - 1; k >= 0; --k) out += ((value >> k) & 1U) != 0 ? '1' : '0';
}

Binary bitsOf(std::uint64_t value) {
  std::string text;
  text.reserve(64);
  appendBits(text, value);
  return BinaryAccess::trusted(std::move(text));
}

Binary bitsOf(const Integer& value) { return bitsOf(checkedUint64(value)); }

std::uint64_t valueOf(const Binary& bits) noexcept {
  // Only the first 64 characters carry weight; the rest is never read.
  const std::string& text = bits.getBinary();
  const std::size_t used = std::min<std::size_t>(text.size(), 64);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < used; ++i) value = (value << 1U) | (text[i] == '1' ? 1U : 0U);
  return value;
}

std::uint64_t checkedUint64(const Integer& value) {
  // The sign needs its own test because mpz_sizeinbase ignores it. In base 2 the size is exact:
  // 2^64 has 65 digits and is refused.
  if (sgn(value) < 0 || mpz_sizeinbase(value.get_mpz_t(), 2) > 64) throwOutOfRange();
  if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t)) {
    return mpz_get_ui(value.get_mpz_t());
  } else {
    // mpz_export writes nothing for zero, so the result must start at 0.
    std::uint64_t result = 0;
    mpz_export(&result, nullptr, -1, sizeof result, 0, 0, value.get_mpz_t());
    return result;
  }
}

Integer integerOf(std::uint64_t value) {
  Integer result;
  if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t)) {
    mpz_set_ui(result.get_mpz_t(), static_cast<unsigned long>(value));
  } else {
    mpz_import(result.get_mpz_t(), 1, -1, sizeof value, 0, 0, &value);
  }
  return result;
}

std::vector<Binary> splitOctets(const Binary& bits) {
  const std::string& text = bits.getBinary();
  std::vector<Binary> octets;
  octets.reserve(text.size() / 8);
  // substr stops at the end of the text, so 12 characters give pieces of 8 and 4.
  for (std::size_t at = 0; at < text.size(); at += 8) {
    octets.push_back(BinaryAccess::trusted(text.substr(at, 8)));
  }
  return octets;
}

Binary addChecked(std::uint64_t n, const Binary& bits) {
  const std::uint64_t value = valueOf(bits);
  // Compares before adding, as n + value would wrap around to a small number.
  if (value > std::numeric_limits<std::uint64_t>::max() - n) throwOutOfRange();
  return bitsOf(n + value);
}

}  // namespace internal

namespace {

// The outer remainder turns 8 into 0 for a length that is already whole: 3 gives 5, 8 gives 0.
std::size_t octetPadding(std::size_t length) { return (8 - length % 8) % 8; }

template <class Rule>
Binary combine(const Binary& a, const Binary& b, Rule rule) {
  const std::string& x = a.getBinary();
  const std::string& y = b.getBinary();
  // Characters pair up from the left and the longer text's tail is dropped: 1100 AND 101 is 100.
  const std::size_t length = std::min(x.size(), y.size());
  std::string text(length, '0');
  for (std::size_t i = 0; i < length; ++i) text[i] = rule(x[i] == '1', y[i] == '1') ? '1' : '0';
  return internal::BinaryAccess::trusted(std::move(text));
}

}  // namespace

Binary mkBinary(std::string text) {
  if (!internal::isBitString(text)) internal::throwInvalidBits();
  return internal::BinaryAccess::trusted(std::move(text));
}

std::string showsPrec(int precedence, const Binary& b, std::string_view rest) {
  const bool parenthesised = precedence >= 11;
  std::string out;
  // 25 is the fixed text: 21 characters before the bits, 2 after them and 2 parentheses.
  out.reserve(b.getBinary().size() + rest.size() + 25);
  if (parenthesised) out += '(';
  out += "Binary {getBinary = \"";
  out += b.getBinary();
  out += "\"}";
  if (parenthesised) out += ')';
  out += rest;
  return out;
}

std::string show(const Binary& b) { return showsPrec(0, b); }

std::string showList(std::span<const Binary> values, std::string_view rest) {
  return internal::listForm(values, rest);
}

std::ostream& operator<<(std::ostream& out, const Binary& b) { return out << show(b); }

Binary fixets(std::string_view text) {
  if (!internal::isBitString(text)) internal::throwInvalidBits();
  // Zeros in front keep the number: 101 becomes 00000101, still 5.
  std::string padded(octetPadding(text.size()), '0');
  padded += text;
  return internal::BinaryAccess::trusted(std::move(padded));
}

Binary antifixets(std::string_view text) {
  if (!internal::isBitString(text)) internal::throwInvalidBits();
  std::string padded(text);
  // Zeros behind keep the leading bits in place but change the number: 101 becomes 10100000, which
  // is 160.
  padded.append(octetPadding(text.size()), '0');
  return internal::BinaryAccess::trusted(std::move(padded));
}

Binary andBits(const Binary& a, const Binary& b) {
  return combine(a, b, [](bool x, bool y) { return x && y; });
}

Binary orBits(const Binary& a, const Binary& b) {
  return combine(a, b, [](bool x, bool y) { return x || y; });
}

Binary plusBits(const Binary& a, const Binary& b) {
  return internal::addChecked(internal::valueOf(a), b);
}

Binary minusBits(const Binary& a, const Binary& b) {
  const std::uint64_t x = internal::valueOf(a);
  const std::uint64_t y = internal::valueOf(b);
  // Unsigned subtraction would wrap below zero. Equal operands pass and give one octet of zeros.
  if (x < y) internal::throwOutOfRange();
  return internal::bitsOf(x - y);
}

// A carry can add an octet: 11111111 becomes 0000000100000000, while 64 ones are out of range.
Binary addOne(const Binary& b) { return internal::addChecked(1, b); }

}  // namespace quarvel
