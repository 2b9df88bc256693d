// The canonical text of a 32-bit address, rendered in registers: what
// AddressRange's iterator inlines for every address it yields, and what the
// library's units render with. Not part of the public API.
#pragma once

#include <quarvel/internal/access.hpp>
#include <quarvel/ip.hpp>

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace quarvel::internal {

// OctetText is the decimal text of an octet, one to three digits.
struct OctetText {
  std::array<char, 3> digits{};
  std::size_t length = 0;
};

// The tables are constexpr without inline: each unit has its own copy of
// what it uses, and no table becomes a symbol of the shared library.
constexpr std::array<OctetText, 256> kOctetTexts = [] {
  std::array<OctetText, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    OctetText& entry = table[value];
    if (value >= 100) {
      entry.digits = {static_cast<char>('0' + value / 100),
                      static_cast<char>('0' + value / 10 % 10),
                      static_cast<char>('0' + value % 10)};
      entry.length = 3;
    } else if (value >= 10) {
      entry.digits = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10),
                      '\0'};
      entry.length = 2;
    } else {
      entry.digits = {static_cast<char>('0' + value), '\0', '\0'};
      entry.length = 1;
    }
  }
  return table;
}();

// packedOctet returns an octet's text (with a dot after it if asked) in the
// low half of a word, first character lowest, and its length in bits in the
// high half: the shift that puts the next text after it.
[[nodiscard]] constexpr std::uint64_t packedOctet(unsigned value, bool dot) {
  const OctetText& entry = kOctetTexts[value];
  std::uint64_t text = 0;
  for (std::size_t k = 0; k < entry.length; ++k) {
    text |= std::uint64_t{static_cast<unsigned char>(entry.digits[k])} << (8 * k);
  }
  std::size_t length = entry.length;
  if (dot) text |= std::uint64_t{'.'} << (8 * length++);
  return text | (std::uint64_t{8 * length} << 32U);
}

[[nodiscard]] constexpr std::array<std::uint64_t, 256> packedOctets(bool dot) {
  std::array<std::uint64_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) table[value] = packedOctet(value, dot);
  return table;
}
// kDottedOctets holds "0." to "255.", for the first three octets;
// kLastOctets "0" to "255".
constexpr std::array<std::uint64_t, 256> kDottedOctets = packedOctets(true);
constexpr std::array<std::uint64_t, 256> kLastOctets = packedOctets(false);

// PackedText holds a text of at most 15 bytes as the 16 bytes of two words in
// memory order (`low` first): the text, zeros after it, and its length in
// byte 15. Two words come back from a call in registers, where a buffer and
// a separate length would go through memory.
struct PackedText {
  std::uint64_t low;
  std::uint64_t high;

  // Byte 15 sits at the top of `high` on a little-endian machine.
  static constexpr unsigned kLengthShift = std::endian::native == std::endian::little ? 56 : 0;
  static constexpr std::uint64_t kLengthByte = std::uint64_t{0xFF} << kLengthShift;

  [[nodiscard]] std::size_t length() const noexcept {
    return static_cast<std::size_t>((high & kLengthByte) >> kLengthShift);
  }
  // textHigh returns `high` with the length byte cleared: bytes 8 to 14 of
  // the text and its zeros.
  [[nodiscard]] std::uint64_t textHigh() const noexcept { return high & ~kLengthByte; }
};

