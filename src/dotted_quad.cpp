// The dotted-quad core: ordinary quads read with word-wide byte tests,
// four small parts of any spelling read through the integer-text scanner,
// and canonical texts written from per-octet words (the renderer itself is
// inline in dotted_quad.hpp).
#include "dotted_quad.hpp"

#include "integer_text.hpp"

namespace quarvel::internal {
namespace {

// Byte-parallel classification of a short text, for parseOrdinaryQuad.
constexpr std::uint64_t kHighBits = 0x8080808080808080U;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FU;

[[nodiscard]] constexpr std::uint64_t everyByte(unsigned char c) noexcept {
  return 0x0101010101010101U * c;
}

// QuadBytes holds a text of 7 to 15 bytes in memory order, zeros after it.
struct QuadBytes {
  std::uint64_t low;
  std::uint64_t high;
};

[[nodiscard]] std::uint64_t loadWord(const char* at, std::size_t length) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, length);
  return word;
}

// loadQuadBytes reads the text as two overlapping fixed-size loads, never
// past its end, and shifts the overlap away.
[[nodiscard]] QuadBytes loadQuadBytes(const char* text, std::size_t size) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (size == 7) return {loadWord(text, 4) | (loadWord(text + 3, 4) << 24U), 0};
    const std::uint64_t tail = loadWord(text + size - 8, 8);
    // Bytes 8 and on are the top 16 - size bytes of tail; two shifts, as one
    // by 64 (size 8) is undefined.
    return {loadWord(text, 8), (tail >> (8 * (15 - size))) >> 8U};
  } else {
    std::array<char, 16> bytes{};
    std::memcpy(bytes.data(), text, size);
    QuadBytes out{};
    std::memcpy(&out.low, bytes.data(), 8);
    std::memcpy(&out.high, bytes.data() + 8, 8);
    return out;
  }
}

// dotBytes sets the top bit of every byte that is '.'.
[[nodiscard]] constexpr std::uint64_t dotBytes(std::uint64_t word) noexcept {
  const std::uint64_t x = word ^ everyByte('.');
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// digitBytes sets the top bit of every byte from '0' to '9'; every byte must
// be below 0x80, so that no addition carries into the next byte.
[[nodiscard]] constexpr std::uint64_t digitBytes(std::uint64_t word) noexcept {
  const std::uint64_t atLeastZero = word + everyByte(0x80 - '0');
  const std::uint64_t aboveNine = word + everyByte(0x80 - '9' - 1);
  return atLeastZero & ~aboveNine & kHighBits;
}

// byteMask gathers the top bit of each byte, in memory order, into bits 0 to 7.
[[nodiscard]] unsigned byteMask(std::uint64_t topBits) noexcept {
  std::uint64_t mask = 0;
  if constexpr (std::endian::native == std::endian::little) {
    mask = (topBits * 0x0002040810204081U) >> 56U;
  } else {
    for (unsigned k = 0; k < 8; ++k) mask |= ((topBits >> (8 * (7 - k) + 7)) & 1U) << k;
  }
  return static_cast<unsigned>(mask);
}

}  // namespace

// parseOrdinaryQuadPacked classifies all bytes of the text at once with
// word-wide tests and returns one word. On ordinary quads it is 6.0 to 6.9
// times as fast as parseSmallPartsQuad, the rung below it, on the same texts
// (1024 random quads, CPU time, three runs pinned to one core).
std::uint64_t parseOrdinaryQuadPacked(std::string_view text) noexcept {
  // Four parts of one to three digits and three dots take 7 to 15 bytes.
  const std::size_t size = text.size();
  if (size < 7 || size > 15) return 0;
  // Classify all bytes at once, then read the four parts independently: a
  // part-by-part scan is a chain of dependent loads and branches on digit
  // counts that vary from address to address.
  const QuadBytes bytes = loadQuadBytes(text.data(), size);
  if (((bytes.low | bytes.high) & kHighBits) != 0) return 0;  // not ASCII
  const unsigned dots = byteMask(dotBytes(bytes.low)) | (byteMask(dotBytes(bytes.high)) << 8U);
  const unsigned digits =
      byteMask(digitBytes(bytes.low)) | (byteMask(digitBytes(bytes.high)) << 8U);
  // Every byte of the text is a digit or a dot (the zeros past it are neither).
  if ((dots | digits) != (1U << size) - 1) return 0;
  // Exactly three dots, at ends[0..2]; the text's end closes the last part.
  std::array<std::size_t, 4> ends{};
  unsigned rest = dots;
  for (std::size_t k = 0; k < 3; ++k) {
    ends[k] = static_cast<std::size_t>(std::countr_zero(rest));  // 32 once none is left
    rest &= rest - 1;
  }
  if (rest != 0) return 0;
  ends[3] = size;
  std::uint32_t value = 0;
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    const std::size_t length = end - start;  // wraps to a huge value if a dot is missing
    if (length - 1 > 2) return 0;
    // Missing leading digits count as zero. The byte is read whatever the
    // length, at an index kept inside the part, so that the choice is a
    // select rather than a branch.
    const auto digitAt = [&](std::size_t back) -> unsigned {
      const auto digit = static_cast<unsigned>(text[end - 1 - std::min(back, length - 1)] - '0');
      return length > back ? digit : 0U;
    };
    const unsigned number = digitAt(2) * 100 + digitAt(1) * 10 + digitAt(0);
    if (number > 255) return 0;
    value = (value << 8U) | number;
    start = end + 1;
  }
  return kOrdinary | value;
}

std::optional<std::uint32_t> parseSmallPartsQuad(std::string_view text) noexcept {
  std::uint32_t value = 0;
  int parts = 0;
  const bool small = forEachPart(text, [&](std::string_view part) {
    if (++parts > 4) return false;
    const PackedInteger read = readIntegerPacked(part);
    if (read.status != PackedInteger::kValue || read.magnitude > 255) return false;
    value = (value << 8U) | static_cast<std::uint32_t>(read.magnitude);
    return true;
  });
  if (!small || parts != 4) return std::nullopt;
  return value;
}

char* writeCanonical(std::uint32_t value, char* out) noexcept {
  const PackedText text = canonicalPacked(value);
  std::array<char, 16> bytes{};
  std::memcpy(bytes.data(), &text.low, sizeof text.low);
  std::memcpy(bytes.data() + sizeof text.low, &text.high, sizeof text.high);
  std::memcpy(out, bytes.data(), text.length());
  return out + text.length();
}

}  // namespace quarvel::internal
