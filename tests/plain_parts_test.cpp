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

// stripAgrees checks the strip kernel against the loop on one text, where
// the processor runs it.
void stripAgrees(const std::string& text) {
  if (!hasStripKernel()) return;
  ASSERT_EQ(parsePlainPartsQuadStrip(text), parsePlainPartsQuadLoop(text)) << '[' << text << ']';
}

TEST(PlainParts, StripKernelTable) {
  // What the loop gives each text is the answer; the table names what each
  // line aims at, and the loop's own word is checked where it is plain.
  struct StripCase {
    std::string text;
    std::optional<std::uint32_t> want;
  };
  const std::vector<StripCase> cases = {
      {" 192 . 168 . 1 . 1 ", 0xC0A80101},
      {"\t1\t.\t2\t.\t3\t.\t4\t", 0x01020304},
      {"00192.00168.00001.00001", 0xC0A80101},
      {"000.0.00.0000", 0},
      {"  0 .  00 . 007 . 255  ", 0x000007FF},
      {"1.2.3.4 \r\n", 0x01020304},
      {"\v\f1.2.3.4", 0x01020304},
      {"001.002.003.004", 0x01020304},
      {"00000000000000000000000255.0.0.0", 0xFF000000},        // 32 bytes
      {"000000000000000000000000255.0.0.0", 0xFF000000},       // 33: the loop alone
      {" 1 . 2 . 3 . 4 " + std::string(20, ' '), 0x01020304},  // 35
      {"1 2.3.4.5", std::nullopt},
      {"1.2 .3 4.5", std::nullopt},
      {"1 .2.3.4 0", std::nullopt},
      {" . 1.2.3", std::nullopt},
      {"1. .2.3.4", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.3.4.", std::nullopt},
      {" 1 . 2 . 3 ", std::nullopt},
      {" 1 . 2 . 3 . 4 . 5 ", std::nullopt},
      {"0256.1.1.1", std::nullopt},
      {"00256.1.1.1", std::nullopt},
      {"1234.1.1.1", std::nullopt},
      {"0x1F. 2 . 3 . 4", 0x1F020304},
      {"0o17 .2.3.4", 0x0F020304},
      {"       ", std::nullopt},
      {"...... .", std::nullopt},
      {"1.2.3.4\x80", std::nullopt},
      {" 1 .+2 . 3 . 4", std::nullopt},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(parsePlainPartsQuad(c.text), c.want) << '[' << c.text << ']';
    EXPECT_EQ(unpacked(parsePlainPartsQuadLoop(c.text)), c.want) << '[' << c.text << ']';
    stripAgrees(c.text);
  }
}

TEST(PlainParts, StripKernelAgreesWithTheLoopOnEveryBlankPosition) {
  // An ordinary quad, zero-padded or not, with one run of one to three blanks
  // of one kind put at every position: around a part, inside one, around
  // the dots, at both ends; and the same with a byte cut out or doubled.
  const std::vector<std::string> quads = {"1.2.3.4", "255.255.255.255", "0.0.0.0", "010.0.00.255",
                                          "00192.00168.00001.00001"};
  for (const std::string& quad : quads) {
    for (const char blank : std::string_view(" \t\n\v\f\r")) {
      for (std::size_t count = 1; count <= 3; ++count) {
        for (std::size_t at = 0; at <= quad.size(); ++at) {
          std::string text = quad;
          text.insert(at, count, blank);
          stripAgrees(text);
          for (std::size_t cut = 0; cut < text.size(); ++cut) {
            std::string shorter = text;
            shorter.erase(cut, 1);
            stripAgrees(shorter);
            std::string longer = text;
            longer.insert(cut, 1, text[cut]);
            stripAgrees(longer);
          }
        }
      }
    }
  }
}

TEST(PlainParts, StripKernelAgreesWithTheLoopOnRandomTexts) {
  // Texts of 0 to 40 bytes drawn from the bytes that matter to either path.
  static constexpr std::string_view kBytes = "0000123456789.... \t\n\r\v\fxXoOaf+-(\x80";
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 300000; ++i) {
    std::string text(rng() % 41, ' ');
    for (char& c : text) c = kBytes[rng() % kBytes.size()];
    stripAgrees(text);
    // And the plain spellings, which the kernel mostly takes.
    std::string spelled;
    for (int p = 0; p < 4; ++p) {
      if (p != 0) spelled += '.';
      spelled += spelledPart(static_cast<unsigned>(rng() % 301), rng);
    }
    stripAgrees(spelled);
  }
}

}  // namespace
}  // namespace quarvel::internal
