// Tests of the text API's address unit (src/ip.cpp): splitting and joining
// dotted text, readOctets and showOctets, LogIp and SubnetMask, addOneLogIp,
// their order and hashes. Fast paths are held equal to the general path and
// to slow, literal models written here from the rules themselves.
#include <quarvel/ip.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ip_internal.hpp"
#include "support/outcome.hpp"
#include "support/speller.hpp"
#include "support/text_model.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;
using support::bits32;
using support::canonicalModel;
using support::Failure;
using support::integerTextModel;
using support::Speller;

// Outcome is what a call gave: the text of its value, or the error it raised.
using Outcome = support::Outcome<std::string>;

// Because a value and an error become the same type here, one EXPECT_EQ can hold two paths equal
// without the test knowing in advance whether the input is accepted or refused.
template <class F>
Outcome outcomeOf(F&& call) {
  return support::textOf(std::forward<F>(call));
}

Outcome failure(Kind kind, std::string_view message) { return Failure{kind, std::string(message)}; }

// Serves the kinds whose message does not depend on the input. The switch lists each kind and has
// no default, so a compiler that warns about unhandled enumerators can point here when a kind is
// added.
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
    // A mask refusal carries the refused text in its message, so a test must spell it out through
    // the two-argument overload. Asking for one of these three kinds here ends in the logic_error
    // below, which shows a mistake in the test and not in the code under test.
    case Kind::NotAMask:
    case Kind::NotAPrefix:
    case Kind::NotAnInterval:
      break;
  }
  throw std::logic_error("this failure needs its text");
}

// readOctetsModel is readOctets step by step: split, read each part by the
// model, convert with toBinary, append.
Outcome readOctetsModel(std::string_view text) {
  // The loop stops at the first part that raises, and the bits gathered so far are dropped with
  // it. That gives the model the left-to-right rule which the fast and general paths are held to.
  return outcomeOf([&] {
    std::string bits;
    for (const std::string& part : readIp(text)) {
      // A part that is not an integer is the one fault raised here. Sign and size are left to
      // toBinary, so within a part the syntax is judged before the range.
      const std::optional<Integer> value = integerTextModel(part);
      if (!value) throw Error(Kind::NotAnInteger, std::string(support::kNotAnInteger));
      bits += toBinary(*value).getBinary();
    }
    return mkBinary(bits);
  });
}

// ---------------------------------------------------------------------------
// readIp, showIp
// ---------------------------------------------------------------------------

TEST(ReadIp, SplitsAtEveryDot) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  // A text with n dots gives n + 1 parts, and empty parts are kept: "1..2" has two dots and gives
  // "1", "" and "2". Blanks and parentheses stay in the part, since splitting does not interpret
  // them.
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
  // The empty list and the list of one empty part both join to the empty text. So the round trip
  // holds from text to parts and back, but not from any list of parts: readIp("") gives one empty
  // part, not an empty list.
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
    // The length is drawn once, in the loop header, and each step picks a character by indexing
    // the literal. With so small an alphabet, leading, trailing and doubled dots turn up often,
    // which are the cases where a splitter can lose an empty part.
    for (std::uint64_t n = speller.below(12); n > 0; --n) text += ".a1 "[speller.below(4)];
    const std::vector<std::string> parts = readIp(text);
    // Counting the parts as well catches a splitter and joiner that make matching mistakes, which
    // the round trip alone would let through.
    EXPECT_EQ(parts.size(),
              static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1);
    EXPECT_EQ(showIp(parts), text);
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
    // The general path is called directly because readOctets may answer by a shorter route, and a
    // fault in the general one would then go unseen.
    EXPECT_EQ(internal::readOctetsGeneral(c.text).getBinary(), c.bits) << c.text;
  }
}

