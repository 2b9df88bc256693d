// Tests of the integer-text scanner (src/integer_text.cpp): how one dotted
// part is read as an integer, held to the layered model of the rule in
// support/text_model.hpp on fixed and random parts.
#include <quarvel/binary.hpp>
#include <quarvel/ip.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "integer_text.hpp"
#include "support/speller.hpp"
#include "support/text_model.hpp"

namespace quarvel {
namespace internal {
// PrintTo lets failed expectations show the scanner's result.
void PrintTo(const IntegerText& read, std::ostream* out) {
  *out << (read.negative ? "-" : "+");
  // Tests whether a magnitude is present, not its value, so 0 is printed as a number.
  if (read.magnitude) {
    *out << *read.magnitude;
  } else {
    *out << "(2^64 or more)";
  }
}
}  // namespace internal

namespace {

using internal::IntegerText;
using support::integerTextModel;
using support::kWhiteSpaces;
using support::repeat;
using support::Speller;

// asIntegerText brings a big integer into the scanner's shape.
IntegerText asIntegerText(const Integer& value) {
  // The sign goes into its own flag. Zero has sign 0, so it is never negative, which matches how
  // the scanner must read "-0".
  const Integer magnitude = abs(value);
  IntegerText out;
  out.negative = sgn(value) < 0;
  // In base 2 the size is the exact bit count, so at most 64 bits means a value below 2^64. Larger
  // values leave the magnitude unset, the same shape the scanner gives them.
  if (mpz_sizeinbase(magnitude.get_mpz_t(), 2) <= 64) {
    out.magnitude = fromBinary<std::uint64_t>(toBinary(magnitude));
  }
  return out;
}

// The accepted forms: blanks at each layer, nested parentheses, a minus inside them, leading
// zeros, and the hex and octal prefixes in either case of letter.
TEST(IntegerText, AcceptedParts) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string part;
    bool negative;
    std::uint64_t magnitude;
  };
  // Prefixed digits are read in their own base: "0o17" is 1 * 8 + 7 = 15. The largest values
  // appear in all three notations, once with extra leading zeros in decimal and in hex, so a limit
  // on the digit count instead of the value would fail here.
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
    // A refused part is an empty optional, which is unequal to any IntegerText, so this one
    // comparison covers both acceptance and value.
    EXPECT_EQ(internal::readIntegerText(c.part), (IntegerText{c.negative, c.magnitude})) << c.part;
  }
}

TEST(IntegerText, EveryWhiteSpaceCharacterCountsOnEveryLayer) {
  for (const std::string_view space : kWhiteSpaces) {
    const std::string ws(space);
    // The character stands at five places: outside the parentheses, just inside them, and between
    // the minus and the digit.
    const std::string part = ws + "(" + ws + "-" + ws + "9" + ws + ")" + ws;
    EXPECT_EQ(internal::readIntegerText(part), (IntegerText{true, 9})) << part;
  }
}

// Too large is a different answer from refused: the result is present with its sign, and only the
// magnitude inside it is empty. Callers can thus tell a huge integer from a text that is no
// integer.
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
    // The message shows just the first 40 characters, since one case is a hundred thousand digits
    // long.
    EXPECT_EQ(internal::readIntegerText(part), (IntegerText{false, std::nullopt}))
        << part.substr(0, 40);
    // For the case that starts with a blank this also puts a blank between the minus and the
    // prefix, which is allowed.
    EXPECT_EQ(internal::readIntegerText("-" + part), (IntegerText{true, std::nullopt}))
        << part.substr(0, 40);
  }
  // Length alone must not flag a part as too large: these are as long as the longest case above,
  // yet their value is 0, and the minus leaves no sign on it.
  EXPECT_EQ(internal::readIntegerText(std::string(100'000, '0')), (IntegerText{false, 0}));
  EXPECT_EQ(internal::readIntegerText("-" + std::string(100'000, '0')), (IntegerText{false, 0}));
}

// Each part breaks one rule of the notation, and the answer must be an empty optional, not a
// result with an empty magnitude.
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

// A reader that called itself for each layer would need 200,000 nested calls here and could run
// out of stack.
TEST(IntegerText, UnboundedNestingIsReadInOnePass) {
  constexpr std::size_t kDepth = 200'000;
  const std::string open(kDepth, '(');
  const std::string close(kDepth, ')');
  EXPECT_EQ(internal::readIntegerText(open + "7" + close), (IntegerText{false, 7}));
  // Blanks inside each layer, with the minus in the innermost one, check that white space between
  // parentheses does not disturb the matching.
  EXPECT_EQ(internal::readIntegerText(repeat("( ", kDepth) + "-7" + repeat(" )", kDepth)),
            (IntegerText{true, 7}));
  // One unmatched parenthesis among 200,000 pairs must still refuse the part, first with an extra
  // opening one, then with an extra closing one.
  EXPECT_EQ(internal::readIntegerText(open + "(7" + close), std::nullopt);
  EXPECT_EQ(internal::readIntegerText(open + "7)" + close), std::nullopt);
  // The same nesting through the public reader: a text without dots is a single part, and 7 gives
  // the eight bits 00000111.
  EXPECT_EQ(readOctets(open + "7" + close).getBinary(), "00000111");
}

TEST(IntegerText, AgreesWithTheLayeredModelOnRandomParts) {
  // Parentheses and "0" are listed twice to be drawn more often, which makes nesting and prefixes
  // likelier. The last two tokens are stray bytes that are not valid UTF-8 alone.
  static const std::array<std::string_view, 24> tokens = {
      "(", ")", "(", ")", "-", "+", " ", "\t", "\u00A0", "\u3000", "0",    "0",
      "1", "7", "9", "x", "X", "o", "O", "a",  "F",      "g",      "\xC2", "\x80"};
  // The fixed seed is there so that a failing part can be met again on the next run.
  Speller speller(2024);
  for (int i = 0; i < 40'000; ++i) {
    std::string part;
    if (speller.chance(50)) {
      for (std::uint64_t n = speller.below(10); n > 0; --n)
        part += tokens[speller.below(tokens.size())];
    } else {
      // A well-formed part, then maybe one random token inserted or one byte removed.
      part = speller.oddPart();
      // The empty check comes first because there is no position to draw in an empty part.
      if (!part.empty() && speller.chance(40)) {
        const std::size_t at = speller.below(part.size());
        if (speller.chance(50)) {
          // Removing one byte can split a multi-byte space and leave a broken sequence behind,
          // which both readers must treat alike.
          part.erase(at, 1);
        } else {
          part.insert(at, tokens[speller.below(tokens.size())]);
        }
      }
    }
    const std::optional<Integer> model = integerTextModel(part);
    const std::optional<IntegerText> scanned = internal::readIntegerText(part);
    // This has to be an ASSERT: the test stops on a disagreement, so the scanned result below is
    // dereferenced only when it is present.
    ASSERT_EQ(scanned.has_value(), model.has_value()) << '[' << part << ']';
    if (model) {
      // The model's integer has no upper limit, so it is first brought to the scanner's shape. A
      // model value of 2^64 thus expects an empty magnitude. When both refuse the part, nothing is
      // left to compare.
      EXPECT_EQ(*scanned, asIntegerText(*model)) << '[' << part << ']';
    }
  }
}

}  // namespace
}  // namespace quarvel
