#include <quarvel/ip.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// kPackedOctets holds each octet's text in one word: the digits in the low
// bytes, first digit lowest, and the length in the top byte.
constexpr std::array<std::uint32_t, 256> kPackedOctets = [] {
  std::array<std::uint32_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    const OctetText& entry = kOctetTexts[value];
    std::uint32_t word = static_cast<std::uint32_t>(entry.length) << 24U;
    for (std::size_t k = 0; k < entry.length; ++k) {
      word |= static_cast<std::uint32_t>(static_cast<unsigned char>(entry.digits[k])) << (8 * k);
    }
    table[value] = word;
  }
  return table;
}();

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

std::optional<std::uint32_t> parseOrdinaryQuad(std::string_view text) noexcept {
  std::uint32_t value = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part != 0) {
      if (at == text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    unsigned number = 0;
    std::size_t digits = 0;
    while (at < text.size() && digits < 4 && isDecimalDigit(text[at])) {
      number = number * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || number > 255) return std::nullopt;
    value = (value << 8U) | number;
  }
  if (at != text.size()) return std::nullopt;
  return value;
}

Binary readOctetsGeneral(std::string_view text) {
  std::string bits;
  bits.reserve(32);
  forEachPart(text, [&bits](std::string_view part) { appendBits(bits, partValue(part)); });
  return BinaryAccess::trusted(std::move(bits));
}

CanonicalBuffer canonicalBuffer(std::uint32_t value) noexcept {
  CanonicalBuffer out{};
  if constexpr (std::endian::native == std::endian::little) {
    // "a.b." takes at most 8 bytes and "c.d" at most 7: each half is built in
    // a register, and the two are stored at once. Writing the octets one by
    // one and copying them right after stalls on store forwarding.
    const std::uint32_t a = kPackedOctets[value >> 24U];
    const std::uint32_t b = kPackedOctets[(value >> 16U) & 0xFFU];
    const std::uint32_t c = kPackedOctets[(value >> 8U) & 0xFFU];
    const std::uint32_t d = kPackedOctets[value & 0xFFU];
    constexpr std::uint32_t kDigits = 0xFFFFFFU;
    constexpr std::uint64_t kDot = '.';
    const unsigned la = a >> 24U;
    const unsigned lb = b >> 24U;
    const unsigned lc = c >> 24U;
    const unsigned ld = d >> 24U;
    const std::uint64_t first = (a & kDigits) | (kDot << (8 * la)) |
                                (std::uint64_t{b & kDigits} << (8 * (la + 1))) |
                                (kDot << (8 * (la + 1 + lb)));
    const unsigned firstLength = la + lb + 2;  // 4 to 8
    const std::uint64_t second =
        (c & kDigits) | (kDot << (8 * lc)) | (std::uint64_t{d & kDigits} << (8 * (lc + 1)));
    // The second half starts at byte firstLength: split it over the two words.
    const std::uint64_t low = first | ((second << (8 * firstLength - 8)) << 8U);
    const std::uint64_t high = second >> (64 - 8 * firstLength);
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.bytes.data()),
                     _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
#else
    std::memcpy(out.bytes.data(), &low, sizeof low);
    std::memcpy(out.bytes.data() + sizeof low, &high, sizeof high);
#endif
    out.length = firstLength + lc + 1 + ld;
  } else {
    char* at = out.bytes.data();
    for (unsigned shift = 24;; shift -= 8) {
      const OctetText& entry = kOctetTexts[(value >> shift) & 0xFFU];
      std::memcpy(at, entry.digits.data(), entry.length);
      at += entry.length;
      if (shift == 0) break;
      *at++ = '.';
    }
    out.length = static_cast<std::size_t>(at - out.bytes.data());
  }
  return out;
}

std::string canonicalText(std::uint32_t value) {
  const CanonicalBuffer text = canonicalBuffer(value);
  return {text.bytes.data(), text.length};
}

LogIp addressAt(std::uint32_t value) {
  const CanonicalBuffer text = canonicalBuffer(value);
  return IpAccess::trustedAddress(text.bytes.data(), text.length);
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
    for (unsigned k = 0; k < 4; ++k) {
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
    const internal::CanonicalBuffer text = internal::canonicalBuffer(*value);
    return internal::IpAccess::trustedMask(text.bytes.data(), text.length);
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
