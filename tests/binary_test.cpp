// Tests of the bit-string module: the value type and its text form, the
// conversions to and from integers, octets, bitwise combination and
// arithmetic. The differential tests hold the 64-bit fast paths equal to a
// slow model that computes on Integer step by step: the weights of base2,
// the largest weight first.

#include <quarvel/binary.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

#include "support/outcome.hpp"
#include "support/print_integer.hpp"
#include "support/print_kind.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;

using support::kInvalidBits;
using support::kOutOfRange;
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

Binary bits(std::string text) { return mkBinary(std::move(text)); }
std::string ones(std::size_t count) { return std::string(count, '1'); }
std::string zeros(std::size_t count) { return std::string(count, '0'); }
// oneThen returns a '1' followed by count '0' characters: 2^count as bits.
std::string oneThen(std::size_t count) {
  std::string text(count + 1, '0');
  text.front() = '1';
  return text;
}
// The shift yields an unevaluated GMP expression; the Integer return type forces it into a value
// before the temporary 1 goes away.
Integer pow2(unsigned long exponent) { return Integer(1) << exponent; }
// The number goes through decimal text because the GMP class has no constructor for long long
// types, and unsigned long is only 32 bits wide on some platforms. The text form is exact for the
// whole 64-bit range.
Integer exact(std::uint64_t value) { return Integer(std::to_string(value)); }

// expectError runs f and checks that it throws the library's error with
// exactly this kind and message (what() too).
template <class F>
void expectError(F&& f, Kind kind, std::string_view message) {
  // The result of f is dropped. If f returns normally, the outcome holds the text "no error",
  // which differs from a failure, so a missing exception shows up in the comparison below rather
  // than passing unnoticed.
  const support::Outcome<std::string> got = support::attempt(
      [&] {
        std::invoke(f);
        return std::string("no error");
      },
      [](const Error& e) { EXPECT_EQ(std::string(e.what()), e.message()); });
  // Kind and message are compared together, so an error of the right kind with another text fails
  // too, as does the right text under another kind.
  const support::Failure want{kind, std::string(message)};
  EXPECT_EQ(got, want);
}

template <class F>
void expectOutOfRange(F&& f) {
  expectError(std::forward<F>(f), Kind::OutOfRange, kOutOfRange);
}

template <class F>
void expectInvalidBits(F&& f) {
  expectError(std::forward<F>(f), Kind::InvalidBits, kInvalidBits);
}

// Slow model: the conversions written out step by step on Integer, with a
// table of powers of two of its own. nullopt stands for the "qwer" failure.
namespace model {

// Entry k holds 2^k, in ascending order, for k from 0 to 63. The static table is built once on the
// first call and shared from then on. It is computed by repeated doubling and does not call base2,
// so an error in the library's table cannot carry over into the expected values.
const std::vector<Integer>& weights() {
  static const std::vector<Integer> table = [] {
    std::vector<Integer> powers;
    Integer power = 1;
    for (int k = 0; k < 64; ++k) {
      powers.push_back(power);
      power *= 2;
    }
    return powers;
  }();
  return table;
}

// Writes n by greedy subtraction. For 5 the weights 1, 2 and 4 are collected; going back from 4,
// the rest runs 5, 1, 1, 0 and the digits become "101", then "00000101" after padding. Zero needs
// its own return because no weight is collected for it and the result would be an empty text.
std::optional<std::string> toBinary(const Integer& n) {
  if (n == 0) return zeros(8);
  std::vector<Integer> used;
  for (const Integer& weight : weights()) {
    // Stopping here relies on the ascending order of the table. It also leaves out weights above
    // n, so the first digit written is a '1' for every positive n.
    if (weight > n) break;
    used.push_back(weight);
  }
  std::string digits;
  Integer rest = n;
  // The largest weight must be tried first: taking each weight that still fits gives the binary
  // digits only in this order.
  for (auto weight = used.rbegin(); weight != used.rend(); ++weight) {
    if (rest >= *weight) {
      digits += '1';
      rest -= *weight;
    } else {
      digits += '0';
    }
  }
  // One test covers both ends of the range. A negative n collects no weights, so the rest is still
  // n. For n of 2^64 or more, all 64 weights are subtracted and n - (2^64 - 1), at least 1,
  // remains.
  if (rest != 0) return std::nullopt;
  while (digits.size() % 8 != 0) digits.insert(digits.begin(), '0');
  return digits;
}

// The weight of a character depends on how many characters are counted, not on the full length.
// "101" gives weights 2^2 and 2^0, so 5; in a text of 70 characters the first has weight 2^63 and
// the last six have none. An empty text gives 0.
Integer fromBinary(const std::string& text) {
  // The cap also keeps the index into weights at 63 or below.
  const std::size_t counted = std::min<std::size_t>(text.size(), 64);
  Integer sum = 0;
  for (std::size_t i = 0; i < counted; ++i) {
    if (text[i] == '1') sum += weights()[counted - 1 - i];
  }
  return sum;
}

// The sum is formed on Integer, which cannot overflow, so a sum of 2^64 or more reaches toBinary
// intact and is turned into nullopt there.
std::optional<std::string> plus(const std::string& a, const std::string& b) {
  return toBinary(fromBinary(a) + fromBinary(b));
}

// A difference below zero stays negative on Integer instead of wrapping, and toBinary answers it
// with nullopt.
std::optional<std::string> minus(const std::string& a, const std::string& b) {
  return toBinary(fromBinary(a) - fromBinary(b));
}

// The number passes through toBinary before the addition, so an n outside 0 to 2^64 - 1 fails even
// where the sum would be in range: -1 with "00000101" gives nullopt, not 4.
std::optional<std::string> addInt(const Integer& n, const std::string& b) {
  const std::optional<std::string> nBits = toBinary(n);
  if (!nBits) return std::nullopt;
  return toBinary(fromBinary(*nBits) + fromBinary(b));
}

std::optional<std::string> addOne(const std::string& b) { return addInt(1, b); }

}  // namespace model

// expectModel checks a library result against the model's: the same text,
// or "qwer" from both.
template <class F>
void expectModel(const std::optional<std::string>& want, F&& got) {
  // The library call arrives as a callable, not as a finished value, so that its exception can
  // become an outcome and be compared with the expected one.
  EXPECT_EQ(support::textOf(std::forward<F>(got)),
            want ? support::Outcome<std::string>(*want) : support::qwer());
}

