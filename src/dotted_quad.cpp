// The dotted-quad core: ordinary quads read with word-wide byte tests,
// four small parts of any spelling read through the integer-text scanner,
// and canonical texts written from per-octet words (the renderer itself is
// inline in dotted_quad.hpp).
#include "dotted_quad.hpp"

#include "integer_text.hpp"

#if QUARVEL_SHUFFLE_KERNEL
#include <immintrin.h>
#endif

namespace quarvel::internal {
namespace {

// byteMask gathers the top bit of each byte, in memory order, into bits 0 to 7.
[[nodiscard, gnu::always_inline]] inline unsigned byteMask(std::uint64_t topBits) noexcept {
  std::uint64_t mask = 0;
  if constexpr (std::endian::native == std::endian::little) {
    mask = (topBits * 0x0002040810204081U) >> 56U;
  } else {
    for (unsigned k = 0; k < 8; ++k) mask |= ((topBits >> (8 * (7 - k) + 7)) & 1U) << k;
  }
  return static_cast<unsigned>(mask);
}

// QuadShape is what the byte classification tells of a text of 7 to 15
// bytes: whether it is four parts of one to three digits, and where each
// part ends.
struct QuadShape {
  QuadBytes bytes;
  std::array<unsigned, 4> ends;  // one past each part's last digit
  bool ordinary;
  std::uint64_t leadingZero;  // kLeadingZero if a part of two or three digits starts with '0'
};

// ByteClasses holds one bit per byte of the text, bit k for byte k.
struct ByteClasses {
  unsigned dots;
  unsigned digits;
  unsigned zeros;  // '0' bytes
};

// shapeOf folds every test of the shape into one flag, so that the only
// branch taken on an ordinary quad does not depend on its digit counts.
[[nodiscard, gnu::always_inline]] inline QuadShape shapeOf(const QuadBytes& bytes, std::size_t size,
                                                           const ByteClasses& classes) noexcept {
  QuadShape shape{bytes, {}, false, 0};
  const unsigned dots = classes.dots;
  const unsigned digits = classes.digits;
  const auto width = static_cast<unsigned>(size);
  // Every byte of the text is a digit or a dot (the zeros past it are
  // neither); three dots, none first, last or beside another, and no run of
  // four digits: four parts of one to three digits.
  const unsigned strayBytes = (dots | digits) ^ ((1U << width) - 1);
  const unsigned misplacedDots = dots & (1U | (1U << (width - 1)) | (dots >> 1U));
  const unsigned longRuns = digits & (digits >> 1U) & (digits >> 2U) & (digits >> 3U);
  unsigned rest = dots;
  for (std::size_t k = 0; k < 3; ++k) {
    shape.ends[k] = static_cast<unsigned>(std::countr_zero(rest));  // 32 once none is left
    rest &= rest - 1;
  }
  // Exactly three dots: a third one was found (below bit 16), none is left.
  const unsigned dotCountFault = rest | (shape.ends[2] >> 4U);
  shape.ordinary = (strayBytes | misplacedDots | longRuns | dotCountFault) == 0;
  shape.ends[3] = width;
  const unsigned partStarts = 1U | (dots << 1U);
  shape.leadingZero = (classes.zeros & partStarts & (digits >> 1U)) != 0 ? kLeadingZero : 0;
  return shape;
}

// readShape classifies all bytes at once with word-wide tests.
[[nodiscard, gnu::always_inline]] inline QuadShape readShape(const char* text,
                                                             std::size_t size) noexcept {
  const QuadBytes bytes = loadQuadBytes(text, size);
  // digitBytes needs ASCII; a byte above 0x7F counts as neither digit nor dot.
  const unsigned ascii =
      ~byteMask((bytes.low & kHighBits)) & ~(byteMask(bytes.high & kHighBits) << 8U);
  const ByteClasses classes{
      byteMask(dotBytes(bytes.low)) | (byteMask(dotBytes(bytes.high)) << 8U),
      (byteMask(digitBytes(bytes.low)) | (byteMask(digitBytes(bytes.high)) << 8U)) & ascii,
      byteMask(zeroBytes(bytes.low)) | (byteMask(zeroBytes(bytes.high)) << 8U)};
  return shapeOf(bytes, size, classes);
}

// endingAt returns the eight bytes of the text that end at byte end (1 to
// 15), byte end - 1 on top; bytes before the text read as zero. Both halves
// are computed and one is kept by a mask: the choice is no branch, and
// every shift stays below 64 whatever end is.
[[nodiscard, gnu::always_inline]] inline std::uint64_t endingAt(const QuadBytes& bytes,
                                                                unsigned end) noexcept {
  const unsigned bits = 8 * end;
  const std::uint64_t fromLow = bytes.low << ((64 - bits) & 63U);
  const std::uint64_t fromHigh =
      (bytes.high << ((128 - bits) & 63U)) | (bytes.low >> ((bits - 64) & 63U));
  const std::uint64_t lowMask = std::uint64_t{0} - static_cast<std::uint64_t>(end <= 8);
  return (fromLow & lowMask) | (fromHigh & ~lowMask);
}

// scalarValue reads the four parts of an ordinary shape: each part's (up
// to) three digits are the top bytes of the word ending at it, the bytes of
// a shorter part's neighbour masked to zero rather than branched around.
// The result is packed as parseOrdinaryQuadPacked's, and 0 for a part above
// 255.
[[nodiscard, gnu::always_inline]] inline std::uint64_t scalarValue(
    const QuadShape& shape) noexcept {
  constexpr std::uint64_t kZeros = everyByte('0');  // '0' ^ '0' .. '9' ^ '0' are the digits
  const QuadBytes digits{shape.bytes.low ^ kZeros, shape.bytes.high ^ kZeros};
  std::uint32_t value = 0;
  std::uint32_t any = 0;  // the parts ORed: above 255 exactly when one part is
  unsigned start = 0;
  for (const unsigned end : shape.ends) {
    const unsigned length = end - start;  // 1 to 3 in an ordinary shape
    const std::uint64_t word =
        endingAt(digits, end) & (~std::uint64_t{0} << ((64 - 8 * length) & 63U));
    const auto part = static_cast<std::uint32_t>(((word >> 40U) & 0xFFU) * 100 +
                                                 ((word >> 48U) & 0xFFU) * 10 + (word >> 56U));
    any |= part;
    value = (value << 8U) | (part & 0xFFU);
    start = end + 1;
  }
  return any <= 255 ? kOrdinary | shape.leadingZero | value : 0;
}

#if QUARVEL_SHUFFLE_KERNEL
// The shape of a text of 7 to 15 bytes is its length and where its dots
// are: the key dots | 1 << length. The 81 shapes of an ordinary quad (part
// lengths 1 to 3) have 81 keys, and one multiply and shift sends them to 81
// distinct slots of 256 (the table's construction checks it). Each slot holds
// what its shape needs: the shuffle that gathers the digits, and the key
// and digit mask that a text must have to be of that shape; an empty slot
// matches no text, since every text's key has its length bit set.
constexpr std::uint32_t kShapeMultiplier = 0x54C9AEDFU;

[[nodiscard]] constexpr unsigned shapeSlot(std::uint32_t key) noexcept {
  return (key * kShapeMultiplier) >> 24U;
}

struct ShapeEntry {
  // order puts part k's hundreds, tens and ones digits in bytes 0 to 2 of
  // 32-bit lane 3 - k, a zero where a part is shorter and in byte 3: the
  // four lanes packed into bytes then read as the value.
  alignas(16) std::array<std::uint8_t, 16> order;
  std::uint64_t expected;    // digit mask << 32 | key; 0 in an empty slot
  std::uint32_t longStarts;  // the first byte of each part of two or three digits
};

struct ShapeTable {
  std::array<ShapeEntry, 256> slots;
};

constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle index with the top bit set gives zero

constexpr ShapeTable kShapes = [] {
  ShapeTable table{};
  for (unsigned shape = 0; shape < 81; ++shape) {
    std::array<std::uint8_t, 16> order{};
    order.fill(kZeroByte);
    std::uint32_t dots = 0;
    std::uint32_t longStarts = 0;
    unsigned start = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned length = (shape / std::array<unsigned, 4>{27, 9, 3, 1}[k]) % 3 + 1;
      const unsigned end = start + length;
      for (unsigned back = 0; back < length; ++back) {
        // ones in byte 2, tens in byte 1, hundreds in byte 0
        order[4 * (3 - k) + 2 - back] = static_cast<std::uint8_t>(end - 1 - back);
      }
      if (length > 1) longStarts |= 1U << start;
      if (k < 3) dots |= 1U << end;
      start = end + 1;
    }
    const unsigned size = start - 1;
    const std::uint32_t key = dots | (1U << size);
    const std::uint32_t digits = ((1U << size) - 1) & ~dots;
    ShapeEntry& entry = table.slots[shapeSlot(key)];
    // Two shapes in one slot: not a constant expression, so no table.
    if (entry.expected != 0) throw "the shape hash collides";
    entry = {order, (std::uint64_t{digits} << 32U) | key, longStarts};
  }
  return table;
}();

// kBytePositions holds 0 to 15, to mark the bytes below a text's length.
alignas(16) constexpr std::array<std::uint8_t, 16> kBytePositions = {0, 1, 2,  3,  4,  5,  6,  7,
                                                                     8, 9, 10, 11, 12, 13, 14, 15};

// The sanitizers check every byte a load touches, and a 16-byte load from a
// short text reads bytes that are not the text's: under them, and wherever
// the 16 bytes would cross into the next page, the text is read in two
// loads that stay inside it (loadQuadBytes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUARVEL_WIDE_LOAD 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QUARVEL_WIDE_LOAD 0
#endif
#endif
#ifndef QUARVEL_WIDE_LOAD
#define QUARVEL_WIDE_LOAD 1
#endif

#if QUARVEL_WIDE_LOAD
constexpr std::uintptr_t kPageSize = 4096;  // the smallest page of every x86-64 system
#endif

// loadText returns the size bytes of text (7 to 15) in a register, zeros
// after them.
[[nodiscard, gnu::always_inline]] inline __m128i loadText(const char* text,
                                                          std::size_t size) noexcept {
  __m128i bytes;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): address arithmetic and SSE loads
#if QUARVEL_WIDE_LOAD
  if ((reinterpret_cast<std::uintptr_t>(text) & (kPageSize - 1)) <= kPageSize - 16) {
    // Past the text but inside its page: the load cannot fault, and the
    // bytes past the text are masked off below.
    bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  } else
#endif
  {
    const QuadBytes words = loadQuadBytes(text, size);
    bytes = _mm_set_epi64x(static_cast<long long>(words.high), static_cast<long long>(words.low));
  }
  const __m128i positions = _mm_load_si128(reinterpret_cast<const __m128i*>(kBytePositions.data()));
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  const __m128i inText = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(size)), positions);
  return _mm_and_si128(bytes, inText);
}
#endif

}  // namespace

