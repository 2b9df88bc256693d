#include <quarvel/ip.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>

#include "binary_internal.hpp"
#include "integer_text.hpp"
#include "ip_internal.hpp"

namespace quarvel {
namespace {

constexpr std::string_view kNotAnIntegerMessage = "could not read the text as an integer";
constexpr std::string_view kNotAMaskSuffix = " NOT A SUBNETMASK VEK";

[[noreturn]] void throwNotAnInteger() {
  throw Error(Error::Kind::NotAnInteger, std::string(kNotAnIntegerMessage));
}

[[noreturn]] void throwNotAnAddress() { throw Error(Error::Kind::NotAnAddress, "stfu vek"); }

[[noreturn]] void throwNotAMask(const std::string& text) {
  std::string message;
  message.reserve(text.size() + kNotAMaskSuffix.size());
  message += text;
  message += kNotAMaskSuffix;
  throw Error(Error::Kind::NotAMask, message);
}

[[nodiscard]] constexpr bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// forEachPart calls visit on every '.'-separated part of text, empty parts
// included, left to right.
template <class Visit>
void forEachPart(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      visit(text.substr(start));
      return;
    }
    visit(text.substr(start, dot - start));
    start = dot + 1;
  }
}

[[nodiscard]] bool hasFourParts(std::string_view text) noexcept {
  return std::count(text.begin(), text.end(), '.') == 3;
}

// ---------------------------------------------------------------------------
// The integer-text rule.
//
// Grammar of a part, as the scanner reads it (ws is one white-space
// character, see whiteSpaceLength):
//
//   part   ::= ws* open^n sign? digits close^n ws*     (the same n >= 0 both sides)
//   open   ::= '(' ws*
//   close  ::= ws* ')'
//   sign   ::= '-' ws*
//   digits ::= [0-9]+  |  '0' [xX] [0-9a-fA-F]+  |  '0' [oO] [0-7]+
//
// This is the nested reading "ws* P ws*, P ::= '(' ws* P ws* ')' | sign? digits"
// written flat: every pair of parentheses may hold blanks just inside it, the
// minus sign stands inside all of them, and nothing else may appear. The flat
// form needs only a counter of open parentheses, so any depth is read in one
// pass without recursion. So "( (7) )", "(- 7)" and "-0" are integers;
// "()", "((7)", "(7))", "-(7)", "+7" and "0x" are not.
// ---------------------------------------------------------------------------

// whiteSpaceLength returns the byte length of the white-space character that
// starts at text[at] (0 if none): ASCII 9 to 13 and 32, and the Unicode space
// separators U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000 in UTF-8.
[[nodiscard]] std::size_t whiteSpaceLength(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t k) -> unsigned {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
  };
  const unsigned lead = byte(0);
  if (lead == 0x20 || (lead >= 0x09 && lead <= 0x0D)) return 1;
  switch (lead) {
    case 0xC2:
      return byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:
      return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2: {
      const unsigned second = byte(1);
      const unsigned third = byte(2);
      if (second == 0x80) return (third >= 0x80 && third <= 0x8A) || third == 0xAF ? 3 : 0;
      if (second == 0x81) return third == 0x9F ? 3 : 0;
      return 0;
    }
    case 0xE3:
      return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// digitValue returns the value of a hexadecimal digit, or 16 for any other
// character, so that `digitValue(c) < base` tests membership for every base.
[[nodiscard]] constexpr unsigned digitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A') + 10;
  return 16;
}