// Random inputs with a fixed seed, biased towards the edges that matter:
// every bit width, texts longer than 64 characters, values near 2^64.
class Inputs {
 public:
  // Equal seeds start equal sequences. Each test passes a seed of its own, so a change to the
  // draws in one test leaves the inputs of the others alone.
  explicit Inputs(std::uint64_t seed) : random_(seed) {}

  // A value whose bit width is spread evenly over 0 to 64.
  std::uint64_t anyWidth() {
    // The number of high bits to drop, 0 to 64. Plain random 64-bit numbers would nearly all be
    // close to full width and would hardly ever reach the short octet counts.
    const auto drop = static_cast<unsigned>(random_() % 65);
    // Shifting a 64-bit value by 64 is undefined in C++, so that case returns 0 directly. A shift
    // by 63 leaves 0 or 1.
    return drop == 64 ? 0 : random_() >> drop;
  }

  std::string anyText() {
    switch (random_() % 4) {
      case 0:  // an exact 64-bit value, often with extra leading zeros
        // One time in three, 0 to 11 zeros go in front. A value of 64 digits can then reach 75
        // characters, which pushes its last digits past the 64 that are read and changes the value
        // the text stands for.
        return zeros(random_() % 3 == 0 ? random_() % 12 : 0) + toBinary(anyWidth()).getBinary();
      case 1:  // a value just below 2^64, sometimes followed by ignored characters
        // The values 2^64 - 4 to 2^64 - 1 fill all 64 characters, so whatever is appended lies
        // past the limit and must not change the result. Adding even a small number to them can
        // cross 2^64.
        return toBinary(kMax64 - random_() % 4).getBinary() +
               (random_() % 2 == 0 ? "" : randomBits(random_() % 20));
      // Two of the four draws end here, so about half of the texts have no structure at all.
      // Lengths that are not whole octets, the empty text and lengths over 64 come from this case.
      default:  // random characters of any length from 0 to 99
        return randomBits(random_() % 100);
    }
  }

  // A raw draw for tests that need to choose between cases. It advances the same engine as the
  // other methods, so adding or removing a call changes every input drawn after it.
  std::uint64_t next() { return random_(); }

 private:
  std::string randomBits(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += (random_() & 1U) != 0 ? '1' : '0';
    return text;
  }

  // The standard fixes the sequence of this engine for a given seed. The methods above reduce its
  // numbers with remainders, shifts and masks rather than through the standard distributions,
  // whose results may differ between library implementations.
  std::mt19937_64 random_;
};

// Integers around every power of two up to 2^66, around 0 and the most
// negative built-in values, and one of thirty decimal digits.
std::vector<Integer> integersNearBounds() {
  // Neighbouring small powers give the same numbers more than once, such as 2 from both 2^0 + 1
  // and 2^1 + 0; callers only loop over the list or pick from it, so duplicates do no harm. Going
  // on to 2^66 puts values on both sides of the 2^64 limit.
  std::vector<Integer> values;
  for (unsigned long k = 0; k <= 66; ++k) {
    for (int delta = -2; delta <= 2; ++delta) values.emplace_back(pow2(k) + delta);
  }
  for (const Integer& v : std::vector<Integer>{-1, -2, -pow2(63), -pow2(64), pow2(64) * 3}) {
    values.push_back(v);
  }
  values.emplace_back("123456789012345678901234567890");
  values.emplace_back("-123456789012345678901234567890");
  return values;
}

// shortestOctets is the shortest digit string of the value of a text of at
// most 64 characters, padded on the left to whole octets.
std::string shortestOctets(std::string text) {
  // If there is no '1', find returns npos, the largest size value, and min cuts it down to the
  // text length, so the whole text is erased.
  text.erase(0, std::min(text.find('1'), text.size()));
  if (text.empty()) return zeros(8);
  // The outer remainder turns a padding of 8 into 0 when the length is already a multiple of 8.
  // For "101" it is (8 - 3) % 8 = 5 zeros, giving "00000101".
  return zeros((8 - text.size() % 8) % 8) + text;
}

// ---------------------------------------------------------------------------
// The value type

struct MakeCase {
  std::string text;
  bool valid;
};

TEST(MkBinary, KeepsValidTextsExactlyAndRefusesOthers) {
  // The literal with the NUL character is written in two pieces because "\01" would be read as a
  // single octal escape. Its explicit length of 4 keeps the characters from the NUL onwards, which
  // the constructor from a plain C string would cut off.
  const std::vector<MakeCase> cases = {
      {"", true},
      {"0", true},
      {"1", true},
      {"00000000", true},  // leading zeros are kept
      {"0101", true},
      {ones(1000) + zeros(1000), true},  // no upper bound on the length
      {"0120", false},                   // a '2' inside
      {"2", false},                      // a '2' alone
      {"0112", false},                   // the last character
      {" 01", false},                    // a blank first
      {"01 ", false},                    // a trailing blank
      {"01a1", false},                   // a letter
      {std::string("01\0"
                   "1",
                   4),
       false},                   // an embedded NUL character
      {"01\xc3\xa9", false},     // a non-ASCII character
      {ones(100) + "x", false},  // after many valid characters
  };
  for (const MakeCase& c : cases) {
    // The trace adds the row's text to each failure message, since the line number alone is the
    // same for every row of the table.
    SCOPED_TRACE(c.text);
    if (c.valid) {
      EXPECT_EQ(mkBinary(c.text).getBinary(), c.text);
    } else {
      expectInvalidBits([&] { (void)mkBinary(c.text); });
    }
  }
}

// Catching by the standard base class shows that a caller who does not know Error can still handle
// it and read its message. An exception outside that hierarchy would leave the handler unused and
// fail the test.
TEST(MkBinary, ErrorIsARuntimeError) {
  try {
    (void)mkBinary("x");
    FAIL() << "mkBinary accepted x";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), kInvalidBits);
  }
}

struct OrderCase {
  std::string a;
  std::string b;
  std::strong_ordering want;
};