// Ordinary quads vary in their digit counts from address to address: a
// branch on a count mispredicts about twice per text. Both kernels below
// branch only on whether the text is an ordinary quad.
std::uint64_t parseOrdinaryQuadScalar(std::string_view text) noexcept {
  const std::size_t size = text.size();
  // Four parts of one to three digits and three dots take 7 to 15 bytes.
  if (size < 7 || size > 15) return 0;
  const QuadShape shape = readShape(text.data(), size);
  if (!shape.ordinary) return 0;
  return scalarValue(shape);
}

#if QUARVEL_SHUFFLE_KERNEL
namespace {

// quadOfBytes is the SSSE3 kernel on a text of 7 to 15 bytes loaded into a
// register, zeros after it.
[[nodiscard, gnu::always_inline]] __attribute__((target("ssse3"))) inline std::uint64_t quadOfBytes(
    __m128i bytes, std::size_t size) noexcept {
  const auto mask = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
  const __m128i digitValues = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  // A digit is a byte whose distance above '0' is at most 9 (unsigned): the
  // zeros past the text, and bytes above 0x7F, are not.
  const unsigned digits =
      mask(_mm_cmpeq_epi8(_mm_min_epu8(digitValues, _mm_set1_epi8(9)), digitValues));
  const unsigned dots = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
  const std::uint32_t key = dots | (1U << size);
  const ShapeEntry& shape = kShapes.slots[shapeSlot(key)];
  // The key names the shape (three dots, parts of one to three bytes), the
  // digit mask says every other byte of the text is a digit.
  if (shape.expected != ((std::uint64_t{digits} << 32U) | key)) return 0;
  const __m128i order =
      _mm_load_si128(reinterpret_cast<const __m128i*>(shape.order.data()));  // NOLINT: SSE load
  const __m128i gathered = _mm_shuffle_epi8(digitValues, order);
  const __m128i weighted =
      _mm_maddubs_epi16(gathered, _mm_set1_epi32(0x00010A64));  // 100, 10, 1, 0
  const __m128i parts = _mm_madd_epi16(weighted, _mm_set1_epi16(1));
  const unsigned above = mask(_mm_cmpgt_epi32(parts, _mm_set1_epi32(255)));
  const __m128i words = _mm_packs_epi32(parts, parts);
  const auto value = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  const unsigned zeros = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')));
  const std::uint64_t leadingZero = (zeros & shape.longStarts) != 0 ? kLeadingZero : 0;
  return above == 0 ? kOrdinary | leadingZero | value : 0;
}

// shuffleQuad is the SSSE3 kernel, inline in each loop that runs it.
[[nodiscard, gnu::always_inline]] __attribute__((target("ssse3"))) inline std::uint64_t shuffleQuad(
    std::string_view text) noexcept {
  const std::size_t size = text.size();
  if (size < 7 || size > 15) return 0;
  return quadOfBytes(loadText(text.data(), size), size);
}

// kTailOrders[size] moves the last size bytes of a register to its first
// bytes and zeros the rest: a text loaded as the 16 bytes ending at its end.
struct TailOrders {
  alignas(16) std::array<std::array<std::uint8_t, 16>, 16> orders;
};
constexpr TailOrders kTailOrders = [] {
  TailOrders table{};
  for (std::size_t size = 0; size < 16; ++size) {
    for (std::size_t i = 0; i < 16; ++i) {
      table.orders[size][i] = i < size ? static_cast<std::uint8_t>(16 - size + i) : kZeroByte;
    }
  }
  return table;
}();

__attribute__((target("ssse3"))) void shuffleQuadsAtEnds(std::span<const TextEnd> texts,
                                                         std::uint64_t* out) noexcept {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::size_t size = texts[i].size;
    std::uint64_t packed = 0;
    if (size >= 7 && size <= 15) {
      // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): SSE loads
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts[i].end - 16));
      const __m128i order =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kTailOrders.orders[size].data()));
      // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
      packed = quadOfBytes(_mm_shuffle_epi8(tail, order), size);
    }
    out[i] = (packed & (kOrdinary | kLeadingZero)) == kOrdinary ? packed : 0;
  }
}

}  // namespace

