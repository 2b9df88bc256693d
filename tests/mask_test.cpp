// Netmasks and prefix lengths: the conversions against a bit-by-bit model,
// and the two readers' results, messages, kinds and positions.
#include <quarvel/mask.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/print_kind.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;

// modelLength counts leading ones bit by bit and checks that only zeros follow.
std::optional<int> modelLength(std::uint32_t mask) {
  // The test ones < 32 comes first in the loop so that the shift count cannot go negative: after
  // 32 ones, 31 - ones would be -1, which is undefined.
  int ones = 0;
  while (ones < 32 && ((mask >> (31 - ones)) & 1U) != 0) ++ones;
  // 0xFF00FF00 stops the count at 8, and the one found at bit 16 makes the answer empty. A zero
  // mask passes with length 0, and all ones skip this loop and give 32.
  for (int bit = ones; bit < 32; ++bit) {
    if (((mask >> (31 - bit)) & 1U) != 0) return std::nullopt;
  }
  return ones;
}

TEST(MaskOf, EveryLengthAgreesWithTheModel) {
  for (int length = 0; length <= 32; ++length) {
    const Ipv4 mask = maskOf(length);
    // The model judges maskOf on its own before prefixLength reads the same mask, so errors in the
    // two that cancel each other on the round trip still show.
    EXPECT_EQ(modelLength(mask.value()), length);
    EXPECT_EQ(prefixLength(mask), length);
  }
  // Literal values pin the byte order and both ends, independently of the model.
  EXPECT_EQ(maskOf(24), Ipv4(255, 255, 255, 0));
  EXPECT_EQ(maskOf(0), Ipv4(0U));
  EXPECT_EQ(maskOf(32), Ipv4(0xFFFFFFFFU));
}

TEST(MaskOf, RefusesLengthsOffTheRange) {
  const std::vector<std::pair<int, std::string>> cases = {
      {33, "not a prefix length: 33 (is above 32)"},
      {-1, "not a prefix length: -1 (is below 0)"},
      {1000, "not a prefix length: 1000 (is above 32)"},
  };
  for (const auto& [length, message] : cases) {
    try {
      (void)maskOf(length);
      // This failure is not fatal, so the remaining lengths are still tried.
      ADD_FAILURE() << length << " accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Kind::NotAPrefix);
      EXPECT_EQ(e.message(), message);
    }
  }
}

TEST(PrefixLength, AgreesWithTheModelOnRandomAndNearMasks) {
  // The fixed seed gives the same words on every run, so a failure can be repeated.
  std::mt19937 random(24);
  for (int i = 0; i < 100000; ++i) {
    std::uint32_t mask = static_cast<std::uint32_t>(random());
    // Most random words are far from masks: flip one bit of a real mask too.
    if (i % 2 == 0)
      mask = maskOf(static_cast<int>(random() % 33)).value() ^ (1U << (random() % 32));
    // Comparing the optionals covers refusals as well as lengths. Under /24, flipping bit 8 gives
    // 23 and flipping bit 7 gives 25; any other flip leaves a hole, and both sides must be empty.
    EXPECT_EQ(prefixLength(Ipv4(mask)), modelLength(mask)) << mask;
  }
}

struct MaskCase {
  std::string text;
  // Empty marks a refusal, since 0 is itself a valid result, that of 0.0.0.0.
  std::optional<std::uint32_t> want;
  std::string message;  // for a refusal
  // A zero-based offset into text: the start of a bad part (12 for the 256), the offending blank
  // (13), or the end of the text when parts are missing (9).
  std::size_t position = 0;
};