// canonicalPacked renders value in registers, without touching memory. It is
// inline because the iteration of a range renders every prefix through it.
// Built in two registers and stored once, with the ordinary-quad reader in
// words, it took the /8 iteration from 7.3-8.7 ns to 4.1-4.2 ns per address
// (commit e78c4a9); a store of the octets one by one, read back at once,
// stalls on store forwarding.
[[nodiscard]] inline PackedText canonicalPacked(std::uint32_t value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // "a.b." takes at most 8 bytes and "c.d" at most 7: each half is built in
    // a register and the two are spliced.
    const std::uint64_t a = kDottedOctets[value >> 24U];
    const std::uint64_t b = kDottedOctets[(value >> 16U) & 0xFFU];
    const std::uint64_t c = kDottedOctets[(value >> 8U) & 0xFFU];
    const std::uint64_t d = kLastOctets[value & 0xFFU];
    constexpr std::uint64_t kText = 0xFFFFFFFFU;
    const std::uint64_t first = (a & kText) | ((b & kText) << (a >> 32U));   // "a.b."
    const std::uint64_t firstBits = (a >> 32U) + (b >> 32U);                 // 32 to 64
    const std::uint64_t second = (c & kText) | ((d & kText) << (c >> 32U));  // "c.d"
    // The second half starts at byte firstBits / 8: split it over the two
    // words (in two shifts, as one shift by 64 is undefined).
    const std::uint64_t low = first | ((second << (firstBits - 8)) << 8U);
    const std::uint64_t high = second >> (64 - firstBits);
    const std::uint64_t length = (firstBits + (c >> 32U) + (d >> 32U)) / 8;
    return {low, high | (length << PackedText::kLengthShift)};
  } else {
    std::array<char, 16> bytes{};
    char* at = bytes.data();
    for (unsigned shift = 24;; shift -= 8) {
      const OctetText& entry = kOctetTexts[(value >> shift) & 0xFFU];
      std::memcpy(at, entry.digits.data(), entry.length);
      at += entry.length;
      if (shift == 0) break;
      *at++ = '.';
    }
    bytes[15] = static_cast<char>(at - bytes.data());
    PackedText out{};
    std::memcpy(&out.low, bytes.data(), sizeof out.low);
    std::memcpy(&out.high, bytes.data() + sizeof out.low, sizeof out.high);
    return out;
  }
}

// storeCanonical makes text, a string of 15 characters, the canonical text
// of value: the two words are stored straight into its small buffer (byte
// 15, the terminator of a 15-character text, stays zero), then it is cut.
// Every canonical LogIp and SubnetMask is made so, in place: a string built
// first and moved in made the /8 iteration 2.8 times as slow (median of
// three alternating A/B runs of the benchmark, one pinned core).
inline void storeCanonical(std::uint32_t value, std::string& text) noexcept {
  const PackedText packed = canonicalPacked(value);
  const std::uint64_t high = packed.textHigh();
  std::memcpy(text.data(), &packed.low, sizeof packed.low);
  std::memcpy(text.data() + sizeof packed.low, &high, sizeof high);
  // The mask tells the compiler it never grows; erase, unlike resize, cuts
  // without a test of the length.
  text.erase(packed.length() & 15U);
}

// QuadPrefix is "a.b.c." of an address, the text before its last octet, as
// the two words of a PackedText (the rest of them zeros) and its length.
struct QuadPrefix {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::size_t length = 0;
};

// prefixOf returns the prefix of value's canonical text: that of value with a
// last octet 0, less the '0'.
[[nodiscard]] inline QuadPrefix prefixOf(std::uint32_t value) noexcept {
  const PackedText text = canonicalPacked(value & ~std::uint32_t{0xFF});
  return {text.low, text.textHigh(), text.length() - 1};
}

// CanonicalAccess makes values in canonical text, inline.
struct CanonicalAccess {
  // addressAfter makes the address prefix + last octet. The octet's digits
  // are spliced into the prefix's two words in registers (the compiler hoists
  // the choice of word out of a /24's loop) and the string's buffer takes
  // them in two stores, after the length: a separate store of the digits
  // after the prefix, and resize's test of the length, cost about a tenth of
  // the /8 iteration (3.8 against 3.5 and 2.9 ns per address, alternating
  // runs on one loaded core).
  [[nodiscard]] static LogIp addressAfter(const QuadPrefix& prefix, unsigned last) {
    LogIp address(std::string(15, '\0'));
    char* const out = address.text_.data();
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t octet = kLastOctets[last & 0xFFU];
      const std::uint64_t digits = octet & 0xFFFFFFFFU;          // one to three bytes, zeros above
      const auto at = static_cast<unsigned>(8 * prefix.length);  // 48 to 96: the digits' first bit
      const bool inLow = at < 64;                                // a prefix of 6 or 7 bytes
      const std::uint64_t low = prefix.low | (inLow ? digits << (at & 63U) : 0);
      const std::uint64_t high =
          prefix.high | (inLow ? digits >> ((64 - at) & 63U) : digits << ((at - 64) & 63U));
      // Shrinking never reallocates: out stays the buffer, and the bytes past
      // the new length are the words' zeros. erase, unlike resize, cuts
      // without a test of the length, so the first length stored is dead.
      address.text_.erase((prefix.length + (octet >> 35U)) & 15U);
      std::memcpy(out, &low, sizeof low);
      std::memcpy(out + sizeof low, &high, sizeof high);
    } else {
      const OctetText& octet = kOctetTexts[last & 0xFFU];
      address.text_.resize((prefix.length + octet.length) & 15U);
      std::memcpy(out, &prefix.low, sizeof prefix.low);
      std::memcpy(out + sizeof prefix.low, &prefix.high, sizeof prefix.high);
      std::memcpy(out + (prefix.length & 15U), octet.digits.data(), octet.length);
      out[(prefix.length + octet.length) & 15U] = '\0';
    }
    return address;
  }
  [[nodiscard]] static LogIp address(std::uint32_t value) {
    LogIp address(std::string(15, '\0'));
    storeCanonical(value, address.text_);
    return address;
  }
  [[nodiscard]] static SubnetMask mask(std::uint32_t value) {
    SubnetMask mask(std::string(15, '\0'));
    storeCanonical(value, mask.text_);
    return mask;
  }
};

}  // namespace quarvel::internal