TEST(ReadOctets, FirstFailingPartFromTheLeftDecides) {
  struct Case {
    std::string text;
    Kind kind;
    const char* why;
  };
  // Two orders are fixed here. Parts are judged from left to right, so "a.-1" is NotAnInteger
  // while "-1.a" is OutOfRange. Within one part syntax comes before sign and size, so "-1x" is
  // NotAnInteger although it starts like a negative number. The largest part accepted is 2^64 - 1;
  // the three spellings of 2^64 are refused alike in decimal, hex and octal.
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
  // A part of 100,000 digits is still a well-formed integer, so it must be refused for its size
  // and not for its syntax.
  EXPECT_EQ(outcomeOf([] { return readOctets("1.2.3." + std::string(100'000, '7')); }),
            failure(Kind::OutOfRange));
}

TEST(ReadOctets, FastAndGeneralPathsAgreeWithTheModel) {
  Speller speller(7);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = speller.oddText();
    // The model is worked out first and both paths are compared with it, not just with each other,
    // so a mistake shared by the two paths still shows. The brackets in the failure text make
    // blanks at either end visible.
    const Outcome model = readOctetsModel(text);
    EXPECT_EQ(outcomeOf([&] { return readOctets(text); }), model) << '[' << text << ']';
    EXPECT_EQ(outcomeOf([&] { return internal::readOctetsGeneral(text); }), model)
        << '[' << text << ']';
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
    // Lengths of 32 bits are mixed with other lengths below 70, so the run covers short last
    // groups, empty input and more than 64 bits, and the two checks further down meet refusals as
    // well as accepted values.
    const std::size_t length = speller.chance(70) ? 32 : speller.below(70);
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += speller.chance(50) ? '1' : '0';
    const Binary bits = mkBinary(text);
    EXPECT_EQ(showOctets(bits), internal::showOctetsGeneral(bits)) << text;
    // showLogIp has to behave as rendering followed by mkLogIp, errors included. For 24 bits the
    // rendering has three numbers, so both sides must give the same NotAnAddress failure.
    EXPECT_EQ(outcomeOf([&] { return showLogIp(bits); }),
              outcomeOf([&] { return mkLogIp(internal::showOctetsGeneral(bits)); }))
        << text;
    // The mask's refusal quotes the rendered text, so this comparison also checks that a shorter
    // route builds the same message as the general rendering.
    EXPECT_EQ(outcomeOf([&] { return showSubnetMask(bits); }),
              outcomeOf([&] { return mkSubnetMask(internal::showOctetsGeneral(bits)); }))
        << text;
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
    // The value is random, so most of these masks are not a run of ones followed by zeros. The
    // mask type must carry them through unchanged all the same.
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
  // Both texts stand for the same bits, yet the values differ, because equality is that of the
  // kept texts.
  EXPECT_NE(mkLogIp("192.168.1.1"), mkLogIp("192.168.001.001"));
}

TEST(MkLogIp, RefusesOtherPartCounts) {
  // A trailing dot counts as one more, empty part: "192.168.1.1." has five and is refused, as is
  // "....". "1234" is one part, whatever number it stands for.
  for (const std::string text : {"1.2.3", "1.2.3.4.5", "", "1234", "192.168.1.1.", "...."}) {
    EXPECT_EQ(outcomeOf([&] { return mkLogIp(text); }), failure(Kind::NotAnAddress)) << text;
  }
}

// Texts of 0 to 20 bytes, dots among digits, NULs, blanks and bytes above
// 0x7F: both constructors keep a text of exactly three dots byte for byte
// (terminated, whatever its length), and refuse any other with their own
// failure. The lengths of 7 to 15, most quads, take a path of their own.
TEST(MkLogIp, KeepsOrRefusesByTheDotCountOnRandomTexts) {
  static constexpr char kByteList[] = "....0123456789 a\0\xFF";
  // The explicit length keeps the NUL and the 0xFF after it and drops the literal's own
  // terminator. Built from the bare pointer, the view would end at the NUL, and neither byte would
  // be tested.
  static constexpr std::string_view kBytes(kByteList, sizeof kByteList - 1);
  std::mt19937_64 rng(20261223);
  for (int i = 0; i < 40000; ++i) {
    // The remainder by 21 gives lengths 0 to 20, on both sides of the 7 to 15 range. The dots are
    // just filler, as each character is replaced by the loop below.
    std::string text(rng() % 21, '.');
    for (char& c : text) c = kBytes[rng() % kBytes.size()];
    // Three dots mean four parts, so this count is the constructors' whole rule and serves as the
    // oracle for both types.
    const bool four = std::count(text.begin(), text.end(), '.') == 3;
    if (four) {
      const LogIp address = mkLogIp(text);
      ASSERT_EQ(address.getLogIp(), text);
      // Reading the position just past the end is allowed for std::string, which must hold a NUL
      // there. Comparing the texts alone would not notice a missing terminator, since that
      // compares the stored length.
      ASSERT_EQ(address.getLogIp().c_str()[text.size()], '\0');
      const SubnetMask mask = mkSubnetMask(text);
      ASSERT_EQ(mask.getSubnetMask(), text);
      ASSERT_EQ(mask.getSubnetMask().c_str()[text.size()], '\0');
    } else {
      ASSERT_EQ(outcomeOf([&] { return mkLogIp(text); }), failure(Kind::NotAnAddress));
      // Both constructors refuse the same texts but differ in what they say. The mask's message
      // repeats the text byte for byte, with any NUL inside it, so it must be built by length and
      // not as a C string.
      ASSERT_EQ(outcomeOf([&] { return mkSubnetMask(text); }),
                failure(Kind::NotAMask, text + " NOT A SUBNETMASK VEK"));
    }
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
    // The refused text goes in front of the suffix raw: quotes, backslash and newline are not
    // escaped. For the empty text the message therefore starts with the suffix's own blank.
    EXPECT_EQ(outcomeOf([&] { return mkSubnetMask(text); }), failure(Kind::NotAMask, text + suffix))
        << text;
  }
  try {
    (void)mkSubnetMask("255.255.255");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // "255.255.255" has 11 characters and the suffix 21, so 32 shows that what() adds nothing
    // around the message.
    EXPECT_EQ(std::string(e.what()).size(), 32U);
  }
}

TEST(ReadLogIp, ReadsTheTextAsOctets) {
  EXPECT_EQ(readLogIp(mkLogIp("10.0.0.1")).getBinary(), "00001010000000000000000000000001");
  EXPECT_EQ(readLogIp(mkLogIp("0.0.0.0")).getBinary(), std::string(32, '0'));
  // 256 takes 16 bits, so the result has 8 + 8 + 8 + 16 = 40. Code that reads an address cannot
  // count on 32 bits just because the constructor accepted the text.
  EXPECT_EQ(readLogIp(mkLogIp("1.2.3.256")).getBinary().size(), 40U);
  EXPECT_EQ(outcomeOf([] { return readLogIp(mkLogIp("1.x.3.4")); }), failure(Kind::NotAnInteger));
  EXPECT_EQ(outcomeOf([] { return readLogIp(mkLogIp("1.2.3.-1")); }), failure(Kind::OutOfRange));
}

TEST(ReadSubnetMask, ReadsTheTextAsOctets) {
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.255.255.0")).getBinary(),
            std::string(24, '1') + std::string(8, '0'));
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.255.240.0")).getBinary(),
            std::string(20, '1') + std::string(12, '0'));
  // The zeros in the second octet stay where they are; reading a mask does not turn it into a
  // prefix length.
  EXPECT_EQ(readSubnetMask(mkSubnetMask("255.0.255.0")).getBinary(),
            "11111111000000001111111100000000");
  EXPECT_EQ(outcomeOf([] { return readSubnetMask(mkSubnetMask("255.x.0.0")); }),
            failure(Kind::NotAnInteger));
  EXPECT_EQ(outcomeOf([] { return readSubnetMask(mkSubnetMask("255.255.255.-1")); }),
            failure(Kind::OutOfRange));
}

TEST(ShowLogIp, NeedsTwentyFiveToThirtyTwoBits) {
  // The bounds follow from rendering one number per started group of eight: 25 to 32 bits make
  // four groups. 24 bits make three and 33 make five, so both are refused, which is why the loop
  // below tests the lengths on either side.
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
  // No bits render as the empty text, so the message is the suffix alone.
  EXPECT_EQ(outcomeOf([] { return showSubnetMask(mkBinary("")); }),
            failure(Kind::NotAMask, suffix));
  EXPECT_EQ(outcomeOf([] { return showSubnetMask(mkBinary(std::string(40, '1'))); }),
            failure(Kind::NotAMask, "255.255.255.255.255" + suffix));
}

TEST(ModifyLogIp, AppliesThenChecks) {
  const LogIp address = mkLogIp("1.2.3.4");
  // Reversing keeps the three dots, so the result passes the same part count that mkLogIp applies.
  // Appending ".0" makes a fifth part and is refused, which shows that the check runs on the new
  // text and not on the old one.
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
  // The kinds show the order of the steps. Reading faults come first, then the failure of the
  // addition, then the part count. "65535.65535.65535.65535" is 64 ones and would render as eight
  // numbers, yet it gives OutOfRange because the sum is refused before anything is counted. In the
  // last case the widths are 8 + 8 + 8 + 64 = 88 bits, which is eleven groups.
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
    // mkLogIp is called outside outcomeOf, so a text without exactly three dots would throw and
    // end the test. Such draws are skipped, so fewer comparisons are made than the loop count
    // suggests.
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
  // Plain char is signed on some platforms, where 0x80 would be -128 and sort before the ASCII
  // letters. The casts make this model give the same order everywhere.
  const auto unsignedLess = [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), unsignedLess)) {
    return std::strong_ordering::less;
  }
  // Neither text being less than the other means that they have the same bytes and the same
  // length, so the fall-through can report equal.
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), unsignedLess)) {
    return std::strong_ordering::greater;
  }
  return std::strong_ordering::equal;
}

