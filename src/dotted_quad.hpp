// Dotted quads as 32-bit values: the one reader and writer that the text
// API, the value API and the calculator share. Reading has two rungs: the
// ordinary quad (four parts of one to three decimal digits) in registers,
// then four parts of any spelling of the integer-text rule (plain ASCII
// parts in one pass, any other through the integer-text scanner); a text
// that neither takes is the caller's to refuse. Writing gives the canonical
// text: four decimal numbers 0 to 255 without leading zeros.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <quarvel/internal/canonical.hpp>

namespace quarvel::internal {

// forEachPart calls visit on every '.'-separated part of text, empty parts
// included, left to right. A visit that returns bool stops the walk with
// false; forEachPart then returns false.
template <class Visit>
bool forEachPart(std::string_view text, Visit&& visit) {
  const auto call = [&visit](std::string_view part) {
    if constexpr (std::is_void_v<decltype(visit(part))>) {
      visit(part);
      return true;
    } else {
      return static_cast<bool>(visit(part));
    }
  };
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) return call(text.substr(start));
    if (!call(text.substr(start, dot - start))) return false;
    start = dot + 1;
  }
}

// partCount returns the number of '.'-separated parts of text (one more
// than its dots).
[[nodiscard]] inline std::size_t partCount(std::string_view text) noexcept {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1;
}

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

[[nodiscard]] inline std::uint64_t loadWord(const char* at, std::size_t length) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, length);
  return word;
}

