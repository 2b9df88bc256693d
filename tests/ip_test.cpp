// Tests of the address module: dotted text, the integer-text rule, LogIp and
// SubnetMask. Fast paths are held equal to the general path and to slow,
// literal models written here from the rules themselves.
#include <quarvel/ip.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "integer_text.hpp"
#include "ip_internal.hpp"
#include "support/outcome.hpp"
#include "support/text_model.hpp"

namespace quarvel {
namespace internal {
// PrintTo lets failed expectations show the scanner's result.
void PrintTo(const IntegerText& read, std::ostream* out) {
  *out << (read.negative ? "-" : "+");
  if (read.magnitude) {
    *out << *read.magnitude;
  } else {
    *out << "(2^64 or more)";
  }
}
}  // namespace internal

namespace {

using Kind = Error::Kind;
using internal::IntegerText;
using support::bits32;
using support::canonicalModel;
using support::Failure;
using support::integerTextModel;
using support::kWhiteSpaces;
using support::repeat;

// Outcome is what a call gave: the text of its value, or the error it raised.
using Outcome = support::Outcome<std::string>;

template <class F>
Outcome outcomeOf(F&& call) {
  return support::textOf(std::forward<F>(call));
}

Outcome failure(Kind kind, std::string_view message) { return Failure{kind, std::string(message)}; }

Outcome failure(Kind kind) {
  switch (kind) {
    case Kind::InvalidBits:
      return support::invalidBits();
    case Kind::OutOfRange:
      return support::qwer();
    case Kind::NotAnAddress:
      return support::stfuVek();
    case Kind::NotAnInteger:
      return support::notAnInteger();
    case Kind::NotAMask:
    case Kind::NotAPrefix:
    case Kind::NotAnInterval:
      break;
  }
  throw std::logic_error("this failure needs its text");
}

// asIntegerText brings a big integer into the scanner's shape.
IntegerText asIntegerText(const Integer& value) {
  const Integer magnitude = abs(value);
  IntegerText out;
  out.negative = sgn(value) < 0;
  if (mpz_sizeinbase(magnitude.get_mpz_t(), 2) <= 64) {
    out.magnitude = fromBinary<std::uint64_t>(toBinary(magnitude));
  }
  return out;
}

// readOctetsModel is readOctets step by step: split, read each part by the
// model, convert with toBinary, append.
Outcome readOctetsModel(std::string_view text) {
  return outcomeOf([&] {
    std::string bits;
    for (const std::string& part : readIp(text)) {
      const std::optional<Integer> value = integerTextModel(part);
      if (!value) throw Error(Kind::NotAnInteger, std::string(support::kNotAnInteger));
      bits += toBinary(*value).getBinary();
    }
    return mkBinary(bits);
  });
}

// ordinaryQuadModel: four parts, each one to three ASCII digits, at most 255.
std::optional<std::uint32_t> ordinaryQuadModel(std::string_view text) {
  const std::vector<std::string> parts = readIp(text);
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 3 || !support::allOf(part, "0123456789")) return std::nullopt;
    const int number = std::stoi(part);
    if (number > 255) return std::nullopt;
    value = value << 8 | static_cast<std::uint32_t>(number);
  }
  return value;
}

// ---------------------------------------------------------------------------
// Random spellings
// ---------------------------------------------------------------------------

class Speller {
 public:
  explicit Speller(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t below(std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_);
  }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
  std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }

  std::string blanks() {
    std::string out;
    for (std::uint64_t n = below(3); n > 0; --n) out += kWhiteSpaces[below(kWhiteSpaces.size())];
    return out;
  }

  std::string digitsOf(std::uint64_t value, int base, bool upper) {
    if (value == 0) return "0";
    std::string out;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto radix = static_cast<std::uint64_t>(base);
    for (; value != 0; value /= radix) out.insert(out.begin(), alphabet[value % radix]);
    return out;
  }

  // number spells value in a random notation, with leading zeros sometimes.
  std::string number(std::uint64_t value) {
    const std::string zeros(chance(30) ? below(4) : 0, '0');
    switch (below(5)) {
      case 0:
        return std::string(chance(50) ? "0x" : "0X") + zeros + digitsOf(value, 16, chance(50));
      case 1:
        return std::string(chance(50) ? "0o" : "0O") + zeros + digitsOf(value, 8, false);
      default:
        return zeros + digitsOf(value, 10, false);
    }
  }

  // oddPart spells a random value in a random way, sometimes wrongly.
  std::string oddPart() {
    static const std::array<std::string_view, 14> garbage = {
        "", " ", "x", "+1", "1e3", "(1", "1)", "-(1)", "()", "0x", "0o9", "1 2", "٣", "--1"};
    if (chance(8)) return std::string(garbage[below(garbage.size())]);
    std::uint64_t value = below(256);
    if (chance(10)) value = 256 + below(70000);
    if (chance(3)) value = std::numeric_limits<std::uint64_t>::max() - below(2);
    std::string core = number(value);
    if (chance(10)) core = "-" + blanks() + core;
    if (value >= std::numeric_limits<std::uint64_t>::max() - 1 && chance(30))
      core += "0";  // 2^64 and more
    for (std::uint64_t depth = chance(25) ? below(4) : 0; depth > 0; --depth) {
      std::string wrapped = "(";
      wrapped += blanks();
      wrapped += core;
      wrapped += blanks();
      wrapped += ')';
      core = std::move(wrapped);
    }
    std::string out = chance(25) ? blanks() : "";
    out += core;
    if (chance(25)) out += blanks();
    return out;
  }

  std::string canonicalQuad() { return canonicalModel(word()); }

  // oddText is a dotted text of mostly four parts, each spelt oddly.
  std::string oddText() {
    if (chance(20)) return canonicalQuad();
    const std::uint64_t parts = chance(85) ? 4 : (chance(50) ? 3 : 5);
    std::string out;
    for (std::uint64_t i = 0; i < parts; ++i) {
      if (i != 0) out += '.';
      out += chance(30) ? std::to_string(below(300)) : oddPart();
    }
    return out;
  }

 private:
  std::mt19937_64 rng_;
};