__attribute__((target("ssse3"))) std::uint64_t parseOrdinaryQuadShuffle(
    std::string_view text) noexcept {
  return shuffleQuad(text);
}

__attribute__((target("ssse3"))) PackedPair parseOrdinaryQuadPairShuffle(
    std::string_view first, std::string_view second) noexcept {
  return {shuffleQuad(first), shuffleQuad(second)};
}
#else
std::uint64_t parseOrdinaryQuadShuffle(std::string_view text) noexcept {
  return parseOrdinaryQuadScalar(text);
}

PackedPair parseOrdinaryQuadPairShuffle(std::string_view first, std::string_view second) noexcept {
  return parseOrdinaryQuadPairScalar(first, second);
}
#endif

PackedPair parseOrdinaryQuadPairScalar(std::string_view first, std::string_view second) noexcept {
  return {parseOrdinaryQuadScalar(first), parseOrdinaryQuadScalar(second)};
}

void parseCanonicalQuadsAtEndsScalar(std::span<const TextEnd> texts, std::uint64_t* out) noexcept {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out[i] =
        parseCanonicalQuadPacked(std::string_view(texts[i].end - texts[i].size, texts[i].size));
  }
}

void parseCanonicalQuadsAtEnds(std::span<const TextEnd> texts, std::uint64_t* out) noexcept {
#if QUARVEL_SHUFFLE_KERNEL
  if (hasShuffleKernel()) {
    shuffleQuadsAtEnds(texts, out);
    return;
  }
#endif
  parseCanonicalQuadsAtEndsScalar(texts, out);
}