TEST(BinaryOrder, IsLexicographicOnTheTexts) {
  const std::vector<OrderCase> cases = {
      {"011", "1", std::strong_ordering::less},  // not numeric across lengths
      {"0", "00", std::strong_ordering::less},   // a prefix comes first
      {"10", "01", std::strong_ordering::greater},
      {"0101", "0101", std::strong_ordering::equal},
      {"", "0", std::strong_ordering::less},
      {"", "", std::strong_ordering::equal},
      {"0", "00000000", std::strong_ordering::less},  // same value, different texts
      {"0101", "101", std::strong_ordering::less},
      {"11111111", "100000000", std::strong_ordering::greater},  // 255 after 256
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const Binary a = bits(c.a);
    const Binary b = bits(c.b);
    EXPECT_EQ(a <=> b, c.want);
    // Comparing 0 with an ordering reverses it: less becomes greater and equal stays equal. The
    // swapped comparison must therefore give the mirror image of the first.
    EXPECT_EQ(b <=> a, 0 <=> c.want);
    EXPECT_EQ(a == b, c.want == 0);
    EXPECT_EQ(a != b, c.want != 0);
    EXPECT_EQ(a < b, c.want < 0);
    EXPECT_EQ(a <= b, c.want <= 0);
    EXPECT_EQ(a > b, c.want > 0);
    EXPECT_EQ(a >= b, c.want >= 0);
    // For equal elements both std::max and std::min return their first argument, which is why only
    // a result below zero selects the other side.
    EXPECT_EQ(std::max(a, b).getBinary(), c.want < 0 ? c.b : c.a);
    EXPECT_EQ(std::min(a, b).getBinary(), c.want < 0 ? c.a : c.b);
  }
}

// The set drops elements that compare equivalent, so all five coming back also shows that "0" and
// "00" are kept as different values.
TEST(BinaryOrder, SortsInSetsAsTheTexts) {
  const std::set<Binary> values = {bits("1"), bits("011"), bits(""), bits("0"), bits("00")};
  std::vector<std::string> texts;
  for (const Binary& b : values) texts.push_back(b.getBinary());
  EXPECT_EQ(texts, (std::vector<std::string>{"", "0", "00", "011", "1"}));
}

// Equal values must have equal hashes, and that is all that is asserted about the hash itself;
// unequal values may collide. In the set the two "0101" merge, leaving three of four, while "101"
// stays apart from "0101" although both stand for 5.
TEST(BinaryHash, FollowsEquality) {
  const std::hash<Binary> hash;
  EXPECT_EQ(hash(bits("0101")), hash(bits(std::string("0101"))));
  const std::unordered_set<Binary> set = {bits("0101"), bits("101"), bits("0101"), bits("")};
  EXPECT_EQ(set.size(), 3U);
  EXPECT_TRUE(set.contains(bits("101")));
  EXPECT_FALSE(set.contains(bits("1010")));
}

struct ModifyCase {
  const char* name;
  // The lambdas in the table each have a type of their own; std::function gives them a common one
  // so that they fit in one vector.
  std::function<std::string(const std::string&)> f;
  std::string input;
  std::optional<std::string> want;  // nullopt: "qasldkfasdf"
};

// The transformation may shorten, lengthen or empty the text, since only the characters of its
// result are checked. The last row starts from an empty value, so the rejected blank can only have
// come from the transformation.
TEST(ModifyBinary, ValidatesTheTransformedText) {
  const std::vector<ModifyCase> cases = {
      {"reverse", [](const std::string& t) { return std::string(t.rbegin(), t.rend()); }, "0011",
       "1100"},
      {"empty", [](const std::string&) { return std::string(); }, "0011", ""},
      {"lengthen", [](const std::string& t) { return t + t + "1"; }, "01", "01011"},
      {"append 2", [](const std::string& t) { return t + "2"; }, "0011", std::nullopt},
      {"prefix blank", [](const std::string& t) { return std::string(1, ' ').append(t); }, "",
       std::nullopt},
  };
  for (const ModifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Binary input = bits(c.input);
    if (c.want) {
      EXPECT_EQ(modifyBinary(c.f, input).getBinary(), *c.want);
    } else {
      expectInvalidBits([&] { (void)modifyBinary(c.f, input); });
    }
    EXPECT_EQ(input.getBinary(), c.input);  // the argument is not changed
  }
}

// This type has no base class, so it gets through only if modifyBinary leaves exceptions it does
// not know alone; a handler for std::exception would not match it.
struct TransformationFailure {
  int code;
};

TEST(ModifyBinary, FailureOfTheTransformationReachesTheCaller) {
  const Binary input = bits("0101");
  try {
    (void)modifyBinary([](const std::string&) -> std::string { throw TransformationFailure{7}; },
                       input);
    FAIL() << "no exception";
  } catch (const TransformationFailure& e) {
    EXPECT_EQ(e.code, 7);
  }
  // The library's own error keeps its kind and message: it is not turned into "qasldkfasdf".
  expectError(
      [&] {
        (void)modifyBinary(
            [](const std::string&) -> std::string { throw Error(Kind::OutOfRange, "qwer"); },
            input);
      },
      Kind::OutOfRange, kOutOfRange);
}

TEST(ModifyBinary, TransformationSeesTheValueText) {
  std::string seen;
  const Binary result = modifyBinary(
      [&seen](const std::string& t) {
        seen = t;
        return std::string("1");
      },
      bits("0110"));
  EXPECT_EQ(seen, "0110");
  EXPECT_EQ(result.getBinary(), "1");
}

// ---------------------------------------------------------------------------
// Text form

struct ShowCase {
  int precedence;
  std::string text;
  std::string rest;
  std::string want;
};

// The pair 10 and 11 marks the boundary, and -3 shows that negative precedences behave like 0. The
// rest is appended as it stands, without a separator of its own.
TEST(ShowsPrec, ParenthesisesFromPrecedenceEleven) {
  const std::vector<ShowCase> cases = {
      {0, "0101", "", R"(Binary {getBinary = "0101"})"},
      {10, "0101", "", R"(Binary {getBinary = "0101"})"},
      {11, "0101", "", R"((Binary {getBinary = "0101"}))"},
      {12, "1", "", R"((Binary {getBinary = "1"}))"},
      {-3, "1", "", R"(Binary {getBinary = "1"})"},
      {0, "", "", R"(Binary {getBinary = ""})"},
      {11, "", "", R"((Binary {getBinary = ""}))"},
      {10, "01", " tail", R"(Binary {getBinary = "01"} tail)"},
      {11, "01", " tail", R"((Binary {getBinary = "01"}) tail)"},  // the rest after the parenthesis
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.precedence);
    EXPECT_EQ(showsPrec(c.precedence, bits(c.text), c.rest), c.want);
  }
}

TEST(Show, IsPrecedenceZeroAndStreamsTheSame) {
  EXPECT_EQ(show(bits("0101")), R"(Binary {getBinary = "0101"})");
  // The fixed part takes 23 characters, as the empty value below shows. Four digits make 27, and
  // the pair of parentheses makes 29.
  EXPECT_EQ(show(bits("0101")).size(), 27U);
  EXPECT_EQ(showsPrec(11, bits("0101")).size(), 29U);
  EXPECT_EQ(show(bits("")).size(), 23U);
  std::ostringstream out;
  out << bits("10") << '|' << bits("");
  EXPECT_EQ(out.str(), R"(Binary {getBinary = "10"}|Binary {getBinary = ""})");
}