// ---------------------------------------------------------------------------
// readIp, showIp
// ---------------------------------------------------------------------------

TEST(ReadIp, SplitsAtEveryDot) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"192.168.1.10", {"192", "168", "1", "10"}},
      {"", {""}},
      {"1..2", {"1", "", "2"}},
      {"1.2.", {"1", "2", ""}},
      {".1", {"", "1"}},
      {"...", {"", "", "", ""}},
      {"255", {"255"}},
      {" a .(b)", {" a ", "(b)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readIp(c.text), c.parts) << c.text;
    EXPECT_EQ(showIp(c.parts), c.text) << c.text;
  }
}

TEST(ShowIp, JoinsWithDots) {
  EXPECT_EQ(showIp({}), "");
  const std::vector<std::string> empty = {""};
  EXPECT_EQ(showIp(empty), "");
  const std::vector<std::string> quad = {"10", "0", "0", "1"};
  EXPECT_EQ(showIp(quad), "10.0.0.1");
}

TEST(ShowIp, UndoesReadIpOnRandomTexts) {
  Speller speller(11);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (std::uint64_t n = speller.below(12); n > 0; --n) text += ".a1 "[speller.below(4)];
    const std::vector<std::string> parts = readIp(text);
    EXPECT_EQ(parts.size(),
              static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1);
    EXPECT_EQ(showIp(parts), text);
  }
}

// ---------------------------------------------------------------------------
// The integer-text rule
// ---------------------------------------------------------------------------

TEST(IntegerText, AcceptedParts) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string part;
    bool negative;
    std::uint64_t magnitude;
  };
  const std::vector<Case> cases = {
      {"7", false, 7},
      {"007", false, 7},
      {"0", false, 0},
      {"0000", false, 0},
      {" 7 ", false, 7},
      {"\t\n\v\f\r 7\r\n", false, 7},
      {"(7)", false, 7},
      {"( (7) )", false, 7},
      {"(( 7 ))", false, 7},
      {" ( \t( 7\n) ) ", false, 7},
      {"-0", false, 0},
      {"-000", false, 0},
      {"(-0x0)", false, 0},
      {"-7", true, 7},
      {"(-7)", true, 7},
      {"- 7", true, 7},
      {"-\u00A07", true, 7},
      {"(- 7)", true, 7},
      {"( -  7 )", true, 7},
      {"0x1F", false, 31},
      {"0X1f", false, 31},
      {"0xaBcD", false, 0xABCD},
      {"0x00ff", false, 255},
      {"-0x10", true, 16},
      {"0o17", false, 15},
      {"0O17", false, 15},
      {"0o0", false, 0},
      {"0o777", false, 511},
      {"\u00A07\u3000", false, 7},
      {"\u1680\u2000\u2005\u200A\u202F\u205F7", false, 7},
      {"18446744073709551615", false, kMax},
      {"000018446744073709551615", false, kMax},
      {"0xFFFFFFFFFFFFFFFF", false, kMax},
      {"0x0000FFFFFFFFFFFFFFFF", false, kMax},
      {"0o1777777777777777777777", false, kMax},
      {"-18446744073709551615", true, kMax},
      {"18446744073709551614", false, kMax - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::readIntegerText(c.part), (IntegerText{c.negative, c.magnitude})) << c.part;
  }
}

TEST(IntegerText, EveryWhiteSpaceCharacterCountsOnEveryLayer) {
  for (const std::string_view space : kWhiteSpaces) {
    const std::string ws(space);
    const std::string part = ws + "(" + ws + "-" + ws + "9" + ws + ")" + ws;
    EXPECT_EQ(internal::readIntegerText(part), (IntegerText{true, 9})) << part;
  }
}