namespace {

// ordinaryRun is xorOrdinaryRun on one kernel. The top bit is looked at once
// per block: a block read past the address that set it changes no result,
// as every address of it is ordinary and no later one is read.
template <class Kernel>
[[nodiscard, gnu::always_inline]] inline OrdinaryRun ordinaryRun(std::span<const LogIp> addresses,
                                                                 std::uint32_t first,
                                                                 Kernel kernel) noexcept {
  constexpr std::size_t kBlock = 64;
  constexpr std::uint32_t kTopBit = 0x80000000U;
  std::uint32_t differing = 0;
  std::size_t at = 0;
  while (at < addresses.size()) {
    const std::size_t stop = std::min(addresses.size(), at + kBlock);
    for (; at < stop; ++at) {
      const std::uint64_t packed = kernel(addresses[at].getLogIp());
      if ((packed & kOrdinary) == 0) return {at, differing};
      differing |= static_cast<std::uint32_t>(packed) ^ first;
    }
    if ((differing & kTopBit) != 0) break;
  }
  return {at, differing};
}

#if QUARVEL_SHUFFLE_KERNEL
// ShuffleKernel is inlined into shuffleRun once ordinaryRun is: a function of
// another target may not force it inline.
struct ShuffleKernel {
  __attribute__((target("ssse3"))) std::uint64_t operator()(std::string_view text) const noexcept {
    return shuffleQuad(text);
  }
};

__attribute__((target("ssse3"))) OrdinaryRun shuffleRun(std::span<const LogIp> addresses,
                                                        std::uint32_t first) noexcept {
  return ordinaryRun(addresses, first, ShuffleKernel{});
}
#endif

}  // namespace