// magnitudeOf returns the value of digits in base, or nullopt once it
// reaches 2^64. Leading zeros cost one step each; a long run of significant
// digits stops after at most 22 of them.
[[nodiscard]] std::optional<std::uint64_t> magnitudeOf(std::string_view digits,
                                                       unsigned base) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const unsigned digit = digitValue(c);
    if (value > (kMax - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

class PartScanner {
 public:
  explicit PartScanner(std::string_view part) noexcept : part_(part) {}

  [[nodiscard]] internal::PackedInteger scan() noexcept {
    skipWhiteSpace();
    std::size_t open = 0;
    while (take('(')) {
      ++open;
      skipWhiteSpace();
    }
    const bool minus = take('-');
    if (minus) skipWhiteSpace();
    unsigned base = 10;
    if (!scanDigits(base)) return {0, internal::PackedInteger::kNotAnInteger};
    const std::string_view digits = part_.substr(digitsStart_, at_ - digitsStart_);
    for (;;) {
      skipWhiteSpace();
      if (atEnd()) break;
      if (open == 0 || !take(')')) return {0, internal::PackedInteger::kNotAnInteger};
      --open;
    }
    if (open != 0) return {0, internal::PackedInteger::kNotAnInteger};
    // The whole part is an integer; only now is its size looked at.
    const std::optional<std::uint64_t> magnitude = magnitudeOf(digits, base);
    if (!magnitude) {
      return {0, minus ? internal::PackedInteger::kTooLargeNegative
                       : internal::PackedInteger::kTooLarge};
    }
    return {*magnitude, minus && *magnitude != 0 ? internal::PackedInteger::kNegative
                                                 : internal::PackedInteger::kValue};
  }

 private:
  [[nodiscard]] bool atEnd() const noexcept { return at_ == part_.size(); }

  [[nodiscard]] char peek(std::size_t ahead = 0) const noexcept {
    return at_ + ahead < part_.size() ? part_[at_ + ahead] : '\0';
  }

  bool take(char c) noexcept {
    if (atEnd() || part_[at_] != c) return false;
    ++at_;
    return true;
  }

  void skipWhiteSpace() noexcept {
    while (const std::size_t length = whiteSpaceLength(part_, at_)) at_ += length;
  }

  // scanDigits consumes one of the three notations and records where its
  // digits start; a 0x or 0o prefix without digits is no number at all.
  bool scanDigits(unsigned& base) noexcept {
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      base = 16;
      at_ += 2;
    } else if (peek() == '0' && (peek(1) == 'o' || peek(1) == 'O')) {
      base = 8;
      at_ += 2;
    } else {
      base = 10;
    }
    digitsStart_ = at_;
    while (!atEnd() && digitValue(part_[at_]) < base) ++at_;
    return at_ != digitsStart_;
  }

  std::string_view part_;
  std::size_t at_ = 0;
  std::size_t digitsStart_ = 0;
};

// partValue returns the value of one dotted part for readOctets, or throws
// the part's failure: not an integer first, then out of range.
[[nodiscard]] std::uint64_t partValue(std::string_view part) {
  const internal::PackedInteger read = internal::readIntegerPacked(part);
  if (read.status == internal::PackedInteger::kNotAnInteger) throwNotAnInteger();
  if (read.status != internal::PackedInteger::kValue) internal::throwOutOfRange();
  return read.magnitude;
}

// ---------------------------------------------------------------------------
// Decimal rendering of octets.
// ---------------------------------------------------------------------------

struct OctetText {
  std::array<char, 3> digits{};
  std::size_t length = 0;
};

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

template <bool Dot>
constexpr std::array<std::uint64_t, 256> kPackedOctets = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) table[value] = packedOctet(value, Dot);
  return table;
}();
// kDotted holds "0." to "255.", for the first three octets; kLast "0" to "255".
constexpr const std::array<std::uint64_t, 256>& kDotted = kPackedOctets<true>;
constexpr const std::array<std::uint64_t, 256>& kLast = kPackedOctets<false>;

// kOctetBits holds the eight characters '0' and '1' of each octet, most
// significant bit first.
constexpr std::array<std::array<char, 8>, 256> kOctetBits = [] {
  std::array<std::array<char, 8>, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned i = 0; i < 8; ++i) table[value][i] = ((value >> (7 - i)) & 1U) != 0 ? '1' : '0';
  }
  return table;
}();

void appendOctet(std::string& out, unsigned value) {
  const OctetText& entry = kOctetTexts[value];
  out.append(entry.digits.data(), entry.length);
}

// quadValue returns the value of a 32-character bit string, or nullopt for
// any other length or a character other than '0' and '1'.
[[nodiscard]] std::optional<std::uint32_t> quadValue(const Binary& bits) noexcept {
  const std::string& text = bits.getBinary();
  if (text.size() != 32) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') return std::nullopt;
    value = (value << 1U) | static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// ---------------------------------------------------------------------------
// Byte-parallel classification of a short text, for parseOrdinaryQuad.
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// String literals of the text forms.
// ---------------------------------------------------------------------------

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCharacter {
  char32_t codePoint;
  std::size_t length;
};

// decodeUtf8 reads the character at text[at], a byte of 0x80 or more. A
// well-formed sequence gives its code point. Otherwise the longest start of
// a well-formed sequence found there (at least one byte) is one ill-formed
// sequence and gives U+FFFD: so overlong forms, surrogates and code points
// above U+10FFFF give one replacement per byte, and a truncated sequence one
// for all its bytes.
[[nodiscard]] DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t continuations = 0;
  char32_t codePoint = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    codePoint = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {kReplacementCharacter, 1};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < continuations; ++k) {
    if (at + length >= text.size()) return {kReplacementCharacter, length};
    const auto next = static_cast<unsigned char>(text[at + length]);
    if (next < low || next > high) return {kReplacementCharacter, length};
    codePoint = (codePoint << 6U) | (next & 0x3FU);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {codePoint, length};
}