TEST(ShowList, BracketsAndCommasWithoutBlanks) {
  const std::vector<Binary> none;
  const std::vector<Binary> two = {bits("1"), bits("0")};
  // A list holding one empty value must still print that element, unlike the empty list, which is
  // only the brackets.
  const std::vector<Binary> one = {bits("")};
  EXPECT_EQ(showList(none), "[]");
  EXPECT_EQ(showList(none, "x"), "[]x");
  EXPECT_EQ(showList(two), R"([Binary {getBinary = "1"},Binary {getBinary = "0"}])");
  EXPECT_EQ(showList(two, " end"), R"([Binary {getBinary = "1"},Binary {getBinary = "0"}] end)");
  EXPECT_EQ(showList(one), R"([Binary {getBinary = ""}])");
}

// ---------------------------------------------------------------------------
// Integer conversion

TEST(Base2, HoldsTheSixtyFourPowersOfTwo) {
  const auto& table = base2();
  ASSERT_EQ(table.size(), 64U);
  for (unsigned long k = 0; k < 64; ++k) {
    Integer power;
    // GMP computes the power itself here, so the expected value comes from neither the library's
    // table nor the model's.
    mpz_ui_pow_ui(power.get_mpz_t(), 2, k);
    EXPECT_EQ(table[k], power) << k;
    EXPECT_EQ(base2<std::uint64_t>()[k], std::uint64_t{1} << k) << k;
    // A power of two in this range is exact in a double, so plain equality is the right test and
    // no tolerance is needed.
    EXPECT_EQ(base2<double>()[k], std::ldexp(1.0, static_cast<int>(k))) << k;
  }
  EXPECT_EQ(table.front(), 1);
  EXPECT_EQ(table.back(), pow2(63));
  // Comparing addresses shows that the form without a type argument returns the Integer table
  // itself and not a copy of it.
  EXPECT_EQ(&base2(), &base2<Integer>());  // one shared table
}

struct ToBinaryCase {
  Integer n;
  std::optional<std::string> want;  // nullopt: "qwer"
};

TEST(ToBinary, WritesWholeOctetsAndRefusesOutOfRange) {
  const std::vector<ToBinaryCase> cases = {
      {0, "00000000"},
      {1, "00000001"},
      {5, "00000101"},
      {255, "11111111"},
      {256, "0000000100000000"},
      {pow2(32) - 1, ones(32)},
      {pow2(32), zeros(7) + oneThen(32)},  // 40 characters
      {pow2(56) - 1, ones(56)},
      {pow2(56), zeros(7) + oneThen(56)},  // the first 64-character value
      {pow2(63), oneThen(63)},
      {pow2(64) - 1, ones(64)},
      {pow2(64), std::nullopt},                                   // one past the top
      {pow2(64) + 1, std::nullopt},                               // above the top
      {-1, std::nullopt},                                         // negative
      {-pow2(64), std::nullopt},                                  // far negative
      {Integer("123456789012345678901234567890"), std::nullopt},  // thirty digits
  };
  for (const ToBinaryCase& c : cases) {
    SCOPED_TRACE(c.n.get_str());
    // The expected text is the literal from the table, not an answer of the model. A mistake made
    // by both library and model would still be caught by these rows.
    expectModel(c.want, [&] { return toBinary(c.n); });
  }
}

TEST(ToBinary, WidthIsTheSmallestWholeOctetCount) {
  for (unsigned long k = 0; k < 64; ++k) {
    SCOPED_TRACE(k);
    // The division rounds down, so adding 7 first rounds up to whole octets: k = 7 gives 15 / 8 *
    // 8 = 8, and k = 8 gives 16 / 8 * 8 = 16.
    const std::size_t width = (k + 1 + 7) / 8 * 8;  // 2^k has k + 1 digits
    EXPECT_EQ(toBinary(pow2(k)).getBinary().size(), width);
    // 2^(k+1) - 1 is the largest number of k + 1 digits and 2^k the smallest, so the two lines
    // enclose every number of that width. At k = 63 this is 2^64 - 1, the last value accepted.
    EXPECT_EQ(toBinary(pow2(k + 1) - 1).getBinary().size(), width);
    EXPECT_EQ(octet(pow2(k)).size(), width / 8);
  }
}

struct FromBinaryCase {
  std::string text;
  Integer want;
};

TEST(FromBinary, ReadsAtMostTheFirstSixtyFourCharacters) {
  // In the row with oneThen(62), the text is a '1', 62 zeros and two more '1's. The first counts
  // 2^63, the 64th character counts 1 and the 65th counts nothing, which gives 2^63 + 1.
  const std::vector<FromBinaryCase> cases = {
      {"", 0},
      {"0", 0},
      {"101", 5},
      {"00000101", 5},
      {ones(64), pow2(64) - 1},
      {oneThen(64), pow2(63)},             // 65 characters: the last is not read
      {ones(72), pow2(64) - 1},            // 72 characters
      {zeros(64) + "1", 0},                // a '1' past the limit has no weight
      {oneThen(62) + "11", pow2(63) + 1},  // the 65th character is dropped
      {ones(1000), pow2(64) - 1},
  };
  for (const FromBinaryCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fromBinary(bits(c.text)), c.want);
    // The built-in form has to agree with the Integer form on each row, including those longer
    // than 64 characters.
    EXPECT_EQ(exact(fromBinary<std::uint64_t>(bits(c.text))), c.want);
  }
}

// ---------------------------------------------------------------------------
// Generic forms over the built-in integer types

template <class T>
class BuiltinIntegers : public ::testing::Test {};

using BuiltinTypes =
    ::testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                     std::uint32_t, std::int64_t, std::uint64_t, long long, unsigned long long>;
// Where int64_t is an alias of long, long long is still a separate type of the same width, so
// listing both makes sure that each of them is accepted.
TYPED_TEST_SUITE(BuiltinIntegers, BuiltinTypes);