TEST(ParseNetmask, ResultsMessagesAndPositions) {
  const std::vector<MaskCase> cases = {
      {"255.255.255.0", 0xFFFFFF00U, ""},
      {"0.0.0.0", 0U, ""},
      {"255.255.255.255", 0xFFFFFFFFU, ""},
      {"255.0.255.0", std::nullopt, R"(not a netmask: "255.0.255.0" (its ones are not contiguous))",
       0},
      {"0.0.0.255", std::nullopt, R"(not a netmask: "0.0.0.255" (its ones are not contiguous))", 0},
      {"255.255.255.256", std::nullopt, R"(not a netmask: "255.255.255.256" (part 4 is above 255))",
       12},
      {"255.255.0", std::nullopt, R"(not a netmask: "255.255.0" (3 parts, 4 needed))", 9},
      {"255.255.255.0 ", std::nullopt,
       R"(not a netmask: "255.255.255.0 " (part 4 is not a decimal number))", 13},
      {"255.255.255.00", std::nullopt,
       R"(not a netmask: "255.255.255.00" (part 4 has a leading zero))", 12},
      {"", std::nullopt, R"(not a netmask: "" (the text is empty))", 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ParseResult<Ipv4> result = parseNetmaskResult(c.text);
    // Fatal, because the code below reads either the value or the error according to the row,
    // which needs both to agree.
    ASSERT_EQ(result.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(result->value(), *c.want);
      EXPECT_EQ(parseNetmask(c.text).value(), *c.want);
      continue;
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(result.error(), (ParseError{Kind::NotAMask, c.message, c.position}));
    try {
      (void)parseNetmask(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // The throwing reader is held to the same kind and message; the position is checked only
      // through the result above.
      EXPECT_EQ(e.kind(), Kind::NotAMask);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // The spelling of the address is the caller's.
  EXPECT_EQ(parseNetmask("0xff.255.255.0", Spelling::lenient), Ipv4(255, 255, 255, 0));
}

struct LengthCase {
  std::string text;
  int maxLength;
  std::optional<int> want;
  std::string fault;  // after the quoted text (shown as written: no escapes)
  // Points at the first offending character: 1 for "2 4", and 2 for "24" followed by one or two
  // blanks. Faults of size, sign or leading zero give 0.
  std::size_t position = 0;
};

TEST(ParsePrefixLength, ResultsMessagesAndPositions) {
  const std::vector<LengthCase> cases = {
      {"24", 32, 24, ""},
      {"0", 32, 0, ""},
      {"32", 32, 32, ""},
      {"128", 128, 128, ""},
      {"64", 128, 64, ""},
      {"33", 32, std::nullopt, "is above 32", 0},
      {"129", 128, std::nullopt, "is above 128", 0},
      {"99999999999999999999", 32, std::nullopt, "is above 32", 0},
      {"024", 32, std::nullopt, "has a leading zero", 0},
      {"00", 32, std::nullopt, "has a leading zero", 0},
      {"0128", 128, std::nullopt, "has a leading zero", 0},
      {"24 ", 32, std::nullopt, "has a trailing blank", 2},
      {"24  ", 32, std::nullopt, "has a trailing blank", 2},
      {" 24", 32, std::nullopt, "has a leading blank", 0},
      {"-1", 32, std::nullopt, "has a sign", 0},
      {"+24", 32, std::nullopt, "has a sign", 0},
      {"2 4", 32, std::nullopt, R"(has " ", which is not a decimal digit)", 1},
      {"24x", 32, std::nullopt, R"(has "x", which is not a decimal digit)", 2},
      {"0x18", 32, std::nullopt, R"(has "x", which is not a decimal digit)", 1},
      {"255.255.255.0", 32, std::nullopt, R"(has ".", which is not a decimal digit)", 3},
      {"", 32, std::nullopt, "the text is empty", 0},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ParseResult<int> result = parsePrefixLengthResult(c.text, c.maxLength);
    ASSERT_EQ(result.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(*result, *c.want);
      EXPECT_EQ(parsePrefixLength(c.text, c.maxLength), *c.want);
      continue;
    }
    // For the text 33 this builds: not a prefix length: "33" (is above 32).
    const std::string shown = "not a prefix length: \"" + c.text + "\" (" + c.fault + ")";
    EXPECT_EQ(result.error(), (ParseError{Kind::NotAPrefix, shown, c.position}));
    try {
      (void)parsePrefixLength(c.text, c.maxLength);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Kind::NotAPrefix);
      EXPECT_EQ(e.message(), shown);
    }
  }
}

// Every decimal text of up to three digits reads exactly as a literal model:
// no leading zero, at most the limit.
TEST(ParsePrefixLength, AgreesWithTheModelOnEveryShortNumber) {
  for (const int limit : {kIpv4Bits, kIpv6Bits}) {
    for (int digits = 1; digits <= 3; ++digits) {
      // count becomes 10, 100 or 1000, so the loops cover 1110 texts for each limit.
      int count = 1;
      for (int i = 0; i < digits; ++i) count *= 10;
      for (int n = 0; n < count; ++n) {
        std::string text = std::to_string(n);
        // Pads to the full width: 7 at three digits becomes 007. Since n < count, the number is
        // never wider than digits and the unsigned subtraction cannot wrap.
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
        // A lone 0 is accepted, while 00 and 007 are refused though their values are within the
        // limit.
        const bool want = (text.size() == 1 || text[0] != '0') && n <= limit;
        const ParseResult<int> result = parsePrefixLengthResult(text, limit);
        ASSERT_EQ(result.has_value(), want) << text;
        if (want) {
          EXPECT_EQ(*result, n);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quarvel