TEST(IntegerText, MagnitudesOf2To64AndMoreAreFlaggedNotBuilt) {
  const std::vector<std::string> tooLarge = {
      "18446744073709551616",      // 2^64
      "99999999999999999999",      // twenty digits above 2^64
      "0x10000000000000000",       // 2^64
      "0o2000000000000000000000",  // 2^64
      " 0x00010000000000000000 ",  // leading zeros and blanks do not hide it
      std::string(100'000, '9'),   // a hundred thousand digits
  };
  for (const std::string& part : tooLarge) {
    EXPECT_EQ(internal::readIntegerText(part), (IntegerText{false, std::nullopt}))
        << part.substr(0, 40);
    EXPECT_EQ(internal::readIntegerText("-" + part), (IntegerText{true, std::nullopt}))
        << part.substr(0, 40);
  }
  EXPECT_EQ(internal::readIntegerText(std::string(100'000, '0')), (IntegerText{false, 0}));
  EXPECT_EQ(internal::readIntegerText("-" + std::string(100'000, '0')), (IntegerText{false, 0}));
}

TEST(IntegerText, RefusedParts) {
  struct Case {
    std::string part;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"", "no digits at all"},
      {"   ", "white space only"},
      {"()", "parentheses around nothing"},
      {"( )", "parentheses around white space"},
      {"((7)", "one more opening than closing parenthesis"},
      {"(7))", "one more closing than opening parenthesis"},
      {"(7", "opening parenthesis never closed"},
      {"7)", "closing parenthesis never opened"},
      {")7(", "parentheses the wrong way round"},
      {"(7)(", "a parenthesis after the closing one"},
      {"(7)7", "digits after the closing parenthesis"},
      {"+7", "plus sign"},
      {"-(7)", "minus sign outside the parentheses"},
      {"- (7)", "minus sign and blank outside the parentheses"},
      {"--7", "two minus signs"},
      {"-", "minus sign without digits"},
      {"(-)", "minus sign without digits, in parentheses"},
      {"7-", "minus sign after the digits"},
      {"1e3", "exponent"},
      {"1.5", "fraction (a part never holds a dot, but the rule refuses it anyway)"},
      {"1,000", "digit separator"},
      {"1_000", "digit separator"},
      {"1 000", "blank between digits"},
      {"7a", "letter after decimal digits"},
      {"0x", "hex prefix without digits"},
      {"0X", "hex prefix without digits"},
      {"0o", "octal prefix without digits"},
      {"0xg", "not a hex digit"},
      {"0x1F.", "dot after hex digits"},
      {"0o8", "not an octal digit"},
      {"0o17 8", "blank inside octal digits"},
      {"0b101", "binary notation"},
      {"00x1F", "hex prefix after a leading zero"},
      {"x1F", "hex digits without the 0"},
      {"0x-1", "sign inside the notation"},
      {"0 x1F", "blank inside the hex prefix"},
      {"\u0663", "digit of another script (Arabic-Indic three)"},
      {"\uFF17", "fullwidth digit seven"},
      {"\u00857", "next line U+0085 is not a space separator"},
      {"\u20287", "line separator U+2028 is not a space separator"},
      {"\u200B7", "zero-width space U+200B is not a space separator"},
      {"\xC2", "a lone lead byte of the no-break space"},
      {"\xE2\x80 7", "a truncated U+2000"},
      {"7\xC2\xA1", "inverted exclamation mark, close to a no-break space in UTF-8"},
      {std::string("7\0", 2), "a NUL after the digits"},
      {"99999999999999999999999x", "too large, but first of all not an integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal::readIntegerText(c.part), std::nullopt) << c.part << ": " << c.why;
  }
}

TEST(IntegerText, UnboundedNestingIsReadInOnePass) {
  constexpr std::size_t kDepth = 200'000;
  const std::string open(kDepth, '(');
  const std::string close(kDepth, ')');
  EXPECT_EQ(internal::readIntegerText(open + "7" + close), (IntegerText{false, 7}));
  EXPECT_EQ(internal::readIntegerText(repeat("( ", kDepth) + "-7" + repeat(" )", kDepth)),
            (IntegerText{true, 7}));
  EXPECT_EQ(internal::readIntegerText(open + "(7" + close), std::nullopt);
  EXPECT_EQ(internal::readIntegerText(open + "7)" + close), std::nullopt);
  EXPECT_EQ(readOctets(open + "7" + close).getBinary(), "00000111");
}

TEST(IntegerText, AgreesWithTheLayeredModelOnRandomParts) {
  static const std::array<std::string_view, 24> tokens = {
      "(", ")", "(", ")", "-", "+", " ", "\t", "\u00A0", "\u3000", "0",    "0",
      "1", "7", "9", "x", "X", "o", "O", "a",  "F",      "g",      "\xC2", "\x80"};
  Speller speller(2024);
  for (int i = 0; i < 40'000; ++i) {
    std::string part;
    if (speller.chance(50)) {
      for (std::uint64_t n = speller.below(10); n > 0; --n)
        part += tokens[speller.below(tokens.size())];
    } else {
      // A well-formed part, then maybe one random token inserted or one byte removed.
      part = speller.oddPart();
      if (!part.empty() && speller.chance(40)) {
        const std::size_t at = speller.below(part.size());
        if (speller.chance(50)) {
          part.erase(at, 1);
        } else {
          part.insert(at, tokens[speller.below(tokens.size())]);
        }
      }
    }
    const std::optional<Integer> model = integerTextModel(part);
    const std::optional<IntegerText> scanned = internal::readIntegerText(part);
    ASSERT_EQ(scanned.has_value(), model.has_value()) << '[' << part << ']';
    if (model) {
      EXPECT_EQ(*scanned, asIntegerText(*model)) << '[' << part << ']';
    }
  }
}

// ---------------------------------------------------------------------------
// readOctets
// ---------------------------------------------------------------------------

TEST(ReadOctets, BitsOfEveryPartInOrder) {
  const std::string ones64(64, '1');
  struct Case {
    std::string text;
    std::string bits;
  };
  const std::vector<Case> cases = {
      {"192.168.1.1", "11000000101010000000000100000001"},
      {"0.0.0.0", std::string(32, '0')},
      {"255.255.255.255", std::string(32, '1')},
      {"001.002.003.004", "00000001000000100000001100000100"},
      {" 7 .(8).-0.0x1F", "00000111000010000000000000011111"},
      {"1.2.3.256",
       "00000001000000100000001100000001"
       "00000000"},
      {"1.2.3", "000000010000001000000011"},
      {"1.2.3.4.5", "0000000100000010000000110000010000000101"},
      {"7", "00000111"},
      {"65535.0",
       "1111111111111111"
       "00000000"},
      {"1.2.3.18446744073709551615", "000000010000001000000011" + ones64},
      {"0x100000000", "00000001" + std::string(32, '0')},
      {"(-0).0o377.0XfF.( 1 )", "00000000111111111111111100000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readOctets(c.text).getBinary(), c.bits) << c.text;
    EXPECT_EQ(internal::readOctetsGeneral(c.text).getBinary(), c.bits) << c.text;
  }
}

TEST(ReadOctets, FirstFailingPartFromTheLeftDecides) {
  struct Case {
    std::string text;
    Kind kind;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"1..2.3", Kind::NotAnInteger, "empty second part"},
      {"", Kind::NotAnInteger, "the empty text is one empty part"},
      {"a.b.c.d", Kind::NotAnInteger, "letters"},
      {"1.2.3.", Kind::NotAnInteger, "trailing dot makes an empty last part"},
      {"1.2.3.-1", Kind::OutOfRange, "negative"},
      {"1.2.3.(-1)", Kind::OutOfRange, "negative in parentheses"},
      {"1.2.3.- 1", Kind::OutOfRange, "negative with a blank after the sign"},
      {"1.2.3.18446744073709551616", Kind::OutOfRange, "2^64 in decimal"},
      {"1.2.3.0x10000000000000000", Kind::OutOfRange, "2^64 in hex"},
      {"1.2.3.0o2000000000000000000000", Kind::OutOfRange, "2^64 in octal"},
      {"a.-1", Kind::NotAnInteger, "first part is not an integer"},
      {"-1.a", Kind::OutOfRange, "first part is negative; the second is never read"},
      {"99999999999999999999999x.1.2.3", Kind::NotAnInteger, "syntax before size"},
      {"-1x.1.2.3", Kind::NotAnInteger, "syntax before sign"},
      {"1.2.3.4 5", Kind::NotAnInteger, "two numbers in one part"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcomeOf([&] { return readOctets(c.text); }), failure(c.kind))
        << c.text << ": " << c.why;
    EXPECT_EQ(outcomeOf([&] { return internal::readOctetsGeneral(c.text); }), failure(c.kind))
        << c.text << ": " << c.why;
  }
  EXPECT_EQ(outcomeOf([] { return readOctets("1.2.3." + std::string(100'000, '7')); }),
            failure(Kind::OutOfRange));
}

TEST(ReadOctets, FastAndGeneralPathsAgreeWithTheModel) {
  Speller speller(7);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = speller.oddText();
    const Outcome model = readOctetsModel(text);
    EXPECT_EQ(outcomeOf([&] { return readOctets(text); }), model) << '[' << text << ']';
    EXPECT_EQ(outcomeOf([&] { return internal::readOctetsGeneral(text); }), model)
        << '[' << text << ']';
  }
}

TEST(ParseOrdinaryQuad, AcceptsExactlyTheOrdinaryQuads) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> value;
  };
  const std::vector<Case> cases = {
      {"192.168.1.1", 0xC0A80101},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"001.002.003.004", 0x01020304},
      {"1.2.3.256", std::nullopt},   // above 255
      {"1.2.3.0255", std::nullopt},  // four digits
      {"1.2.3", std::nullopt},       // three parts
      {"1.2.3.4.5", std::nullopt},   // five parts
      {"1.2.3.", std::nullopt},      // empty last part
      {" 1.2.3.4", std::nullopt},    // white space is for the general path
      {"1.2.3.0x4", std::nullopt},   // hex is for the general path
      {"1.2.3.-0", std::nullopt},    // signs are for the general path
      {"1.2.3.45", 0x0102032D},      // eight bytes: the second load overlaps the first fully
      {"1.2.3.4x", std::nullopt},    // eight bytes, the last no digit
      {"1.2.3.4", 0x01020304},       // seven bytes: the shortest quad
      {"1.2.34", std::nullopt},      // too short for four parts
      {std::string("1.2.3.4\0", 8), std::nullopt},  // a zero byte inside the text is no digit
      {"1.2.3.\xC4\xB5", std::nullopt},             // non-ASCII bytes
      {"255.255.255.2555", std::nullopt},           // sixteen bytes
      {"1.22.333.4", std::nullopt},                 // 333 is above 255
      {"1.2..34.5", std::nullopt},                  // an empty part among four dots
  };
  for (const Case& c : cases) EXPECT_EQ(internal::parseOrdinaryQuad(c.text), c.value) << c.text;

  Speller speller(99);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = speller.oddText();
    const std::optional<std::uint32_t> fast = internal::parseOrdinaryQuad(text);
    EXPECT_EQ(fast, ordinaryQuadModel(text)) << text;
    if (fast) {
      EXPECT_EQ(internal::readOctetsGeneral(text).getBinary(), bits32(*fast)) << text;
    }
  }
}

// packedModel is ordinaryQuadModel in parseOrdinaryQuadPacked's word, with
// the flag for a part of two or three digits that starts with '0'.
std::uint64_t packedModel(std::string_view text) {
  const std::optional<std::uint32_t> value = ordinaryQuadModel(text);
  if (!value) return 0;
  const std::vector<std::string> parts = readIp(text);
  const bool leadingZero = std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
    return part.size() > 1 && part.front() == '0';
  });
  return internal::kOrdinary | (leadingZero ? internal::kLeadingZero : 0) | *value;
}

TEST(ParseOrdinaryQuad, BothKernelsAgreeWithTheModel) {
  // Odd spellings, near misses built from digits and dots (lengths 5 to 17,
  // sometimes a stray byte), and canonical quads with one byte changed.
  constexpr std::uint64_t kSeed = 4242;
  Speller speller(kSeed);
  std::mt19937_64 rng(kSeed);
  const std::string_view alphabet = "0123456789...255";
  const std::string_view strays = std::string_view("x /\0\x80\xFF-", 7);
  std::vector<std::string> texts;
  for (int i = 0; i < 20'000; ++i) texts.push_back(speller.oddText());
  for (int i = 0; i < 50'000; ++i) {
    std::string text(5 + rng() % 13, '0');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    if (rng() % 8 == 0) text[rng() % text.size()] = strays[rng() % strays.size()];
    texts.push_back(text);
  }
  for (int i = 0; i < 20'000; ++i) {
    std::string text = speller.canonicalQuad();
    text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::uint64_t want = packedModel(text);
    EXPECT_EQ(internal::parseOrdinaryQuadScalar(text), want) << '[' << text << "] seed " << kSeed;
    if (internal::hasShuffleKernel()) {
      EXPECT_EQ(internal::parseOrdinaryQuadShuffle(text), want)
          << '[' << text << "] seed " << kSeed;
    }
    EXPECT_EQ(internal::parseOrdinaryQuadPacked(text), want) << '[' << text << "] seed " << kSeed;
  }
}

// ---------------------------------------------------------------------------
// showOctets
// ---------------------------------------------------------------------------

TEST(ShowOctets, OneDecimalNumberPerGroupOfEight) {
  struct Case {
    std::string bits;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"11000000101010000000000100000001", "192.168.1.1"},
      {std::string(32, '0'), "0.0.0.0"},
      {std::string(32, '1'), "255.255.255.255"},
      {"00000000", "0"},
      {"", ""},
      {"111", "7"},
      {"0000000100000000", "1.0"},
      {"1" + std::string(32, '0'), "128.0.0.0.0"},
      {"1" + std::string(24, '0'), "128.0.0.0"},
      {std::string(31, '1'), "255.255.255.127"},
      {std::string(72, '1'), "255.255.255.255.255.255.255.255.255"},
      {"00001010"
       "00000000"
       "00000000"
       "0000000"
       "1",
       "10.0.0.1"},
  };
  for (const Case& c : cases) {
    const Binary bits = mkBinary(c.bits);
    EXPECT_EQ(showOctets(bits), c.text) << c.bits;
    EXPECT_EQ(internal::showOctetsGeneral(bits), c.text) << c.bits;
  }
}

TEST(ShowOctets, FastAndGeneralRenderingsAgree) {
  Speller speller(5);
  for (int i = 0; i < 5000; ++i) {
    const std::size_t length = speller.chance(70) ? 32 : speller.below(70);
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += speller.chance(50) ? '1' : '0';
    const Binary bits = mkBinary(text);
    EXPECT_EQ(showOctets(bits), internal::showOctetsGeneral(bits)) << text;
    EXPECT_EQ(outcomeOf([&] { return showLogIp(bits); }),
              outcomeOf([&] { return mkLogIp(internal::showOctetsGeneral(bits)); }))
        << text;
    EXPECT_EQ(outcomeOf([&] { return showSubnetMask(bits); }),
              outcomeOf([&] { return mkSubnetMask(internal::showOctetsGeneral(bits)); }))
        << text;
  }
}

TEST(CanonicalText, MatchesDecimalRenderingOfEachOctet) {
  const std::vector<std::uint32_t> edges = {
      0, 1, 9, 10, 99, 100, 255, 256, 0x0A0B0C0D, 0x64646464, 0xFF00FF00, 0xFFFFFFFE, 0xFFFFFFFF};
  for (const std::uint32_t value : edges) {
    EXPECT_EQ(internal::canonicalText(value), canonicalModel(value)) << value;
    EXPECT_EQ(internal::addressAt(value).getLogIp(), canonicalModel(value)) << value;
  }
  Speller speller(3);
  for (int i = 0; i < 20'000; ++i) {
    const std::uint32_t value = speller.word();
    EXPECT_EQ(internal::addressAt(value).getLogIp(), canonicalModel(value)) << value;
  }
}

TEST(RoundTrip, RandomValuesComeBackCanonicalWithTheSameBits) {
  Speller speller(42);
  for (int i = 0; i < 20'000; ++i) {
    const std::uint32_t value = speller.word();
    const std::string canonical = canonicalModel(value);
    const Binary bits = mkBinary(bits32(value));
    EXPECT_EQ(showOctets(bits), canonical);
    EXPECT_EQ(readOctets(showOctets(bits)), bits) << canonical;
    const LogIp address = showLogIp(bits);
    EXPECT_EQ(address.getLogIp(), canonical);
    EXPECT_EQ(readLogIp(address), bits) << canonical;
    EXPECT_EQ(showLogIp(readLogIp(mkLogIp(canonical))).getLogIp(), canonical);
    EXPECT_EQ(showSubnetMask(readSubnetMask(mkSubnetMask(canonical))).getSubnetMask(), canonical);
  }
}

// ---------------------------------------------------------------------------
// Constructors and reading
// ---------------------------------------------------------------------------

TEST(MkLogIp, KeepsFourPartTextsExactly) {
  for (const std::string text : {"192.168.1.1", "192.168.001.001", "...", " a.b.c.d ", "1.2.3.256",
                                 "\xC3\xA9.\"\\.\x7F.\n"}) {
    EXPECT_EQ(mkLogIp(text).getLogIp(), text);
  }
  EXPECT_NE(mkLogIp("192.168.1.1"), mkLogIp("192.168.001.001"));
}

TEST(MkLogIp, RefusesOtherPartCounts) {
  for (const std::string text : {"1.2.3", "1.2.3.4.5", "", "1234", "192.168.1.1.", "...."}) {
    EXPECT_EQ(outcomeOf([&] { return mkLogIp(text); }), failure(Kind::NotAnAddress)) << text;
  }
}

TEST(MkSubnetMask, KeepsFourPartTextsExactly) {
  for (const std::string text :
       {"255.255.255.0", "0.0.0.0", "255.255.255.255", "255.0.255.0", "255.255.255.00"}) {
    EXPECT_EQ(mkSubnetMask(text).getSubnetMask(), text);
  }
}

TEST(MkSubnetMask, RefusalNamesTheTextUnescaped) {
  const std::string suffix = " NOT A SUBNETMASK VEK";
  for (const std::string text : {"255.255.255", "/24", "", "255.255.255.0.0", "\"\\\n\xC3\xA9"}) {
    EXPECT_EQ(outcomeOf([&] { return mkSubnetMask(text); }), failure(Kind::NotAMask, text + suffix))
        << text;
  }
  try {
    (void)mkSubnetMask("255.255.255");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).size(), 32U);
  }
}

TEST(ReadLogIp, ReadsTheTextAsOctets) {
  EXPECT_EQ(readLogIp(mkLogIp("10.0.0.1")).getBinary(), "00001010000000000000000000000001");
  EXPECT_EQ(readLogIp(mkLogIp("0.0.0.0")).getBinary(), std::string(32, '0'));
  EXPECT_EQ(readLogIp(mkLogIp("1.2.3.256")).getBinary().size(), 40U);
  EXPECT_EQ(outcomeOf([] { return readLogIp(mkLogIp("1.x.3.4")); }), failure(Kind::NotAnInteger));
  EXPECT_EQ(outcomeOf([] { return readLogIp(mkLogIp("1.2.3.-1")); }), failure(Kind::OutOfRange));
}

TEST(ReadSubnetMask, ReadsTheTextAsOctets) {
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.255.255.0")).getBinary(),
            std::string(24, '1') + std::string(8, '0'));
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.255.240.0")).getBinary(),
            std::string(20, '1') + std::string(12, '0'));
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.0.255.0")).getBinary(),
            "11111111000000001111111100000000");
  EXPECT_EQ(outcomeOf([] { return readSubnetMask(mkSubnetMask("255.x.0.0")); }),
            failure(Kind::NotAnInteger));
  EXPECT_EQ(outcomeOf([] { return readSubnetMask(mkSubnetMask("255.255.255.-1")); }),
            failure(Kind::OutOfRange));
}