// Escapes of the characters below 32, by code; 7 to 13 are the letter escapes.
constexpr std::array<std::string_view, 32> kControlEscapes = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",
    "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

void appendCodePoint(std::string& out, char32_t codePoint) {
  std::array<char, 8> digits{};
  // Seven digits hold every code point, so the conversion cannot run out of room.
  const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                                     static_cast<std::uint32_t>(codePoint));
  out += '\\';
  out.append(digits.data(), written.ptr);
}

// appendStringLiteral writes text as a double-quoted literal: printable
// ASCII as itself (quote and backslash escaped), control characters by
// name, DEL as \DEL, every other code point as a backslash and its decimal
// code. "\&" separates a numeric escape from a following digit and \SO from
// a following 'H', so the literal reads back unambiguously.
void appendStringLiteral(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const DecodedCharacter decoded = decodeUtf8(text, at);
      appendCodePoint(out, decoded.codePoint);
      at += decoded.length;
      if (at < text.size() && isDecimalDigit(text[at])) out += "\\&";
      continue;
    }
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == 0x7F) {
      out += "\\DEL";
    } else {
      out += '\\';
      out += kControlEscapes[c];
      if (c == 0x0E && at + 1 < text.size() && text[at + 1] == 'H') out += "\\&";
    }
    ++at;
  }
  out += '"';
}

// recordForm renders `Name {field = "text"}`, in parentheses at precedence
// 11 or more, followed by rest.
[[nodiscard]] std::string recordForm(int precedence, std::string_view opening,
                                     std::string_view text, std::string_view rest) {
  const bool parenthesised = precedence >= 11;
  std::string out;
  out.reserve(opening.size() + text.size() + rest.size() + 5);
  if (parenthesised) out += '(';
  out += opening;
  appendStringLiteral(out, text);
  out += '}';
  if (parenthesised) out += ')';
  out += rest;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal helpers.
// ---------------------------------------------------------------------------

namespace internal {

PackedInteger readIntegerPacked(std::string_view part) noexcept { return PartScanner(part).scan(); }

std::optional<IntegerText> readIntegerText(std::string_view part) noexcept {
  const PackedInteger read = readIntegerPacked(part);
  if (read.status == PackedInteger::kNotAnInteger) return std::nullopt;
  if (read.status == PackedInteger::kTooLarge) return IntegerText{false, std::nullopt};
  if (read.status == PackedInteger::kTooLargeNegative) return IntegerText{true, std::nullopt};
  return IntegerText{read.status == PackedInteger::kNegative, read.magnitude};
}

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
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (++parts > 4) return std::nullopt;
    const PackedInteger read = readIntegerPacked(part);
    if (read.status != PackedInteger::kValue || read.magnitude > 255) return std::nullopt;
    value = (value << 8U) | static_cast<std::uint32_t>(read.magnitude);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 4) return std::nullopt;
  return value;
}

Binary readOctetsGeneral(std::string_view text) {
  std::string bits;
  bits.reserve(32);
  forEachPart(text, [&bits](std::string_view part) { appendBits(bits, partValue(part)); });
  return BinaryAccess::trusted(std::move(bits));
}

namespace {

// packCanonical is canonicalPacked, kept in this unit so that addressAt, the
// hot path of every iteration, inlines it.
[[nodiscard]] inline PackedText packCanonical(std::uint32_t value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // "a.b." takes at most 8 bytes and "c.d" at most 7: each half is built in
    // a register and the two are spliced, so the text never goes through
    // memory (a store of the octets one by one, read back at once, stalls on
    // store forwarding).
    const std::uint64_t a = kDotted[value >> 24U];
    const std::uint64_t b = kDotted[(value >> 16U) & 0xFFU];
    const std::uint64_t c = kDotted[(value >> 8U) & 0xFFU];
    const std::uint64_t d = kLast[value & 0xFFU];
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

}  // namespace

PackedText canonicalPacked(std::uint32_t value) noexcept { return packCanonical(value); }

std::string canonicalText(std::uint32_t value) {
  const PackedText text = canonicalPacked(value);
  std::array<char, 16> bytes{};
  std::memcpy(bytes.data(), &text.low, sizeof text.low);
  std::memcpy(bytes.data() + sizeof text.low, &text.high, sizeof text.high);
  return {bytes.data(), text.length()};
}

LogIp addressAt(std::uint32_t value) {
  const PackedText text = packCanonical(value);
  return IpAccess::trustedAddress(text.low, text.textHigh(), text.length());
}

std::string showOctetsGeneral(const Binary& bits) {
  const std::string& text = bits.getBinary();
  std::string out;
  out.reserve(text.size() / 2 + 4);
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::string_view group = std::string_view(text).substr(at, 8);
    if (!isBitString(group)) throwInvalidBits();
    unsigned value = 0;
    for (const char c : group) value = (value << 1U) | static_cast<unsigned>(c - '0');
    if (at != 0) out += '.';
    appendOctet(out, value);
  }
  return out;
}