TYPED_TEST(BuiltinIntegers, ConvertExactlyAtTheLimits) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  // std::to_string promotes the 8-bit types to int, so the limit is written as a number such as
  // "127" and not taken for a character.
  const Integer max(std::to_string(Limits::max()));
  EXPECT_EQ(toBinary(T{0}).getBinary(), "00000000");
  expectModel(model::toBinary(max), [] { return toBinary(Limits::max()); });
  EXPECT_EQ(octet(Limits::max()), octet(max));
  EXPECT_EQ(addInt(Limits::max(), bits("")), toBinary(max));
  EXPECT_EQ(addInt(T{1}, bits("11111111")).getBinary(), "0000000100000000");
  expectOutOfRange([] { (void)addInt(T{1}, bits(ones(64))); });  // the sum reaches 2^64
  EXPECT_EQ(fromBinary<T>(toBinary(Limits::max())), Limits::max());
  EXPECT_EQ(fromBinary<T>(bits("")), T{0});
  // digits leaves out the sign bit: 63 for int64_t and 64 for uint64_t. The 64-bit unsigned types
  // are excluded because one more than their maximum is 2^64, which toBinary itself refuses, and
  // because they can hold the value of 64 ones.
  if constexpr (Limits::digits < 64) {
    // One more than T holds is refused, not wrapped.
    const Binary tooBig = toBinary(max + 1);
    expectOutOfRange([&] { (void)fromBinary<T>(tooBig); });
    expectOutOfRange([] { (void)fromBinary<T>(bits(ones(64))); });
  }
  // The branch must be discarded at compile time: for an unsigned type, T{-1} is a narrowing
  // conversion and would not compile.
  if constexpr (Limits::is_signed) {
    expectOutOfRange([] { (void)toBinary(Limits::min()); });
    expectOutOfRange([] { (void)toBinary(T{-1}); });
    expectOutOfRange([] { (void)octet(Limits::min()); });
    // For a 64-bit T the sum would be 2^63 - 1 and fit, so the refusal must come from the negative
    // operand and not from the result.
    expectOutOfRange([] { (void)addInt(Limits::min(), bits(ones(64))); });
    expectOutOfRange([] { (void)addInt(T{-1}, bits("00000101")); });  // not 00000100
  }
}

TYPED_TEST(BuiltinIntegers, AgreeWithTheModelOnRandomValues) {
  using T = TypeParam;
  // The engine starts again from the same seed for each type, so the types differ in how they cut
  // the drawn numbers down.
  Inputs inputs(0x5eed0001);
  for (int i = 0; i < 2000; ++i) {
    const T n = static_cast<T>(inputs.anyWidth());  // modular, so negative values too
    const Integer value(std::to_string(n));
    const std::string b = inputs.anyText();
    SCOPED_TRACE(value.get_str() + " with " + b);
    expectModel(model::toBinary(value), [&] { return toBinary(n); });
    expectModel(model::addInt(value, b), [&] { return addInt(n, bits(b)); });
    // A negative n has no text to read back; the comparison with the model above has already
    // required an error for it.
    if (value >= 0) {
      EXPECT_EQ(fromBinary<T>(toBinary(n)), n);
    }
  }
}

TEST(GmpExpressions, ConvertLikeTheirValues) {
  const Integer a = 200;
  const long b = 56;
  const Integer top = pow2(64) - 1;
  // Adding GMP numbers gives an expression object whose type is not Integer, and the conversions
  // have to accept it and compute its value. The temporary inside it lives until the end of the
  // full expression, so it is still there when toBinary reads it.
  EXPECT_EQ(toBinary(Integer(a) + b).getBinary(), "0000000100000000");
  EXPECT_EQ(toBinary(a * a - 1).getBinary(), "1001110000111111");  // 39999
  EXPECT_EQ(toBinary(-a + 200).getBinary(), "00000000");
  EXPECT_EQ(toBinary(top + 0).getBinary(), ones(64));
  EXPECT_EQ(toBinary(Integer(1) << 63).getBinary(), oneThen(63));
  expectOutOfRange([&] { (void)toBinary(top + 1); });
  expectOutOfRange([&] { (void)toBinary(a - 201); });
  expectOutOfRange([] { (void)toBinary(Integer(1) << 64); });
  EXPECT_EQ(octet(a + a), (std::vector<Binary>{bits("00000001"), bits("10010000")}));  // 400
  expectOutOfRange([&] { (void)octet(a - 201); });
  EXPECT_EQ(addInt(a - 199, bits("11111111")).getBinary(), "0000000100000000");
  // "11001000" is 200, which brings the sum back to exactly 2^64 - 1. The last check uses 201 and
  // goes one past it.
  EXPECT_EQ(addInt(top - a, bits("11001000")).getBinary(), ones(64));
  expectOutOfRange([&] { (void)addInt(a - 201, bits("1")); });         // negative n
  expectOutOfRange([&] { (void)addInt(top + 1, bits("")); });          // n of 2^64
  expectOutOfRange([&] { (void)addInt(top - a, bits("11001001")); });  // the sum is 2^64
}

// ---------------------------------------------------------------------------
// Octet grouping

struct PadCase {
  std::string text;
  bool valid;
  // What fixets must return, with the zeros in front; the next field is for antifixets, with the
  // zeros at the end. Both are unused in rows that are not valid.
  std::string left;
  std::string right;
};

TEST(Fixets, PadToWholeOctetsOnEitherSide) {
  const std::vector<PadCase> cases = {
      {"", true, "", ""},
      {"1", true, "00000001", "10000000"},
      {"1111111", true, "01111111", "11111110"},
      {"101010101", true, "0000000101010101", "1010101010000000"},
      {"111111111", true, "0000000111111111", "1111111110000000"},
      {"01010101", true, "01010101", "01010101"},  // whole octets stay unchanged
      {ones(16), true, ones(16), ones(16)},
      {zeros(24), true, zeros(24), zeros(24)},
      {"0120", false, "", ""},      // a '2' inside
      {"12", false, "", ""},        // a '2' last
      {"0000000x", false, "", ""},  // a whole octet, still checked
      {"a", false, "", ""},         // one letter
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.valid) {
      EXPECT_EQ(fixets(c.text).getBinary(), c.left);
      // Zeros at the end change the value, unlike zeros in front: "1" read as a number is 1 after
      // fixets and 128 after antifixets.
      EXPECT_EQ(antifixets(c.text).getBinary(), c.right);
    } else {
      expectInvalidBits([&] { (void)fixets(c.text); });
      expectInvalidBits([&] { (void)antifixets(c.text); });
    }
  }
}

struct OctetCase {
  Integer n;
  // An empty list is free to mark the failure because a successful call never gives one: even 0
  // has one octet.
  std::vector<std::string> want;  // empty: "qwer"
};