TEST(ShowLogIp, NeedsTwentyFiveToThirtyTwoBits) {
  EXPECT_EQ(showLogIp(mkBinary("11000000101010000000000100000001")).getLogIp(), "192.168.1.1");
  EXPECT_EQ(showLogIp(mkBinary("1" + std::string(24, '0'))).getLogIp(), "128.0.0.0");
  for (const std::size_t length : std::array<std::size_t, 6>{0, 8, 24, 33, 40, 64}) {
    EXPECT_EQ(outcomeOf([&] { return showLogIp(mkBinary(std::string(length, '1'))); }),
              failure(Kind::NotAnAddress))
        << length;
  }
}

TEST(ShowSubnetMask, RefusalNamesTheRenderedText) {
  const std::string suffix = " NOT A SUBNETMASK VEK";
  EXPECT_EQ(showSubnetMask(mkBinary(std::string(24, '1') + std::string(8, '0'))).getSubnetMask(),
            "255.255.255.0");
  EXPECT_EQ(outcomeOf([] { return showSubnetMask(mkBinary(std::string(24, '1'))); }),
            failure(Kind::NotAMask, "255.255.255" + suffix));
  EXPECT_EQ(outcomeOf([] { return showSubnetMask(mkBinary("")); }),
            failure(Kind::NotAMask, suffix));
  EXPECT_EQ(outcomeOf([] { return showSubnetMask(mkBinary(std::string(40, '1'))); }),
            failure(Kind::NotAMask, "255.255.255.255.255" + suffix));
}