LogIp addOneLogIpGeneral(const LogIp& address) {
  const Binary bits = readOctetsGeneral(address.getLogIp());
  Binary sum = addInt(1, bits);
  const std::size_t width = bits.getBinary().size();
  if (sum.getBinary().size() < width) {
    std::string padded(width - sum.getBinary().size(), '0');
    padded += sum.getBinary();
    sum = BinaryAccess::trusted(std::move(padded));
  }
  return mkLogIp(showOctetsGeneral(sum));
}

}  // namespace internal

// ---------------------------------------------------------------------------
// Dotted text.
// ---------------------------------------------------------------------------

std::vector<std::string> readIp(std::string_view text) {
  std::vector<std::string> parts;
  parts.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1);
  forEachPart(text, [&parts](std::string_view part) { parts.emplace_back(part); });
  return parts;
}

std::string showIp(std::span<const std::string> parts) {
  std::size_t length = parts.empty() ? 0 : parts.size() - 1;
  for (const std::string& part : parts) length += part.size();
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '.';
    out += parts[i];
  }
  return out;
}

Binary readOctets(std::string_view text) {
  if (const std::optional<std::uint32_t> value = internal::parseOrdinaryQuad(text)) {
    // Eight characters per octet from a table: a branch per bit mispredicts
    // on every other bit of a random address.
    std::string bits(32, '0');
    for (std::size_t k = 0; k < 4; ++k) {
      std::memcpy(bits.data() + 8 * k, kOctetBits[(*value >> (24 - 8 * k)) & 0xFFU].data(), 8);
    }
    return internal::BinaryAccess::trusted(std::move(bits));
  }
  return internal::readOctetsGeneral(text);
}

std::string showOctets(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    return internal::canonicalText(*value);
  }
  return internal::showOctetsGeneral(bits);
}

// ---------------------------------------------------------------------------
// Addresses.
// ---------------------------------------------------------------------------

LogIp mkLogIp(std::string text) {
  if (!hasFourParts(text)) throwNotAnAddress();
  return internal::IpAccess::trustedAddress(std::move(text));
}

Binary readLogIp(const LogIp& address) { return readOctets(address.getLogIp()); }

LogIp showLogIp(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    return internal::addressAt(*value);
  }
  return mkLogIp(internal::showOctetsGeneral(bits));
}

LogIp addOneLogIp(const LogIp& address) {
  if (const std::optional<std::uint32_t> value = internal::parseOrdinaryQuad(address.getLogIp())) {
    // 255.255.255.255 + 1 is 2^32, forty bits that render as five numbers.
    if (*value == std::numeric_limits<std::uint32_t>::max()) throwNotAnAddress();
    return internal::addressAt(*value + 1);
  }
  return internal::addOneLogIpGeneral(address);
}

std::string showsPrec(int precedence, const LogIp& address, std::string_view rest) {
  return recordForm(precedence, "LogIp {getLogIp = ", address.getLogIp(), rest);
}

std::string show(const LogIp& address) { return showsPrec(0, address); }

std::string showList(std::span<const LogIp> values, std::string_view rest) {
  return internal::listForm(values, rest);
}

std::ostream& operator<<(std::ostream& out, const LogIp& address) { return out << show(address); }

// ---------------------------------------------------------------------------
// Masks.
// ---------------------------------------------------------------------------

SubnetMask mkSubnetMask(std::string text) {
  if (!hasFourParts(text)) throwNotAMask(text);
  return internal::IpAccess::trustedMask(std::move(text));
}

Binary readSubnetMask(const SubnetMask& mask) { return readOctets(mask.getSubnetMask()); }

SubnetMask showSubnetMask(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    const internal::PackedText text = internal::canonicalPacked(*value);
    return internal::IpAccess::trustedMask(text.low, text.textHigh(), text.length());
  }
  return mkSubnetMask(internal::showOctetsGeneral(bits));
}

std::string showsPrec(int precedence, const SubnetMask& mask, std::string_view rest) {
  return recordForm(precedence, "SubnetMask {getSubnetMask = ", mask.getSubnetMask(), rest);
}

std::string show(const SubnetMask& mask) { return showsPrec(0, mask); }

std::string showList(std::span<const SubnetMask> values, std::string_view rest) {
  return internal::listForm(values, rest);
}

std::ostream& operator<<(std::ostream& out, const SubnetMask& mask) { return out << show(mask); }

}  // namespace quarvel