TEST(Ordering, BytesCompareUnsignedInSortedContainers) {
  using namespace std::string_literals;
  // The texts are distinct and each has three dots, so both constructors accept them. The s suffix
  // keeps the NUL in "1.2.3.\0"; without it that entry would collapse into the plain prefix
  // "1.2.3." and the sets below would come out one short.
  const std::vector<std::string> texts = {
      "1.2.3.4",        "1.2.3.45",   "10.0.0.1",   "9.0.0.1",   "1.2.3.\x7F",  // DEL, still ASCII
      "1.2.3.\x80",     "1.2.3.\xFF", "1.2.3.a",    "1.2.3.\0"s, "1.2.3.",      // a NUL, a prefix
      "\xC3\xA9.0.0.0", "z.0.0.0",    "1.2.3.\x01", "1.2.3.-1",
  };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
      // Each pair is tested in both directions, and each text against itself, so less, greater and
      // equal all occur.
      EXPECT_EQ(mkLogIp(a) <=> mkLogIp(b), byteOrder(a, b));
      EXPECT_EQ(mkSubnetMask(a) <=> mkSubnetMask(b), byteOrder(a, b));
      EXPECT_EQ(mkLogIp(a) == mkLogIp(b), a == b);
    }
  }
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return byteOrder(a, b) < 0; });
  // A std::set iterates in the order of the type's own less-than and drops values it finds
  // equivalent. Comparing its contents with the sorted texts thus checks the order and that no two
  // different texts count as one.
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
  // One address is built from text and the other by addOneLogIp. Equal values must hash alike
  // however they were made, or a lookup in an unordered container would miss.
  EXPECT_EQ(std::hash<LogIp>{}(mkLogIp("1.2.3.4")),
            std::hash<LogIp>{}(addOneLogIp(mkLogIp("1.2.3.3"))));
  const std::unordered_set<LogIp> addresses = {mkLogIp("1.2.3.4"), mkLogIp("1.2.3.4"),
                                               mkLogIp("01.2.3.4")};
  EXPECT_EQ(addresses.size(), 2U);
  const std::unordered_set<SubnetMask> masks = {mkSubnetMask("255.0.0.0"),
                                                mkSubnetMask("255.0.0.0")};
  EXPECT_EQ(masks.size(), 1U);
}

}  // namespace
}  // namespace quarvel