TEST(Octet, CutsTheBitsIntoOctets) {
  const std::vector<OctetCase> cases = {
      {0, {"00000000"}},
      {255, {"11111111"}},
      {256, {"00000001", "00000000"}},
      {3232235777, {"11000000", "10101000", "00000001", "00000001"}},
      {pow2(64) - 1, std::vector<std::string>(8, "11111111")},
      {-1, {}},        // negative
      {pow2(64), {}},  // 2^64
  };
  for (const OctetCase& c : cases) {
    SCOPED_TRACE(c.n.get_str());
    if (c.want.empty()) {
      expectOutOfRange([&] { (void)octet(c.n); });
      continue;
    }
    std::vector<std::string> got;
    // The most significant octet comes first, so 256 gives "00000001" before "00000000".
    for (const Binary& b : octet(c.n)) got.push_back(b.getBinary());
    EXPECT_EQ(got, c.want);
  }
}

TEST(Octet, JoinsBackToToBinary) {
  Inputs inputs(0x5eed0002);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t n = inputs.anyWidth();
    SCOPED_TRACE(n);
    std::string joined;
    const std::vector<Binary> parts = octet(n);
    for (const Binary& part : parts) {
      EXPECT_EQ(part.getBinary().size(), 8U);
      joined += part.getBinary();
    }
    EXPECT_EQ(joined, toBinary(n).getBinary());
    // The width is the smallest possible, so a first octet of zeros would be superfluous for every
    // number except 0, whose only octet it is.
    EXPECT_EQ(parts.front().getBinary() == "00000000", n == 0);
  }
}

// ---------------------------------------------------------------------------
// Bitwise combination

struct BitwiseCase {
  std::string a;
  std::string b;
  std::string wantAnd;
  std::string wantOr;
};

TEST(AndOrBits, CombineAlignedAtTheFirstCharacter) {
  // Position k of one text is matched with position k of the other, whatever their lengths.
  // "00000001" meets the first eight zeros of the longer text, so AND gives no '1' although both
  // texts stand for 1. The rows of 70 characters show that the 64-character limit of the
  // conversions does not apply here.
  const std::vector<BitwiseCase> cases = {
      {"1100", "1010", "1000", "1110"},
      {"11110000", "1111", "1111", "1111"},  // the surplus of the longer is dropped
      {"11110000", "0000", "0000", "1111"},
      {"00000001", "0000000000000001", "00000000", "00000001"},  // not aligned at the end
      {"", "1010", "", ""},
      {"", "", "", ""},
      {ones(70), ones(64) + zeros(6), ones(70 - 6) + zeros(6), ones(70)},
  };
  for (const BitwiseCase& c : cases) {
    SCOPED_TRACE(c.a + " with " + c.b);
    const Binary a = bits(c.a);
    const Binary b = bits(c.b);
    EXPECT_EQ(andBits(a, b).getBinary(), c.wantAnd);
    EXPECT_EQ(andBits(b, a).getBinary(), c.wantAnd);
    EXPECT_EQ((a & b).getBinary(), c.wantAnd);
    EXPECT_EQ(orBits(a, b).getBinary(), c.wantOr);
    EXPECT_EQ(orBits(b, a).getBinary(), c.wantOr);
    EXPECT_EQ((a | b).getBinary(), c.wantOr);
  }
}

TEST(AndOrBits, FollowTheTruthRulesOnRandomTexts) {
  Inputs inputs(0x5eed0003);
  for (int i = 0; i < 2000; ++i) {
    const std::string a = inputs.anyText();
    const std::string b = inputs.anyText();
    SCOPED_TRACE(a + " with " + b);
    const std::string both = andBits(bits(a), bits(b)).getBinary();
    const std::string either = orBits(bits(a), bits(b)).getBinary();
    // The lengths are asserted, not merely expected, because the loop below indexes both results
    // and must not run past a shorter one.
    ASSERT_EQ(both.size(), std::min(a.size(), b.size()));
    ASSERT_EQ(either.size(), both.size());
    for (std::size_t k = 0; k < both.size(); ++k) {
      EXPECT_EQ(both[k] == '1', a[k] == '1' && b[k] == '1');
      EXPECT_EQ(either[k] == '1', a[k] == '1' || b[k] == '1');
    }
  }
}

enum class Operation { Plus, Minus, Times };

struct BinopCase {
  Operation op;
  std::string a;
  std::string b;
  std::optional<std::string> want;  // nullopt: "qwer"
};

// Each functor has a type of its own, so the operation in the table has to be turned into separate
// calls here.
Binary applyBinop(Operation op, const Binary& a, const Binary& b) {
  switch (op) {
    case Operation::Plus:
      // On two Integers the functors with empty brackets return an unevaluated GMP expression, not
      // an Integer, so these calls also check that binop accepts such a result. The typed
      // std::plus<Integer> at the end of the test covers the plain case.
      return binop(std::plus<>{}, a, b);
    case Operation::Minus:
      return binop(std::minus<>{}, a, b);
    case Operation::Times:
      return binop(std::multiplies<>{}, a, b);
  }
  throw std::logic_error("unknown operation");
}

TEST(Binop, WritesTheResultWithTheWidthOfItsValue) {
  // (2^32 - 1)^2 is 2^64 - 2^33 + 1. That is 31 ones, 32 zeros and a final '1', exactly 64 digits,
  // so it is still in range.
  const std::vector<BinopCase> cases = {
      {Operation::Plus, "11111111", "00000001", "0000000100000000"},
      {Operation::Minus, "0000000100000000", "00000001", "11111111"},  // shorter than a
      {Operation::Times, "00010000", "00010000", "0000000100000000"},
      {Operation::Minus, "101", "101", "00000000"},
      {Operation::Minus, "", "", "00000000"},
      {Operation::Times, ones(32), ones(32), ones(31) + zeros(32) + "1"},  // (2^32-1)^2
      {Operation::Plus, ones(72), "", ones(64)},                   // only 64 characters are read
      {Operation::Minus, "00000001", "00000010", std::nullopt},    // negative
      {Operation::Plus, ones(64), "1", std::nullopt},              // 2^64
      {Operation::Times, oneThen(32), oneThen(32), std::nullopt},  // 2^64
      {Operation::Times, ones(64), ones(64), std::nullopt},        // far beyond 64 bits
  };
  for (const BinopCase& c : cases) {
    SCOPED_TRACE(c.a + " with " + c.b);
    expectModel(c.want, [&] { return applyBinop(c.op, bits(c.a), bits(c.b)); });
  }
  EXPECT_EQ(binop(std::plus<Integer>{}, bits("1"), bits("1")).getBinary(), "00000010");
}