TEST(ModifyLogIp, AppliesThenChecks) {
  const LogIp address = mkLogIp("1.2.3.4");
  EXPECT_EQ(
      modifyLogIp([](const std::string& t) { return std::string(t.rbegin(), t.rend()); }, address)
          .getLogIp(),
      "4.3.2.1");
  EXPECT_EQ(modifyLogIp([](const std::string& t) { return t; }, address), address);
  EXPECT_EQ(outcomeOf([&] {
              return modifyLogIp([](const std::string& t) { return t + ".0"; }, address);
            }),
            failure(Kind::NotAnAddress));
  // The transformation's own failure comes first and unchanged.
  EXPECT_THROW(
      (void)modifyLogIp([](const std::string&) -> std::string { throw std::domain_error("own"); },
                        address),
      std::domain_error);
}

// ---------------------------------------------------------------------------
// addOneLogIp
// ---------------------------------------------------------------------------

TEST(AddOneLogIp, StepsAcrossOctetAndAddressSpaceBoundaries) {
  struct Case {
    std::string from;
    std::string to;
  };
  const std::vector<Case> cases = {
      {"192.168.1.1", "192.168.1.2"},
      {"192.168.1.255", "192.168.2.0"},
      {"10.255.255.255", "11.0.0.0"},
      {"0.0.0.0", "0.0.0.1"},
      {"0.0.0.1", "0.0.0.2"},
      {"0.255.255.255", "1.0.0.0"},
      {"255.255.255.254", "255.255.255.255"},
      {"127.255.255.255", "128.0.0.0"},
      {"001.002.003.004", "1.2.3.5"},
      {" 1.(2).0x3.0o377", "1.2.4.0"},
      {"-0.0.0.0", "0.0.0.1"},
  };
  for (const Case& c : cases) {
    const LogIp from = mkLogIp(c.from);
    EXPECT_EQ(addOneLogIp(from).getLogIp(), c.to) << c.from;
    EXPECT_EQ(internal::addOneLogIpGeneral(from).getLogIp(), c.to) << c.from;
  }
}