namespace quarvel::internal {

// AddressIterator walks a run of addresses (up to 2^32, one past the top)
// and yields each as a LogIp in canonical text, by value. It keeps the text
// before the last octet and renders it again only when the last octet wraps
// or the iterator jumps: a /8 renders 65,536 prefixes for 2^24 addresses.
class AddressIterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;
  using value_type = LogIp;
  using difference_type = std::int64_t;
  using reference = LogIp;

  AddressIterator() noexcept : AddressIterator(0) {}
  explicit AddressIterator(std::uint64_t n) noexcept
      : n_(n), prefix_(prefixOf(static_cast<std::uint32_t>(n))) {}

  [[nodiscard]] LogIp operator*() const {
    return CanonicalAccess::addressAfter(prefix_, static_cast<unsigned>(n_ & 0xFFU));
  }
  [[nodiscard]] LogIp operator[](difference_type n) const { return *(*this + n); }

  AddressIterator& operator++() noexcept {
    ++n_;
    if ((n_ & 0xFFU) == 0) prefix_ = prefixOf(static_cast<std::uint32_t>(n_));
    return *this;
  }
  AddressIterator operator++(int) noexcept {
    AddressIterator old = *this;
    ++*this;
    return old;
  }
  AddressIterator& operator--() noexcept {
    const bool wraps = (n_ & 0xFFU) == 0;
    --n_;
    if (wraps) prefix_ = prefixOf(static_cast<std::uint32_t>(n_));
    return *this;
  }
  AddressIterator operator--(int) noexcept {
    AddressIterator old = *this;
    --*this;
    return old;
  }
  AddressIterator& operator+=(difference_type n) noexcept {
    n_ += static_cast<std::uint64_t>(n);
    prefix_ = prefixOf(static_cast<std::uint32_t>(n_));
    return *this;
  }
  AddressIterator& operator-=(difference_type n) noexcept { return *this += -n; }
  [[nodiscard]] friend AddressIterator operator+(AddressIterator it, difference_type n) noexcept {
    return it += n;
  }
  [[nodiscard]] friend AddressIterator operator+(difference_type n, AddressIterator it) noexcept {
    return it += n;
  }
  [[nodiscard]] friend AddressIterator operator-(AddressIterator it, difference_type n) noexcept {
    return it -= n;
  }
  [[nodiscard]] friend difference_type operator-(const AddressIterator& a,
                                                 const AddressIterator& b) noexcept {
    return static_cast<difference_type>(a.n_) - static_cast<difference_type>(b.n_);
  }
  // The prefix follows from the number: only the numbers are compared.
  friend bool operator==(const AddressIterator& a, const AddressIterator& b) noexcept {
    return a.n_ == b.n_;
  }
  friend auto operator<=>(const AddressIterator& a, const AddressIterator& b) noexcept {
    return a.n_ <=> b.n_;
  }

 private:
  std::uint64_t n_;
  QuadPrefix prefix_;
};

}  // namespace quarvel::internal