OrdinaryRun xorOrdinaryRunScalar(std::span<const LogIp> addresses, std::uint32_t first) noexcept {
  return ordinaryRun(addresses, first,
                     [](std::string_view text) noexcept { return parseOrdinaryQuadScalar(text); });
}

OrdinaryRun xorOrdinaryRun(std::span<const LogIp> addresses, std::uint32_t first) noexcept {
#if QUARVEL_SHUFFLE_KERNEL
  if (hasShuffleKernel()) return shuffleRun(addresses, first);
#endif
  return xorOrdinaryRunScalar(addresses, first);
}

namespace {

// isAsciiBlank tests one bit of a word for the bytes up to ' ': one compare
// and a bit test, where the ranges are two or three branches per byte.
constexpr std::uint64_t kAsciiBlanks =
    (std::uint64_t{1} << ' ') | (std::uint64_t{0x1F} << static_cast<unsigned>('\t'));

[[nodiscard]] constexpr bool isAsciiBlank(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((kAsciiBlanks >> byte) & 1U) != 0;
}

// kDigitValues holds the value of each hexadecimal digit, 16 for any other
// byte: a lookup, where tests of the byte's range branch per byte.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned lower = c | 0x20U;
    table[c] = c >= '0' && c <= '9'           ? static_cast<std::uint8_t>(c - '0')
               : lower >= 'a' && lower <= 'f' ? static_cast<std::uint8_t>(lower - 'a' + 10)
                                              : 16;
  }
  return table;
}();

[[nodiscard]] constexpr unsigned digitIn(char c) noexcept {
  return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

std::uint64_t parsePlainPartsQuadLoop(std::string_view text) noexcept {
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint32_t value = 0;
  for (unsigned parts = 1;; ++parts) {
    while (at != end && isAsciiBlank(*at)) ++at;
    unsigned base = 10;
    if (end - at > 2 && *at == '0') {
      const unsigned marker = static_cast<unsigned char>(at[1]) | 0x20U;
      if (marker == 'x' || marker == 'o') {
        base = marker == 'x' ? 16 : 8;
        at += 2;
      }
    }
    const char* const digits = at;
    unsigned part = 0;
    if (base == 10) {
      // The common base apart: a subtraction where the table is a load, and
      // a constant multiplier.
      for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        part = part * 10 + digit;
        if (part > 255) return 0;
      }
    } else {
      for (; at != end; ++at) {
        const unsigned digit = digitIn(*at);
        if (digit >= base) break;
        part = part * base + digit;
        if (part > 255) return 0;
      }
    }
    if (at == digits) return 0;
    while (at != end && isAsciiBlank(*at)) ++at;
    value = (value << 8U) | part;
    if (at == end) return parts == 4 ? kOrdinary | value : 0;
    if (*at != '.' || parts == 4) return 0;
    ++at;
  }
}

namespace {

// hexOrOctalFirst tells whether the text starts with a hex or octal part
// ("0x", "0o"): a text for the loop, told by one byte before any vector work.
[[nodiscard]] bool hexOrOctalFirst(std::string_view text) noexcept {
  const unsigned marker = text.size() > 1 ? static_cast<unsigned char>(text[1]) | 0x20U : 0U;
  return marker == 'x' || marker == 'o';
}

}  // namespace

#if QUARVEL_SHUFFLE_KERNEL
bool hasStripKernel() noexcept {
  return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
         __builtin_cpu_supports("avx512vbmi2") != 0;
}