TEST(AddOneLogIp, ReadsThenAddsThenCounts) {
  struct Case {
    std::string from;
    Kind kind;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"255.255.255.255", Kind::NotAnAddress, "2^32 renders as five numbers"},
      {"1.2.3.256", Kind::NotAnAddress, "forty bits give five numbers"},
      {"65535.65535.65535.65535", Kind::OutOfRange, "the first 64 bits are all ones"},
      {"0xFFFFFFFFFFFFFFFF.1.2.3", Kind::OutOfRange, "the first 64 bits are all ones"},
      {"1.2.x.4", Kind::NotAnInteger, "a text fault comes first"},
      {"1.2.3.-1", Kind::OutOfRange, "a negative part is refused when read"},
      {"1.2.3.", Kind::NotAnInteger, "an empty part is refused when read"},
      {"1.2.3.18446744073709551616", Kind::OutOfRange, "a part of 2^64 is refused when read"},
      {"0.0.1.18446744073709551615", Kind::NotAnAddress, "sum keeps 88 bits: eleven numbers"},
  };
  for (const Case& c : cases) {
    const LogIp from = mkLogIp(c.from);
    EXPECT_EQ(outcomeOf([&] { return addOneLogIp(from); }), failure(c.kind))
        << c.from << ": " << c.why;
    EXPECT_EQ(outcomeOf([&] { return internal::addOneLogIpGeneral(from); }), failure(c.kind))
        << c.from << ": " << c.why;
  }
}