TEST(Binop, CallsTheOperationOnceWithTheFirstValueOnTheLeft) {
  int calls = 0;
  Integer left;
  Integer right;
  const Binary result = binop(
      [&](const Integer& x, const Integer& y) {
        // The lambda records what it receives and returns a fixed 0. Operands in swapped order, a
        // second call or a result taken from elsewhere would each break one of the checks below.
        // The second text has 65 characters, so its value also shows that the limit applies before
        // the operation is called.
        ++calls;
        left = x;
        right = y;
        return Integer(0);
      },
      bits("0101"), bits(ones(65)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(right, pow2(64) - 1);
  EXPECT_EQ(result.getBinary(), "00000000");
}

// Like the failure type used for modifyBinary, this has no base class, so a handler for standard
// exceptions in binop would not match it.
struct OperationFailure {
  int code;
};

TEST(Binop, FailureOfTheOperationReachesTheCaller) {
  try {
    (void)binop([](const Integer&, const Integer&) -> Integer { throw OperationFailure{42}; },
                bits("1"), bits("1"));
    FAIL() << "no exception";
  } catch (const OperationFailure& e) {
    EXPECT_EQ(e.code, 42);
  }
  // The kind thrown here differs from the one binop uses for results out of range, so a conversion
  // of the operation's errors into that kind would be noticed.
  expectError(
      [] {
        (void)binop(
            [](const Integer&, const Integer&) -> Integer {
              throw Error(Kind::NotAMask, "1.2.3 NOT A SUBNETMASK VEK");
            },
            bits("1"), bits("1"));
      },
      Kind::NotAMask, "1.2.3 NOT A SUBNETMASK VEK");
}

TEST(Binop, WorksInBuiltinTypes) {
  // uint8_t operands are promoted, so the sum does not wrap.
  EXPECT_EQ(binop<std::uint8_t>(std::plus<>{}, bits("11111111"), bits("1")).getBinary(),
            "0000000100000000");
  // The product fits in 64 bits, so the built-in multiplication gives the same digits as the
  // Integer row in the table above.
  EXPECT_EQ(binop<std::uint64_t>(std::multiplies<>{}, bits(ones(32)), bits(ones(32))).getBinary(),
            ones(31) + zeros(32) + "1");
  expectOutOfRange([] { (void)binop<std::int64_t>(std::minus<>{}, bits("1"), bits("10")); });
  // An operand that int8_t cannot hold is refused while reading it.
  expectOutOfRange([] { (void)binop<std::int8_t>(std::plus<>{}, bits("10000000"), bits("")); });
  // 127 + 127 is computed as int and gives 254. int8_t could not hold that, so the result must not
  // be forced back into the operand type.
  EXPECT_EQ(binop<std::int8_t>(std::plus<>{}, bits("1111111"), bits("1111111")).getBinary(),
            "11111110");
}

// ---------------------------------------------------------------------------
// Arithmetic

enum class Arithmetic { Plus, Minus, AddOne };

struct ArithmeticCase {
  Arithmetic fn;
  std::string a;
  std::string b;                    // unused by AddOne
  std::optional<std::string> want;  // nullopt: "qwer"
};

TEST(Arithmetic, ComputesExactlyAndRewritesTheWidth) {
  const std::vector<ArithmeticCase> cases = {
      {Arithmetic::Plus, "00000001", "00000001", "00000010"},
      {Arithmetic::Plus, "1", "1", "00000010"},  // operands need not be whole octets
      {Arithmetic::Plus, "11111111", "00000001", "0000000100000000"},          // grows
      {Arithmetic::Plus, "0000000000000001", "0000000000000001", "00000010"},  // shrinks
      {Arithmetic::Plus, "", "", "00000000"},
      {Arithmetic::Plus, ones(64), "00000000", ones(64)},
      {Arithmetic::Plus, ones(63), oneThen(63), ones(64)},         // exactly 2^64 - 1
      {Arithmetic::Plus, ones(72), "0", ones(64)},                 // the last 8 are not read
      {Arithmetic::Plus, ones(64), "00000001", std::nullopt},      // 2^64
      {Arithmetic::Plus, oneThen(63), oneThen(63), std::nullopt},  // 2^64
      {Arithmetic::Plus, ones(64), ones(64), std::nullopt},        // 2^65 - 2
      {Arithmetic::Minus, "00000101", "00000011", "00000010"},
      {Arithmetic::Minus, "00000001", "00000001", "00000000"},
      {Arithmetic::Minus, "0000000100000000", "00000001", "11111111"},
      {Arithmetic::Minus, ones(64), "", ones(64)},
      {Arithmetic::Minus, ones(65), ones(64), "00000000"},        // the 65th character is not read
      {Arithmetic::Minus, "00000001", "00000010", std::nullopt},  // negative
      {Arithmetic::Minus, "", "1", std::nullopt},                 // negative
      {Arithmetic::Minus, "", ones(64), std::nullopt},            // -(2^64 - 1)
      {Arithmetic::AddOne, "11111111", "", "0000000100000000"},
      {Arithmetic::AddOne, "", "", "00000001"},
      {Arithmetic::AddOne, ones(32), "", zeros(7) + oneThen(32)},
      {Arithmetic::AddOne, zeros(24) + "11111111", "", "0000000100000000"},
      {Arithmetic::AddOne, ones(63), "", oneThen(63)},
      {Arithmetic::AddOne, ones(64), "", std::nullopt},  // 2^64
  };
  for (const ArithmeticCase& c : cases) {
    // The trace shows both operands of the row; for AddOne the second one is empty and plays no
    // part.
    SCOPED_TRACE(c.a + " with " + c.b);
    const Binary a = bits(c.a);
    const Binary b = bits(c.b);
    switch (c.fn) {
      case Arithmetic::Plus:
        expectModel(c.want, [&] { return plusBits(a, b); });
        // The operator has to give the same text or the same error as the named function, so each
        // row is run through both. addOne has no operator form here.
        expectModel(c.want, [&] { return a + b; });
        break;
      case Arithmetic::Minus:
        expectModel(c.want, [&] { return minusBits(a, b); });
        expectModel(c.want, [&] { return a - b; });
        break;
      case Arithmetic::AddOne:
        expectModel(c.want, [&] { return addOne(a); });
        break;
    }
  }
}

struct AddIntCase {
  Integer n;
  std::string b;
  std::optional<std::string> want;  // nullopt: "qwer"
};

TEST(AddInt, RefusesAnOutOfRangeNumberBeforeAdding) {
  // The row with 2^64 - 256 and 255 ends exactly on 2^64 - 1, and the row with 2^64 - 1 and "1" is
  // one beyond. Together they fix the upper bound of the sum, while the negative rows fix the
  // check on n.
  const std::vector<AddIntCase> cases = {
      {5, "00000001", "00000110"},
      {0, "", "00000000"},
      {1, ones(64) + "1", std::nullopt},  // 2^64: only 64 characters are read
      {pow2(64) - 1, "", ones(64)},
      {pow2(64) - 256, "11111111", ones(64)},
      {-1, "00000101", std::nullopt},       // negative n, although the sum would fit
      {-pow2(64), ones(64), std::nullopt},  // negative n, the sum would be -1
      {pow2(64), "", std::nullopt},         // n of 2^64
      {pow2(64) - 1, "1", std::nullopt},    // the sum is 2^64
      {Integer("123456789012345678901234567890"), "", std::nullopt},
  };
  for (const AddIntCase& c : cases) {
    SCOPED_TRACE(c.n.get_str() + " with " + c.b);
    expectModel(c.want, [&] { return addInt(c.n, bits(c.b)); });
  }
}

// ---------------------------------------------------------------------------
// Differential tests: the 64-bit fast paths against the slow model

TEST(Differential, ToBinaryMatchesTheModel) {
  for (const Integer& n : integersNearBounds()) {
    SCOPED_TRACE(n.get_str());
    expectModel(model::toBinary(n), [&] { return toBinary(n); });
  }
  Inputs inputs(0x5eed0004);
  for (int i = 0; i < 5000; ++i) {
    const std::uint64_t n = inputs.anyWidth();
    SCOPED_TRACE(n);
    const std::optional<std::string> want = model::toBinary(exact(n));
    // An assertion stops the test before an empty optional would be dereferenced below, which is
    // undefined.
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(toBinary(n).getBinary(), *want);
    EXPECT_EQ(toBinary(exact(n)).getBinary(), *want);
    // Numbers from 2^63 upwards become negative here, so the same draws also exercise the refusal
    // of negative built-in values.
    const auto asSigned = static_cast<std::int64_t>(n);
    expectModel(model::toBinary(Integer(std::to_string(asSigned))),
                [&] { return toBinary(asSigned); });
  }
}

TEST(Differential, FromBinaryMatchesTheModel) {
  Inputs inputs(0x5eed0005);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = inputs.anyText();
    SCOPED_TRACE(text);
    const Integer want = model::fromBinary(text);
    EXPECT_EQ(fromBinary(bits(text)), want);
    // The Integer form and the 64-bit form are both held to the one model value, so they also
    // agree with each other.
    EXPECT_EQ(exact(fromBinary<std::uint64_t>(bits(text))), want);
  }
}

TEST(Differential, ArithmeticMatchesTheModel) {
  Inputs inputs(0x5eed0006);
  const std::vector<Integer> bounds = integersNearBounds();
  for (int i = 0; i < 5000; ++i) {
    const std::string a = inputs.anyText();
    // Half the time b lands within one of 2^64 - 1 - value(a), so the sum
    // straddles 2^64.
    std::string b = inputs.anyText();
    if (inputs.next() % 2 == 0) {
      // The largest number that can still be added to a. Being at most 2^64 - 1 and never
      // negative, it always has a text form.
      const Integer room = pow2(64) - 1 - fromBinary(bits(a));
      // The remainder is 0, 1 or 2, so y is room - 1, room or room + 1 and the sum with a is 2^64
      // - 2, 2^64 - 1 or 2^64. The subtraction is done on Integer, so it cannot wrap when room is
      // 0.
      const Integer y = room + static_cast<long>(inputs.next() % 3) - 1;
      // y leaves the range in two cases: it is -1 when a already stands for 2^64 - 1, and 2^64
      // when a stands for 0. Without the fallback to room, toBinary would throw here, while the
      // input is still being prepared.
      b = toBinary(y >= 0 && y < pow2(64) ? y : room).getBinary();
    }
    SCOPED_TRACE(a + " with " + b);
    expectModel(model::plus(a, b), [&] { return plusBits(bits(a), bits(b)); });
    expectModel(model::minus(a, b), [&] { return minusBits(bits(a), bits(b)); });
    // Both orders are tried because one of them is negative whenever the values differ, so each
    // round with different values covers a difference and a refusal.
    expectModel(model::minus(b, a), [&] { return minusBits(bits(b), bits(a)); });
    expectModel(model::addOne(a), [&] { return addOne(bits(a)); });
    // The picks include negative numbers and numbers of 2^64 and more, so the refusal of n is
    // tested against random texts as well as sums in range.
    const Integer& n = bounds[inputs.next() % bounds.size()];
    expectModel(model::addInt(n, a), [&] { return addInt(n, bits(a)); });
    const std::uint64_t m = inputs.anyWidth();
    expectModel(model::addInt(exact(m), a), [&] { return addInt(m, bits(a)); });
    const auto s = static_cast<std::int64_t>(m);
    expectModel(model::addInt(Integer(std::to_string(s)), a), [&] { return addInt(s, bits(a)); });
  }
}

// ---------------------------------------------------------------------------
// Round trips

TEST(RoundTrip, FromBinaryUndoesToBinary) {
  std::vector<Integer> values;
  for (const Integer& n : integersNearBounds()) {
    // The bounds outside 0 to 2^64 - 1 are left out because toBinary throws for them and there
    // would be nothing to read back.
    if (n >= 0 && n < pow2(64)) values.push_back(n);
  }
  Inputs inputs(0x5eed0007);
  for (int i = 0; i < 5000; ++i) values.push_back(exact(inputs.anyWidth()));
  for (const Integer& n : values) {
    SCOPED_TRACE(n.get_str());
    const Binary b = toBinary(n);
    EXPECT_EQ(fromBinary(b), n);
    EXPECT_EQ(exact(fromBinary<std::uint64_t>(b)), n);
  }
}

TEST(RoundTrip, ToBinaryOfFromBinaryIsTheShortestOctets) {
  Inputs inputs(0x5eed0008);
  for (int i = 0; i < 5000; ++i) {
    const std::string text = inputs.anyText();
    SCOPED_TRACE(text);
    // This direction does not restore the text: extra leading zeros and characters after the 64th
    // are lost, so "0000000000000101" comes back as "00000101". The expected text is made by
    // cutting and padding characters only, without any arithmetic, so it does not depend on the
    // conversions under test.
    EXPECT_EQ(toBinary(fromBinary(bits(text))).getBinary(),
              shortestOctets(text.substr(0, std::min<std::size_t>(text.size(), 64))));
  }
}

}  // namespace
}  // namespace quarvel