// The strip kernel turns the common plain texts, decimal parts with blanks
// around them or zeros before them, into an ordinary quad: the blanks and the
// leading zeros are found in bit masks of a 32-byte register and compressed
// out, and the SSSE3 kernel reads what is left. Any other text (hex, octal,
// a blank inside a part, a part above 255, a long text) goes to the loop,
// which decides it; on the texts the kernel takes, the loop reads the same
// decimal numbers.
__attribute__((target("avx512bw,avx512vl,avx512vbmi2,popcnt,bmi2"))) std::uint64_t
parsePlainPartsQuadStrip(std::string_view text) noexcept {
  const std::size_t size = text.size();
  if (size < 7 || size > 32 || hexOrOctalFirst(text)) return parsePlainPartsQuadLoop(text);
  const __mmask32 inText = _bzhi_u32(~0U, static_cast<unsigned>(size));
  // A masked load reads only the text's bytes: it cannot fault past the
  // text, and the sanitizers see no byte outside it.
  const __m256i bytes = _mm256_maskz_loadu_epi8(inText, text.data());
  const __m256i digitValues = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  const std::uint64_t digits =
      _mm256_mask_cmple_epu8_mask(inText, digitValues, _mm256_set1_epi8(9));
  const std::uint64_t dots = _mm256_mask_cmpeq_epi8_mask(inText, bytes, _mm256_set1_epi8('.'));
  // The blanks: ' ' and '\t' to '\r'.
  const std::uint64_t blanks =
      _mm256_mask_cmpeq_epi8_mask(inText, bytes, _mm256_set1_epi8(' ')) |
      _mm256_mask_cmple_epu8_mask(inText, _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t')),
                                  _mm256_set1_epi8('\r' - '\t'));
  const std::uint64_t zeros = _mm256_mask_cmpeq_epi8_mask(inText, bytes, _mm256_set1_epi8('0'));
  // A run of blanks that starts after a digit and ends before one lies inside
  // a part: adding its first bit carries out of the run onto the next byte.
  const std::uint64_t blankStarts = blanks & ~(blanks << 1U);
  const std::uint64_t splits = (blanks + (blankStarts & (digits << 1U))) & digits;
  if ((digits | dots | blanks) != inText || splits != 0) return parsePlainPartsQuadLoop(text);
  // With no blank inside a part, a zero after no digit starts its part; of
  // the run of zeros it starts, every zero followed by a digit is leading.
  const std::uint64_t firstZeros = zeros & ~(digits << 1U);
  const std::uint64_t leadingRuns = zeros & ~(zeros + firstZeros);
  const std::uint64_t leading = leadingRuns & (digits >> 1U);
  const auto kept = static_cast<__mmask32>(inText & ~blanks & ~leading);
  const auto length = static_cast<std::size_t>(_mm_popcnt_u32(kept));
  if (length >= 7 && length <= 15) {
    const __m128i quad = _mm256_castsi256_si128(_mm256_maskz_compress_epi8(kept, bytes));
    const std::uint64_t packed = quadOfBytes(quad, length);
    if (packed != 0) return packed & ~kLeadingZero;
  }
  return parsePlainPartsQuadLoop(text);
}
#else
bool hasStripKernel() noexcept { return false; }

std::uint64_t parsePlainPartsQuadStrip(std::string_view text) noexcept {
  return parsePlainPartsQuadLoop(text);
}
#endif

std::uint64_t parsePlainPartsQuadPacked(std::string_view text) noexcept {
  if (hasStripKernel() && !hexOrOctalFirst(text)) return parsePlainPartsQuadStrip(text);
  return parsePlainPartsQuadLoop(text);
}

std::uint64_t parseSmallPartsQuadPacked(std::string_view text) noexcept {
  if (const std::uint64_t plain = parsePlainPartsQuadPacked(text); plain != 0) return plain;
  const std::optional<std::uint32_t> value = parseSmallPartsQuadGeneral(text);
  return value ? kOrdinary | *value : 0;
}

std::optional<std::uint32_t> parseSmallPartsQuadGeneral(std::string_view text) noexcept {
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
  // Two stores of fixed size fill the 15 bytes of room: a store of the
  // text's own length is a call to memcpy.
  const PackedText text = canonicalPacked(value);
  const std::uint64_t high = text.textHigh();
  std::memcpy(out, &text.low, sizeof text.low);
  std::memcpy(out + sizeof text.low, &high, 15 - sizeof text.low);
  return out + text.length();
}

}  // namespace quarvel::internal