TEST(AddOneLogIp, FastPathEqualsGeneralPath) {
  Speller speller(17);
  for (int i = 0; i < 20'000; ++i) {
    std::string text = speller.oddText();
    if (std::count(text.begin(), text.end(), '.') != 3) continue;
    const LogIp address = mkLogIp(text);
    EXPECT_EQ(outcomeOf([&] { return addOneLogIp(address); }),
              outcomeOf([&] { return internal::addOneLogIpGeneral(address); }))
        << '[' << text << ']';
  }
  for (int i = 0; i < 20'000; ++i) {
    const std::uint32_t value = speller.word();
    if (value == std::numeric_limits<std::uint32_t>::max()) continue;
    EXPECT_EQ(addOneLogIp(mkLogIp(canonicalModel(value))).getLogIp(), canonicalModel(value + 1));
  }
}

// ---------------------------------------------------------------------------
// Equality, ordering, hashing
// ---------------------------------------------------------------------------

TEST(Ordering, ComparesTextsNotNumbers) {
  EXPECT_LT(mkLogIp("10.0.0.1"), mkLogIp("9.0.0.1"));
  EXPECT_LT(mkLogIp("192.168.1.10"), mkLogIp("192.168.1.9"));
  EXPECT_LT(mkLogIp("1.2.3.4"), mkLogIp("1.2.3.45"));  // a proper prefix comes first
  EXPECT_NE(mkLogIp("1.2.3.4"), mkLogIp("01.2.3.4"));
  EXPECT_EQ(mkLogIp("1.2.3.4"), mkLogIp("1.2.3.4"));
  EXPECT_LT(mkLogIp("1.2.3.z"), mkLogIp("1.2.3.\xC3\xA9"));  // bytes compare unsigned
  EXPECT_LT(mkSubnetMask("255.0.0.0"), mkSubnetMask("32.0.0.0"));
  EXPECT_NE(mkSubnetMask("255.255.255.0"), mkSubnetMask("255.255.255.00"));
  EXPECT_EQ(std::max(mkLogIp("10.0.0.1"), mkLogIp("9.0.0.1")).getLogIp(), "9.0.0.1");
  EXPECT_EQ(std::min(mkSubnetMask("255.0.0.0"), mkSubnetMask("32.0.0.0")).getSubnetMask(),
            "255.0.0.0");
}

// byteOrder is the documented order of the texts, written out: byte by
// byte, each byte unsigned, a proper prefix first.
std::strong_ordering byteOrder(std::string_view a, std::string_view b) {
  const auto unsignedLess = [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), unsignedLess)) {
    return std::strong_ordering::less;
  }
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), unsignedLess)) {
    return std::strong_ordering::greater;
  }
  return std::strong_ordering::equal;
}

TEST(Ordering, BytesCompareUnsignedInSortedContainers) {
  using namespace std::string_literals;
  const std::vector<std::string> texts = {
      "1.2.3.4",        "1.2.3.45",   "10.0.0.1",   "9.0.0.1",   "1.2.3.\x7F",  // DEL, still ASCII
      "1.2.3.\x80",     "1.2.3.\xFF", "1.2.3.a",    "1.2.3.\0"s, "1.2.3.",      // a NUL, a prefix
      "\xC3\xA9.0.0.0", "z.0.0.0",    "1.2.3.\x01", "1.2.3.-1",
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
      EXPECT_EQ(mkLogIp(a) <=> mkLogIp(b), byteOrder(a, b));
      EXPECT_EQ(mkSubnetMask(a) <=> mkSubnetMask(b), byteOrder(a, b));
      EXPECT_EQ(mkLogIp(a) == mkLogIp(b), a == b);
    }
  }
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return byteOrder(a, b) < 0; });
  std::set<LogIp> addresses;
  std::set<SubnetMask> masks;
  for (const std::string& text : texts) {
    addresses.insert(mkLogIp(text));
    masks.insert(mkSubnetMask(text));
  }
  std::vector<std::string> fromAddresses;
  for (const LogIp& address : addresses) fromAddresses.push_back(address.getLogIp());
  std::vector<std::string> fromMasks;
  for (const SubnetMask& mask : masks) fromMasks.push_back(mask.getSubnetMask());
  EXPECT_EQ(fromAddresses, sorted);
  EXPECT_EQ(fromMasks, sorted);
}

TEST(Hash, EqualValuesHashAlike) {
  EXPECT_EQ(std::hash<LogIp>{}(mkLogIp("1.2.3.4")),
            std::hash<LogIp>{}(addOneLogIp(mkLogIp("1.2.3.3"))));
  const std::unordered_set<LogIp> addresses = {mkLogIp("1.2.3.4"), mkLogIp("1.2.3.4"),
                                               mkLogIp("01.2.3.4")};
  EXPECT_EQ(addresses.size(), 2U);
  const std::unordered_set<SubnetMask> masks = {mkSubnetMask("255.0.0.0"),
                                                mkSubnetMask("255.0.0.0")};
  EXPECT_EQ(masks.size(), 1U);
}

// ---------------------------------------------------------------------------
// Text form
// ---------------------------------------------------------------------------

TEST(TextForm, RecordsInParenthesesFromPrecedenceEleven) {
  const LogIp address = mkLogIp("1.2.3.4");
  EXPECT_EQ(show(address), "LogIp {getLogIp = \"1.2.3.4\"}");
  EXPECT_EQ(show(address).size(), 28U);
  EXPECT_EQ(show(mkLogIp("192.168.1.1")).size(), 32U);
  EXPECT_EQ(showsPrec(10, address), show(address));
  EXPECT_EQ(showsPrec(-3, address, "!"), show(address) + "!");
  EXPECT_EQ(showsPrec(11, address, " rest"), "(LogIp {getLogIp = \"1.2.3.4\"}) rest");
  const SubnetMask mask = mkSubnetMask("255.255.255.0");
  EXPECT_EQ(show(mask), "SubnetMask {getSubnetMask = \"255.255.255.0\"}");
  EXPECT_EQ(show(mask).size(), 44U);
  EXPECT_EQ(showsPrec(11, mask).size(), 46U);
  EXPECT_EQ(showsPrec(12, mask, "x"), "(" + show(mask) + ")x");
  EXPECT_EQ(show(mkSubnetMask("\"\\.\x7F.\t.\xC3\xA9"
                              "5")),
            "SubnetMask {getSubnetMask = \"\\\"\\\\.\\DEL.\\t.\\233\\&5\"}");
}

