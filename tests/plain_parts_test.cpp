// The plain reader of four small parts (ASCII blanks, decimal, 0x, 0o) is a
// shortcut before the general reader: whatever it reads, the general reader
// must read alike, and whatever it leaves, the general one still decides.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dotted_quad.hpp"

namespace quarvel::internal {
namespace {

struct PlainCase {
  std::string text;
  std::optional<std::uint32_t> plain;    // what the plain reader gives
  std::optional<std::uint32_t> general;  // what the general reader gives
};

TEST(PlainParts, Table) {
  const std::vector<PlainCase> cases = {
      {"1.2.3.4", 0x01020304, 0x01020304},
      {"00010.0x1F.0o17.255", 0x0A1F0FFF, 0x0A1F0FFF},
      {" \t1 .\n2\r. 3\v.\f4 ", 0x01020304, 0x01020304},
      {"0X0.0O7.0xff.0XFF", 0x0007FFFF, 0x0007FFFF},
      {"0000000000000000000000255.0.0.0", 0xFF000000, 0xFF000000},
      // Left to the general reader, which reads them.
      {"(1).2.3.4", std::nullopt, 0x01020304},
      {"-0.2.3.4", std::nullopt, 0x00020304},
      {"\u00A01.2.3.4", std::nullopt, 0x01020304},
      // Left to the general reader, which refuses them too.
      {"256.2.3.4", std::nullopt, std::nullopt},
      {"0x100.2.3.4", std::nullopt, std::nullopt},
      {"0x.2.3.4", std::nullopt, std::nullopt},
      {"0o8.2.3.4", std::nullopt, std::nullopt},
      {"08a.2.3.4", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"1.2.3.4.5", std::nullopt, std::nullopt},
      {"1.2..4", std::nullopt, std::nullopt},
      {"1 2.3.4.5", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(parsePlainPartsQuad(c.text), c.plain) << '[' << c.text << ']';
    EXPECT_EQ(parseSmallPartsQuadGeneral(c.text), c.general) << '[' << c.text << ']';
    EXPECT_EQ(parseSmallPartsQuad(c.text), c.general) << '[' << c.text << ']';
  }
}

// spelledPart writes n (0 to 300) in decimal, 0x or 0o with leading zeros and
// ASCII blanks around it, as the plain reader takes it when n is at most 255.
std::string spelledPart(unsigned n, std::mt19937_64& rng) {
  static constexpr std::string_view kBlanks = " \t\n\v\f\r";
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string part;
  const auto blanks = [&] {
    for (std::uint64_t count = rng() % 3; count > 0; --count)
      part += kBlanks[rng() % kBlanks.size()];
  };
  blanks();
  const std::uint64_t form = rng() % 5;
  const unsigned base = form == 0 ? 16 : form == 1 ? 8 : 10;
  if (base == 16) part += (rng() & 1U) != 0 ? "0x" : "0X";
  if (base == 8) part += (rng() & 1U) != 0 ? "0o" : "0O";
  part.append(rng() % 3, '0');
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[n % base]);
    n /= base;
  } while (n != 0);
  if ((rng() & 1U) != 0) {
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  part += digits;
  blanks();
  return part;
}

TEST(PlainParts, RandomTextsAgreeWithTheGeneralReader) {
  // Texts of three to five spelled parts, a quarter of them with one byte
  // replaced by a piece of the integer-text rule or a near miss of it.
  const std::vector<std::string_view> pieces = {"0", "9",    "0x",       "0o", "f", "G", "8",
                                                " ", "\x0e", "\xC2\xA0", "(",  ")", "-", "+",
                                                "x", "o",    "\x80",     ".",  ""};
  std::mt19937_64 rng(20261221);
  int plainReads = 0;
  for (int i = 0; i < 400000; ++i) {
    std::string text;
    const std::size_t parts = 3 + (rng() % 8 == 0 ? rng() % 3 * 2 : 1);
    for (std::size_t p = 0; p < parts; ++p) {
      if (p != 0) text += '.';
      text += spelledPart(static_cast<unsigned>(rng() % 301), rng);
    }
    if (rng() % 4 == 0) {
      text.replace(rng() % text.size(), 1, pieces[rng() % pieces.size()]);
    }
    const std::optional<std::uint32_t> general = parseSmallPartsQuadGeneral(text);
    const std::optional<std::uint32_t> plain = parsePlainPartsQuad(text);
    if (plain) {
      ++plainReads;
      ASSERT_EQ(plain, general) << '[' << text << ']';
    }
    ASSERT_EQ(parseSmallPartsQuad(text), general) << '[' << text << ']';
  }
  // The texts reach the plain reader's own answers, not only its refusals.
  EXPECT_GT(plainReads, 50000);
}

}  // namespace
}  // namespace quarvel::internal