// loadQuadBytes reads the text as two overlapping fixed-size loads, never
// past its end, and shifts the overlap away.
[[nodiscard]] inline QuadBytes loadQuadBytes(const char* text, std::size_t size) noexcept {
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

// bytesEqualTo sets the top bit of every byte that is c, and no other.
[[nodiscard]] constexpr std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char c) noexcept {
  const std::uint64_t x = word ^ everyByte(c);
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// dotBytes sets the top bit of every byte that is '.'.
[[nodiscard]] constexpr std::uint64_t dotBytes(std::uint64_t word) noexcept {
  return bytesEqualTo(word, '.');
}

// zeroBytes sets the top bit of every byte that is '0'.
[[nodiscard]] constexpr std::uint64_t zeroBytes(std::uint64_t word) noexcept {
  return bytesEqualTo(word, '0');
}

// digitBytes sets the top bit of every byte from '0' to '9'; every byte must
// be below 0x80, so that no addition carries into the next byte.
[[nodiscard]] constexpr std::uint64_t digitBytes(std::uint64_t word) noexcept {
  const std::uint64_t atLeastZero = word + everyByte(0x80 - '0');
  const std::uint64_t aboveNine = word + everyByte(0x80 - '9' - 1);
  return atLeastZero & ~aboveNine & kHighBits;
}

// hasThreeBits tells whether exactly three bits of word are set. The build
// targets baseline x86-64, where std::popcount is a call into libgcc; two
// clears of the lowest bit and a test are a few instructions.
[[nodiscard]] constexpr bool hasThreeBits(std::uint64_t word) noexcept {
  word &= word - 1;
  word &= word - 1;
  return word != 0 && (word & (word - 1)) == 0;
}

// hasThreeDots tells whether a loaded text has exactly three '.' bytes. The
// top bits that dotBytes sets in the low word, moved down by 7, and those of
// the high word never share a bit: one word holds a bit per dot.
[[nodiscard]] constexpr bool hasThreeDots(const QuadBytes& bytes) noexcept {
  return hasThreeBits((dotBytes(bytes.low) >> 7U) | dotBytes(bytes.high));
}

// parseOrdinaryQuadPacked is parseOrdinaryQuad as one word, the value in the
// low 32 bits and kOrdinary set for an ordinary quad (0 for any other text): an optional returned
// from a call is assembled in memory and read back at once, which stalls.
// kLeadingZero is set beside kOrdinary when a part of two or three digits
// starts with '0', which the value API's strict spelling refuses.
constexpr std::uint64_t kOrdinary = std::uint64_t{1} << 32U;
constexpr std::uint64_t kLeadingZero = std::uint64_t{1} << 33U;

// parseOrdinaryQuadPacked runs one of two kernels, chosen once per process:
// the SSSE3 one where the processor has it, else the portable one. Both
// give the same word for every text; the tests hold them so. The SSSE3 one
// reads the text in one 16-byte load, names its shape by a hash of where its
// dots are, and weighs the digits that shape's shuffle gathers: on one core
// it took the strict parse from 0.36 to 0.22 x inet_pton.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARVEL_SHUFFLE_KERNEL 1
#else
#define QUARVEL_SHUFFLE_KERNEL 0
#endif
// parseOrdinaryQuadScalar is the portable kernel, in 64-bit words.
[[nodiscard]] std::uint64_t parseOrdinaryQuadScalar(std::string_view text) noexcept;
// hasShuffleKernel tells whether this processor runs the SSSE3 kernel. It
// is inline, so that the choice costs each caller a load and a test, not a
// call that makes the kernel's call a second one. The processor's features
// are read once, by libgcc's constructor, before any of ours runs; were they
// ever read before that constructor, they would read as none, and the
// portable kernel gives the same words.
#if QUARVEL_SHUFFLE_KERNEL
[[nodiscard]] inline bool hasShuffleKernel() noexcept {
  return __builtin_cpu_supports("ssse3") != 0;
}
#else
[[nodiscard]] inline bool hasShuffleKernel() noexcept { return false; }
#endif
// parseOrdinaryQuadShuffle is the SSSE3 kernel; call it only where
// hasShuffleKernel() (without one it is the portable kernel).
[[nodiscard]] std::uint64_t parseOrdinaryQuadShuffle(std::string_view text) noexcept;

[[nodiscard]] inline std::uint64_t parseOrdinaryQuadPacked(std::string_view text) noexcept {
  return hasShuffleKernel() ? parseOrdinaryQuadShuffle(text) : parseOrdinaryQuadScalar(text);
}

// PackedPair holds parseOrdinaryQuadPacked of two texts.
struct PackedPair {
  std::uint64_t first;
  std::uint64_t second;
};

// parseOrdinaryQuadPairPacked is parseOrdinaryQuadPacked of both texts, with
// one choice of kernel and the kernel inline for each: the network
// operations read an address and a mask on every call. The pair functions
// of each kernel do the reading; call parseOrdinaryQuadPairShuffle only where
// hasShuffleKernel().
[[nodiscard]] PackedPair parseOrdinaryQuadPairShuffle(std::string_view first,
                                                      std::string_view second) noexcept;
[[nodiscard]] PackedPair parseOrdinaryQuadPairScalar(std::string_view first,
                                                     std::string_view second) noexcept;
[[nodiscard]] inline PackedPair parseOrdinaryQuadPairPacked(std::string_view first,
                                                            std::string_view second) noexcept {
  return hasShuffleKernel() ? parseOrdinaryQuadPairShuffle(first, second)
                            : parseOrdinaryQuadPairScalar(first, second);
}

// parseOrdinaryQuad returns the 32-bit value of an ordinary dotted quad:
// exactly four parts, each one to three decimal digits of value 0 to 255,
// nothing else. Any other text gives nullopt and is left to the next rung.
[[nodiscard]] inline std::optional<std::uint32_t> parseOrdinaryQuad(
    std::string_view text) noexcept {
  const std::uint64_t packed = parseOrdinaryQuadPacked(text);
  if ((packed & kOrdinary) == 0) return std::nullopt;
  return static_cast<std::uint32_t>(packed);
}

// parseCanonicalQuadPacked is parseOrdinaryQuadPacked for an ordinary quad
// none of whose parts has a leading zero (a lone "0" is fine): its value with
// kOrdinary set, or 0. It is the value API's strict spelling.
[[nodiscard]] inline std::uint64_t parseCanonicalQuadPacked(std::string_view text) noexcept {
  const std::uint64_t packed = parseOrdinaryQuadPacked(text);
  if ((packed & (kOrdinary | kLeadingZero)) != kOrdinary) return 0;
  return packed;
}

// TextEnd names a text by its end and size, for a reader that loads the 16
// bytes before the end in one load: those bytes, [end - 16, end), must all be
// readable, the text's own and, for a text shorter than 16, bytes before it
// in the same object. A CPython str's characters follow a header of 40 bytes
// or more (and end in a NUL), so every str's end qualifies.
struct TextEnd {
  const char* end;
  std::size_t size;
};

// parseCanonicalQuadsAtEnds writes parseCanonicalQuadPacked of each text to
// out[i] (out holds texts.size() words): the strict spelling's reading of
// many texts in one call, the kernel chosen once and inline in the loop,
// and no load that depends on where the text's page ends. The bytes before
// a text never change a reading. parseCanonicalQuadsAtEndsScalar is the
// portable kernel's; the tests hold the two equal.
// Example: with buffer = "xxxxxxxx10.0.0.1" (16 bytes, the text last),
// parseCanonicalQuadsAtEnds({{buffer + 16, 8}}, out) sets out[0] to
// kOrdinary | 0x0A000001.
void parseCanonicalQuadsAtEnds(std::span<const TextEnd> texts, std::uint64_t* out) noexcept;
void parseCanonicalQuadsAtEndsScalar(std::span<const TextEnd> texts, std::uint64_t* out) noexcept;

// OrdinaryRun is what xorOrdinaryRun read: how many addresses from the
// first, every one an ordinary quad, and the OR of their values XOR first.
struct OrdinaryRun {
  std::size_t read;
  std::uint32_t differing;
};

// xorOrdinaryRun reads addresses from the first while each is an ordinary
// quad, and stops at the first that is not (for the caller's general path)
// or once the top bit of differing is set (in blocks of 64, so possibly a
// few ordinary addresses later). It is summarize's loop, with the kernel
// inline in it; xorOrdinaryRunScalar runs the portable kernel.
[[nodiscard]] OrdinaryRun xorOrdinaryRun(std::span<const LogIp> addresses,
                                         std::uint32_t first) noexcept;
[[nodiscard]] OrdinaryRun xorOrdinaryRunScalar(std::span<const LogIp> addresses,
                                               std::uint32_t first) noexcept;

// unpacked turns a packed word (the value with kOrdinary set, or 0) into an
// optional where a caller wants one. It is inline, so that the word, not the
// optional, crosses the call: an optional returned from a call is assembled
// in memory and read back at once, which stalls.
[[nodiscard]] inline std::optional<std::uint32_t> unpacked(std::uint64_t packed) noexcept {
  if ((packed & kOrdinary) == 0) return std::nullopt;
  return static_cast<std::uint32_t>(packed);
}

// parseSmallPartsQuad returns the value of a text of exactly four parts that
// are each an integer from 0 to 255 in any spelling of the integer-text rule:
// the texts whose readOctets is exactly 32 bits. Any other text gives nullopt
// and goes the bit-string way, which raises its failures in their order.
// parseSmallPartsQuadPacked is the same as a packed word.
[[nodiscard]] std::uint64_t parseSmallPartsQuadPacked(std::string_view text) noexcept;
[[nodiscard]] inline std::optional<std::uint32_t> parseSmallPartsQuad(
    std::string_view text) noexcept {
  return unpacked(parseSmallPartsQuadPacked(text));
}

// parseSmallPartsQuad tries parsePlainPartsQuad, then the general reader.
// parsePlainPartsQuad reads, in one pass over the bytes, the texts of four
// parts that are each ASCII blanks around a decimal, 0x or 0o number of
// value at most 255, and gives nullopt for any other text, which may still
// be four small parts (parentheses, a sign, a Unicode blank): the general
// reader, part by part through the integer-text scanner, takes every text.
// The plain reader is the common case of zero-padded, hex and blank-padded
// texts, where the scanner's per-part calls cost most of the time.
[[nodiscard]] std::uint64_t parsePlainPartsQuadPacked(std::string_view text) noexcept;
// parsePlainPartsQuadPacked runs one of two paths, chosen once per process:
// the strip kernel where the processor has AVX-512 BW, VL and VBMI2, else
// the loop. The strip kernel compresses the blanks and leading zeros out of
// decimal parts and hands the rest to the SSSE3 kernel; any text it does not
// take goes to the loop, so both give the same word for every text (the
// tests hold them so). parsePlainPartsQuadStrip is to be called only where
// hasStripKernel() (without it, it is the loop).
[[nodiscard]] std::uint64_t parsePlainPartsQuadLoop(std::string_view text) noexcept;
[[nodiscard]] bool hasStripKernel() noexcept;
[[nodiscard]] std::uint64_t parsePlainPartsQuadStrip(std::string_view text) noexcept;
[[nodiscard]] inline std::optional<std::uint32_t> parsePlainPartsQuad(
    std::string_view text) noexcept {
  return unpacked(parsePlainPartsQuadPacked(text));
}
[[nodiscard]] std::optional<std::uint32_t> parseSmallPartsQuadGeneral(
    std::string_view text) noexcept;

// readQuadPacked returns, as parseOrdinaryQuadPacked's word (the value with
// kOrdinary set, or 0), the value of a text whose readOctets is exactly 32
// bits, through both rungs: the ordinary quad, then four small parts. It is
// the value API's lenient spelling.
[[nodiscard]] inline std::uint64_t readQuadPacked(std::string_view text) noexcept {
  const std::uint64_t packed = parseOrdinaryQuadPacked(text);
  if ((packed & kOrdinary) != 0) return packed & ~kLeadingZero;
  return parseSmallPartsQuadPacked(text);
}

// canonicalText returns the canonical text of a 32-bit value.
[[nodiscard]] inline std::string canonicalText(std::uint32_t value) {
  std::string text(15, '\0');
  storeCanonical(value, text);
  return text;
}

// writeCanonical writes the canonical text of value (7 to 15 characters, no
// terminating NUL) at out, which has room for 15, and returns its end; the
// room past the end may be overwritten.
char* writeCanonical(std::uint32_t value, char* out) noexcept;

}  // namespace quarvel::internal