TEST(TextForm, ListsWithoutBlanks) {
  EXPECT_EQ(showList(std::span<const LogIp>{}), "[]");
  EXPECT_EQ(showList(std::span<const SubnetMask>{}, "z"), "[]z");
  const std::vector<LogIp> addresses = {mkLogIp("1.2.3.4"), mkLogIp("5.6.7.8")};
  EXPECT_EQ(showList(addresses, "."),
            "[LogIp {getLogIp = \"1.2.3.4\"},LogIp {getLogIp = \"5.6.7.8\"}].");
  const std::vector<SubnetMask> masks = {mkSubnetMask("0.0.0.0")};
  EXPECT_EQ(showList(masks), "[SubnetMask {getSubnetMask = \"0.0.0.0\"}]");
}

TEST(TextForm, StreamsWriteShow) {
  std::ostringstream out;
  out << mkLogIp("1.2.3.4") << '|' << mkSubnetMask("255.0.0.0");
  EXPECT_EQ(out.str(), show(mkLogIp("1.2.3.4")) + "|" + show(mkSubnetMask("255.0.0.0")));
}

// literalOf is the string literal that the text form writes for text.
// Dots are added in front to make the four parts that every LogIp has.
std::string literalOf(const std::string& text) {
  const auto dots = static_cast<std::size_t>(std::count(text.begin(), text.end(), '.'));
  const std::string filler(3 - dots, '.');
  const std::string form = show(mkLogIp(filler + text));
  const std::string head = "LogIp {getLogIp = \"" + filler;
  return form.substr(head.size(), form.size() - head.size() - 2);
}

TEST(StringLiteral, ControlCharactersByName) {
  const std::array<std::string_view, 32> names = {
      "\\NUL", "\\SOH", "\\STX", "\\ETX", "\\EOT", "\\ENQ", "\\ACK", "\\a",
      "\\b",   "\\t",   "\\n",   "\\v",   "\\f",   "\\r",   "\\SO",  "\\SI",
      "\\DLE", "\\DC1", "\\DC2", "\\DC3", "\\DC4", "\\NAK", "\\SYN", "\\ETB",
      "\\CAN", "\\EM",  "\\SUB", "\\ESC", "\\FS",  "\\GS",  "\\RS",  "\\US"};
  for (int code = 0; code < 32; ++code) {
    const std::string text(1, static_cast<char>(code));
    EXPECT_EQ(literalOf(text), names[static_cast<std::size_t>(code)]) << code;
    EXPECT_EQ(literalOf(text + "1"), std::string(names[static_cast<std::size_t>(code)]) + "1")
        << code;
  }
}

TEST(StringLiteral, RowByRow) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"'", "'"},
      {" azAZ09~!{}", " azAZ09~!{}"},
      {"\x7F", "\\DEL"},
      {"\x7F"
       "1",
       "\\DEL1"},
      {"\x0EH", "\\SO\\&H"},  // \SOH would read as one control character
      {"\x0E"
       "h",
       "\\SOh"},
      {"\x0E", "\\SO"},  // the closing quote needs no separator
      {"\x01H", "\\SOHH"},
      {"\xC3\xA9"
       "1",
       "\\233\\&1"},  // é then a digit
      {"\xC3\xA9"
       ".",
       "\\233."},
      {"\xC3\xA9", "\\233"},
      {"\xC2\x80", "\\128"},  // the first code point above 127
      {"\xE2\x82\xAC"
       "0",
       "\\8364\\&0"},                    // euro sign then a digit
      {"\xF0\x9D\x84\x9E", "\\119070"},  // a four-byte character
      {"\xF4\x8F\xBF\xBF"
       "9",
       "\\1114111\\&9"},  // the last code point
      {"\xC2\xA0"
       "7",
       "\\160\\&7"},  // a no-break space is escaped like any other
      {"\xC3\xA9\xC3\xA9", "\\233\\233"},
  };
  for (const Case& c : cases) EXPECT_EQ(literalOf(c.text), c.literal) << c.text;
}

TEST(StringLiteral, IllFormedUtf8IsOneReplacementPerMaximalSubpart) {
  const std::string r = "\\65533";
  struct Case {
    std::string text;
    std::string literal;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"\xFF", r, "a byte that never starts a character"},
      {"\x80", r, "a lone continuation byte"},
      {"\xC3", r, "a lead byte at the end"},
      {"\xC3"
       "1",
       r + "\\&1", "a replacement is a numeric escape too"},
      {"\xC3"
       "a",
       r + "a", "the letter after a bad lead byte is itself"},
      {"\xC0\xAF", r + r, "overlong two-byte form: C0 never starts a character"},
      {"\xE0\x80\x80", r + r + r, "overlong three-byte form"},
      {"\xED\xA0\x80", r + r + r, "a surrogate"},
      {"\xF4\x90\x80\x80", r + r + r + r, "above U+10FFFF"},
      {"\xF5\x80", r + r, "F5 never starts a character"},
      {"\xE2\x82", r, "a truncated euro sign is one sequence"},
      {"\xE2\x82"
       "A",
       r + "A", "a truncated euro sign before a letter"},
      {"\xF0\x9D\x84"
       "1",
       r + "\\&1", "a truncated four-byte character before a digit"},
      {"\xE2\x28\xA1", r + "(" + r, "an ASCII byte ends the sequence and stands for itself"},
      {"\xE2\x82\xE2\x82\xAC", r + "\\8364", "a truncated sequence, then a whole one"},
  };
  for (const Case& c : cases) EXPECT_EQ(literalOf(c.text), c.literal) << c.why;
}

}  // namespace
}  // namespace quarvel
